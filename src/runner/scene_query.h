#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/button.h"
#include "platform/engine/engine.h"
#include "platform/engine/text.h"

namespace runner {

/// Read-only questions the front-end and the demo ask of the loaded scene, walking it as the input step
/// does: the scene's roots in order, depth first, then the objects that survive loads.
class SceneQuery {
public:
    explicit SceneQuery(engine::Engine& engine) : engine_(engine) {}

    /// Calls `f` for every object active in the hierarchy, in search order; `f` returns false to skip
    /// the object's children.
    void forEachActive(const std::function<bool(engine::SceneObject&)>& f) const;
    /// Every button on an active object, in search order (pressable or not).
    [[nodiscard]] std::vector<engine::Button*> visibleButtons() const;
    /// The button a press of (op, arg) would reach now, or null.
    [[nodiscard]] engine::Button* pressable(const std::string& op,
                                            std::optional<int> arg = std::nullopt) const;
    /// Whether an object of that name is active in the hierarchy.
    [[nodiscard]] bool active(const std::string& name) const;
    /// The text of the first label of that name (active or not), or an empty string.
    [[nodiscard]] std::string text(const std::string& name) const;
    /// The first object of that name (active or not).
    [[nodiscard]] engine::Ref<engine::SceneObject> find(const std::string& name) const;
    /// The object at a name path as `show` and `tap` take it ("name/2/0": child 2 of the first object
    /// of that name, then its child 0), or unset.
    [[nodiscard]] engine::Ref<engine::SceneObject> resolvePath(const std::string& path) const;

    /// The label shown on a button: a text on its object or the nearest one below, else empty.
    [[nodiscard]] static std::string buttonText(const engine::Button& button);
    /// The first text label in the active subtree (the object itself first), or null.
    [[nodiscard]] static const engine::Text* firstText(const engine::SceneObject& object);

private:
    engine::Engine& engine_;
};

}  // namespace runner
