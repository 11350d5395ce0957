#include "platform/engine/input_queue.h"

#include "platform/engine/button.h"
#include "platform/engine/engine.h"

namespace engine {
namespace {

bool takes(const Button& b, const InputQueue::Press& p) {
    return b.op() == p.op && (!p.arg || b.arg() == p.arg) && b.pressable();
}

// The search the engine's button list stands for: depth first, skipping what is not active.
Button* findButton(const SceneObject& o, const InputQueue::Press& p) {
    if (!o.activeInHierarchy()) return nullptr;
    for (const auto& c : o.components())
        if (auto* b = dynamic_cast<Button*>(c.get()); b && takes(*b, p)) return b;
    for (const auto& child : o.children())
        if (auto* b = findButton(*child, p)) return b;
    return nullptr;
}

// The first button in scene order that takes the press. A button under an inactive object is not
// pressable, so going down the list meets the same one as the search that skips inactive subtrees.
Button* firstTaker(Engine& engine, const InputQueue::Press& p) {
    if (const auto* buttons = engine.buttonsInSceneOrder()) {
        for (Button* b : *buttons)
            if (takes(*b, p)) return b;
        return nullptr;
    }
    // A start or an earlier press of this frame added components: the list waits for the rebuild.
    Button* found = nullptr;
    engine.scenes().forEachRoot([&](SceneObject& root) {
        if (!found) found = findButton(root, p);
    });
    return found;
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
            button = firstTaker(engine, p);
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
