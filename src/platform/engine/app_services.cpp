/*
 * Stores quit and address requests for others to read, and traces each one while the trace is
 * active.
 */
#include "platform/engine/app_services.h"

#include "platform/engine/trace.h"

namespace engine {

void AppServices::quit() {
    quit_ = true;
    if (trace_.active()) trace_.emit("quit", nlohmann::json::object());
}

void AppServices::openURL(const std::string& url) {
    urls_.push_back(url);
    if (trace_.active()) trace_.emit("url", {{"url", url}});
}

}  // namespace engine
