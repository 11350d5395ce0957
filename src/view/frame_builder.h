#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "view/frame.h"

namespace adsdk {
class AdNetwork;
}
namespace engine {
class BoxCollider;
class Component;
class Button;
class Engine;
class Image;
class MeshRenderer;
class SceneObject;
class Text;
}  // namespace engine

namespace view {

/// Fills a view::Frame from the engine, once per frame, without allocating once its buffers have grown
/// (clear() keeps their capacity). It also remembers what one frame cannot tell: the key each button had
/// (a button keeps its key while it stays on screen), the balance when the attempt began (what was
/// earned), the time of the last hit, the purchase just made.
///
/// What a frame reads is bound once per change of the world's objects (`Engine::worldVersion`): the
/// objects it asks about by name, the world's objects with their draw kind and id. The UI is walked again
/// only when an object was switched on or off; otherwise its texts, images and buttons are read afresh
/// from what the last walk found. A frame searches nothing by name.
class FrameBuilder {
public:
    /// Rebuilds `frame` from the scene on screen and the ads of `ads`. Pass the same frame each time: what
    /// did not change is left as the last build wrote it.
    void build(engine::Engine& engine, const adsdk::AdNetwork& ads, Frame& frame);

    /// The scene button behind a button of the last frame built (null when it is not of that frame). Valid
    /// until the next engine tick.
    [[nodiscard]] engine::Button* sceneButton(const Frame& frame, const Button& button) const;

    /// Binds and walks everything every frame, as the first frame of a scene does (tests compare the two).
    void setBindEveryFrame(bool on) { bindEveryFrame_ = on; }

private:
    struct Span {
        std::uint32_t offset, length;
    };
    struct Held {
        std::uint64_t button;  // the button's id: an address could be reused by a later one
        int key;
    };
    // Where each entry of the UI reads what changes without a switch (texts, images, buttons).
    struct ButtonSource {
        engine::Button* button;
        const engine::Text* caption;  // its own label, if any
    };
    struct PanelSource {
        const engine::Text* title;  // null: the title is a fixed name
    };
    struct NodeSource {
        const engine::Text* text;
        const engine::Image* image;
        const engine::Button* button;
    };
    // One object of the world a frame may show, bound with what it is.
    struct WorldSlot {
        const engine::SceneObject* object;
        const engine::BoxCollider* box;    // the box centre and size come from it, if any
        const engine::MeshRenderer* mesh;  // shown only while enabled (mesh-only objects)
        Kind kind;
        Draw draw;
        int model;
        std::uint32_t id;
        glm::vec3 size;    // when there is no box to read it from
        bool checkMarked;  // a model the page leaves out once marked for destruction
    };

    [[nodiscard]] const engine::SceneObject* firstActive(int name) const;
    [[nodiscard]] bool active(int name) const;
    [[nodiscard]] Camera cameraOf(int bus) const;
    void bind(engine::Engine& engine);
    void bindBus(const engine::SceneObject& bus);
    void bindNames(engine::SceneObject& o);
    void bindWorld(engine::Engine& engine, int level, const engine::SceneObject* levelRoot);
    void bindLevelObject(const engine::SceneObject& o, int level);
    void bindParts(const engine::SceneObject& o, std::vector<const engine::SceneObject*>& inLevel);
    void addSlot(const engine::SceneObject& o, Kind kind, Draw draw, int model, glm::vec3 size);
    std::uint32_t idOf(const engine::SceneObject& o);

    void walkUi(engine::Engine& engine, Frame& frame);
    void visit(engine::SceneObject& o, int panel, bool warning, Frame& frame);
    void addButton(engine::Button& b, int panel, Frame& frame);
    Span pathOf(engine::Engine& engine, const engine::SceneObject& o);
    Span number(int n);
    bool collectTree(const engine::SceneObject& o, int parent, Frame& frame);
    void assignKeys(Frame& frame);
    void keepKeys(Frame& frame);
    void numberKeys(Frame& frame);
    void refreshUi(Frame& frame);
    void markFirstOfOp(Frame& frame);
    void collectLevel(engine::Engine& engine, Frame& frame);
    void startAttempt(const engine::Component& manager, Frame& frame);
    void collectBus(engine::Engine& engine, const engine::SceneObject& bus, Frame& frame);
    void collectControls(Frame& frame);
    void collectOutcome(engine::Engine& engine, Frame& frame);
    void collectCamera(engine::Engine& engine, Frame& frame);
    void collectWorld(Frame& frame);
    void collectAds(const adsdk::AdNetwork& ads, Frame& frame);
    void collectMenu(engine::Engine& engine, Frame& frame);
    void fixViews(Frame& frame);

    engine::Engine* engine_ = nullptr;  // during build only
    bool bindEveryFrame_ = false;

    // What is bound, and to which state of the world.
    std::uint64_t boundWorld_ = ~std::uint64_t{0}, boundSwitch_ = ~std::uint64_t{0};
    std::uint64_t boundManager_ = 0;
    int boundLevel_ = -1;
    std::uint64_t walkedWorld_ = ~std::uint64_t{0}, walkedActivity_ = ~std::uint64_t{0};
    const Frame* walkedFrame_ = nullptr;
    std::vector<std::vector<const engine::SceneObject*>> named_;  // per bound name, in search order
    std::vector<WorldSlot> slots_;
    std::vector<WorldSlot> partSlots_;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> ids_;  // object id -> world id, sorted
    std::uint32_t nextId_ = 1;
    Road road_;
    const engine::SceneObject* boundBus_ = nullptr;  // the bus the next three are of
    const engine::SceneObject* busTrigger_ = nullptr;
    const engine::BoxCollider* busTriggerBox_ = nullptr;
    std::string_view busName_;
    std::uint32_t busId_ = 0;

    struct CachedPath {
        std::uint64_t object;  // the object's id
        Span path;             // in pathCacheArena_
    };
    std::vector<CachedPath> pathCache_;  // name paths found, while the world's objects stay the same
    std::string pathCacheArena_;
    std::string arena_;                   // the name paths and number labels of the frame
    std::vector<engine::Button*> scene_;  // the scene button behind each frame button
    std::vector<ButtonSource> buttonSources_;
    std::vector<PanelSource> panelSources_;
    std::vector<const engine::Text*> textSources_;
    std::vector<const engine::Image*> imageSources_;
    std::vector<NodeSource> nodeSources_;
    std::vector<Span> panelPaths_, buttonPaths_, textPaths_, imagePaths_, treePaths_, keyNames_;
    std::vector<Held> held_, heldNext_;
    std::array<bool, 0x200> used_{};
    std::uint64_t attempt_ = 0;  // the id of the level manager of the attempt being counted (0: none)
    int attemptCoins_ = 0;
    int attemptHits_ = 0;
    double lastHitAt_ = -1.0;
    int lastCoins_ = 0;
    int ownedMask_ = -1;
    int lastBought_ = -1, lastBoughtFor_ = 0;
    double boughtAt_ = -1.0;
    double menuLoadSince_ = -1.0, levelLoadSince_ = -1.0;
};

}  // namespace view
