#include "platform/engine/input_queue.h"

#include "platform/engine/button.h"
#include "platform/engine/engine.h"

namespace engine {
namespace {

Button* findButton(const SceneObject& o, const InputQueue::Press& p) {
    if (!o.activeInHierarchy()) return nullptr;
    for (const auto& c : o.components())
        if (auto* b = dynamic_cast<Button*>(c.get()); b && b->op() == p.op && (!p.arg || b->arg() == p.arg) &&
                                                     b->pressable())
            return b;
    for (const auto& child : o.children())
        if (auto* b = findButton(*child, p)) return b;
    return nullptr;
}

}  // namespace

void InputQueue::deliver(Engine& engine) {
    // Presses queued by a handler wait for the next frame.
    delivering_.swap(queue_);
    for (const auto& p : delivering_) {
        bool blocked = blocked_ && blocked_();
        Button* button = nullptr;
        if (!blocked)
            engine.scenes().forEachRoot([&](SceneObject& root) {
                if (!button) button = findButton(root, p);
            });
        for (const auto& r : results_) r(p, button != nullptr);
        if (engine.trace().active()) {
            nlohmann::json arg = p.arg ? nlohmann::json(*p.arg) : nlohmann::json(nullptr);
            engine.trace().emit("press", {{"op", p.op}, {"arg", arg}, {"ok", button != nullptr}});
        }
        if (button) {
            auto keep = button->shared_from_this();
            engine.dispatcher().run(*button, p.op, [&] { button->click(); });
        }
    }
    delivering_.clear();
}

}  // namespace engine
