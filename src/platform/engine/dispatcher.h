#pragma once
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "platform/engine/debug.h"

namespace engine {

class Component;

/// Every hook, delayed call, sequence, button and SDK callback runs through here: a failure that escapes
/// is written to the debug log as one error line naming the component and operation, and the game goes on.
class Dispatcher {
public:
    /// Runs fn; a std::exception escaping it is logged and counted. `who` is a name, or a component
    /// whose class name is worked out only when something fails.
    template <class Who, class F>
    void run(const Who& who, std::string_view op, F&& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            report(who, op, e.what());
        }
    }
    /// How many failures reached the dispatcher in this run.
    [[nodiscard]] uint64_t failures() const { return failures_; }
    /// The last failure's error line (empty when none).
    [[nodiscard]] const std::string& lastFailure() const { return last_; }

private:
    void report(std::string_view who, std::string_view op, std::string_view what);
    void report(const Component& who, std::string_view op, std::string_view what);
    uint64_t failures_ = 0;
    std::string last_;
};

}  // namespace engine
