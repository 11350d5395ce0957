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

void InputQueue::tap(const Ref<Button>& button) {
    Press p{{}, std::nullopt, true, button};
    if (auto* b = button.getOrNull()) {
        p.op = b->op();
        p.arg = b->arg();
    }
    queue_.push_back(std::move(p));
}

void InputQueue::deliver(Engine& engine) {
    // Presses queued by a handler wait for the next frame.
    delivering_.swap(queue_);
    for (const auto& p : delivering_) {
        bool blocked = blocked_ && blocked_();
        Button* button = nullptr;
        if (blocked) {
            // a full-screen ad takes the press
        } else if (p.targeted) {
            auto* b = p.target.getOrNull();
            if (b && b->pressable()) button = b;
        } else {
            engine.scenes().forEachRoot([&](SceneObject& root) {
                if (!button) button = findButton(root, p);
            });
        }
        for (const auto& r : results_) r(p, button != nullptr);
        if (engine.trace().active()) {
            nlohmann::json arg = p.arg ? nlohmann::json(*p.arg) : nlohmann::json(nullptr);
            nlohmann::json op = p.targeted && p.op.empty() ? nlohmann::json(nullptr) : nlohmann::json(p.op);
            engine.trace().emit("press", {{"op", op}, {"arg", arg}, {"ok", button != nullptr}});
        }
        if (button) {
            auto keep = button->shared_from_this();
            engine.dispatcher().run(*button, p.op, [&] { button->click(); });
        }
    }
    delivering_.clear();
}

}  // namespace engine
