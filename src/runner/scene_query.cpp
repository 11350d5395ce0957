/*
 * Answers questions about the loaded scene by walking its objects or looking them up by name, and
 * changes nothing. The walks for visible buttons share one traversal that leaves out inactive
 * subtrees, and picking a pressable button filters their result. The lookups by name ask the
 * engine directly, and some of them also find inactive objects. Results are pointers or references
 * into the scene, so they should be used before it changes.
 */
#include "runner/scene_query.h"

#include "platform/engine/text.h"

namespace runner {
namespace {

void walk(engine::SceneObject& o, const std::function<bool(engine::SceneObject&)>& f) {
    // An inactive object, or one waiting to be destroyed, is left out along with its whole
    // subtree.
    if (!o.activeInHierarchy() || o.markedForDestruction()) return;
    // False skips the children of this object but not its siblings; the walk as a whole cannot be
    // stopped by the callback.
    if (!f(o)) return;
    // Children by index: a callback never changes the tree, but a copy of the list costs nothing here.
    for (size_t i = 0; i < o.children().size(); ++i) walk(*o.children()[i], f);
}

}  // namespace

void SceneQuery::forEachActive(const std::function<bool(engine::SceneObject&)>& f) const {
    engine_.scenes().forEachRoot([&](engine::SceneObject& root) { walk(root, f); });
}

std::vector<engine::Button*> SceneQuery::visibleButtons() const {
    std::vector<engine::Button*> out;
    forEachActive([&](engine::SceneObject& o) {
        // One object may carry several buttons; they are listed in component order. The pointers
        // are not owning.
        for (const auto& c : o.components())
            if (auto* b = dynamic_cast<engine::Button*>(c.get())) out.push_back(b);
        return true;
    });
    return out;
}

engine::Button* SceneQuery::pressable(const std::string& op, std::optional<int> arg) const {
    for (auto* b : visibleButtons())
        if (b->op() == op && (!arg || b->arg() == arg) && b->pressable()) return b;
    return nullptr;
}

bool SceneQuery::active(const std::string& name) const {
    auto o = engine_.scenes().findActive(name);
    return o.alive();
}

std::string SceneQuery::text(const std::string& name) const {
    auto o = engine_.scenes().find(name);
    // A missing object, an object without a text and a blank label all give an empty string, so
    // the caller cannot tell them apart.
    if (!o) return {};
    auto t = o->getComponent<engine::Text>().getOrNull();
    return t ? t->text : std::string();
}

engine::Ref<engine::SceneObject> SceneQuery::find(const std::string& name) const {
    return engine_.scenes().find(name);
}

const engine::Text* SceneQuery::firstText(const engine::SceneObject& object) {
    // Tested again at each level of the recursion, so a label under a hidden child is passed over
    // and the search goes on with the next sibling.
    if (!object.activeInHierarchy()) return nullptr;
    if (auto t = object.getComponent<engine::Text>().getOrNull()) return t;
    for (const auto& child : object.children())
        if (const auto* t = firstText(*child)) return t;
    return nullptr;
}

std::string SceneQuery::buttonText(const engine::Button& button) {
    auto o = button.gameObject().getOrNull();
    if (!o) return {};
    const auto* t = firstText(*o);
    return t ? t->text : std::string();
}

// The name is everything before the trailing run of "/index" parts.
engine::Ref<engine::SceneObject> SceneQuery::resolvePath(const std::string& path) const {
    std::string name = path;
    std::vector<size_t> indices;
    while (true) {
        auto slash = name.rfind('/');
        // Stops at a name with no slash or with nothing after the last one, which leaves `tail`
        // non-empty below.
        if (slash == std::string::npos || slash + 1 == name.size()) break;
        std::string tail = name.substr(slash + 1);
        // Six digits at most, so the conversion below cannot overflow; a longer run of digits is
        // taken as part of the name.
        if (tail.find_first_not_of("0123456789") != std::string::npos || tail.size() > 6) break;
        // The parts come off from the right, so each goes to the front: "bus/2/0" gives up 0, then
        // 2, and leaves "bus" with {2, 0}.
        indices.insert(indices.begin(), std::stoul(tail));
        name.erase(slash);
    }
    auto object = engine_.scenes().find(name);
    // Tried only when the shortened name finds nothing: if "A" exists, "A/3" means its child 3,
    // even beside an object named "A/3".
    if (!object) return engine_.scenes().find(path);  // a name that itself ends in "/digits"
    for (size_t i : indices) {
        // An index past the last child gives an unset reference rather than the nearest object
        // that does exist.
        if (!object || i >= object->childCount()) return {};
        object = object->child(i);
    }
    return object;
}

}  // namespace runner
