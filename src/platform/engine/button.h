#pragma once
#include <functional>
#include <optional>
#include <string>

#include "platform/engine/component.h"

namespace engine {

/// A UI button bound to one operation (and argument). It can be pressed only while its object is active
/// in the hierarchy, it is interactable, its lock marker (if it has one) is not showing, and no active
/// full-screen panel drawn after it covers it. Final: the engine keeps its buttons by their exact class.
class Button final : public Component {
public:
    /// Binds the button; the layout names the button object after `op`.
    void bind(std::string op, std::function<void()> handler, std::optional<int> arg = std::nullopt) {
        op_ = std::move(op);
        arg_ = arg;
        handler_ = std::move(handler);
    }
    bool interactable = true;
    /// While this object is active in the hierarchy the button refuses presses (a locked level).
    Ref<SceneObject> lockMarker;

    [[nodiscard]] const std::string& op() const { return op_; }
    [[nodiscard]] std::optional<int> arg() const { return arg_; }
    /// Whether a press would be taken now.
    [[nodiscard]] bool pressable() const;
    /// Whether an active full-screen panel drawn after it, and not its ancestor, takes its presses.
    [[nodiscard]] bool covered() const;
    /// Runs the bound operation.
    void click() const {
        if (handler_) handler_();
    }

private:
    std::string op_;
    std::optional<int> arg_;
    std::function<void()> handler_;
};

}  // namespace engine
