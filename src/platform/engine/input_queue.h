#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/ref.h"

namespace engine {

class Button;
class Engine;

/// Button presses queued for the next frame's input step, delivered in the order they came.
class InputQueue {
public:
    struct Press {
        std::string op;
        std::optional<int> arg;
        /// A tap: only `target` may take the press (an unset target: nothing was there to tap).
        bool targeted = false;
        Ref<Button> target;
    };
    using Result = std::function<void(const Press&, bool ok)>;

    /// Queues a press of the first active, interactable button bound to op (and arg).
    void press(std::string op, std::optional<int> arg = std::nullopt) { queue_.push_back({std::move(op), arg, false, {}}); }
    /// Queues a press of exactly this button (when it is still pressable then), whatever others share its
    /// operation; an unset button queues a press that nothing takes.
    void tap(const Ref<Button>& button);
    /// While this returns true every press is refused (a full-screen ad takes all input).
    void setBlocker(std::function<bool()> blocked) { blocked_ = std::move(blocked); }
    /// Called for each delivered press with whether a button took it.
    void onResult(Result r) { results_.push_back(std::move(r)); }

    /// Frame step 4.
    void deliver(Engine& engine);

private:
    std::vector<Press> queue_;
    std::vector<Press> delivering_;
    std::function<bool()> blocked_;
    std::vector<Result> results_;
};

}  // namespace engine
