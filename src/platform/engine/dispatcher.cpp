/*
 * Counts a failure and logs it as one "who.op: what" line.
 */
#include "platform/engine/dispatcher.h"

#include "platform/engine/component.h"

namespace engine {

void Dispatcher::report(std::string_view who, std::string_view op, std::string_view what) {
    // Count and last line change before logging, so a sink reading them sees this failure.
    ++failures_;
    last_.assign(who).append(".").append(op).append(": ").append(what);
    Debug::logError(last_);
}

void Dispatcher::report(const Component& who, std::string_view op, std::string_view what) {
    report(who.typeName(), op, what);
}

}  // namespace engine
