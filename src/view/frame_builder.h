#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "view/frame.h"

namespace adsdk {
class AdNetwork;
}
namespace engine {
class Button;
class Engine;
class SceneObject;
}  // namespace engine

namespace view {

/// Fills a view::Frame from the engine, once per frame, without allocating once its buffers have grown
/// (clear() keeps their capacity). It also remembers what one frame cannot tell: the key each button had
/// (a button keeps its key while it stays on screen), the balance when the attempt began (what was
/// earned), the time of the last hit, the purchase just made.
class FrameBuilder {
public:
    /// Rebuilds `frame` from the scene on screen and the ads of `ads`.
    void build(engine::Engine& engine, const adsdk::AdNetwork& ads, Frame& frame);

    /// The scene button behind a button of the last frame built (null when it is not of that frame). Valid
    /// until the next engine tick.
    [[nodiscard]] engine::Button* sceneButton(const Frame& frame, const Button& button) const;

private:
    struct Span {
        std::uint32_t offset, length;
    };
    struct Held {
        std::uint64_t button;  // the button's id: an address could be reused by a later one
        int key;
    };

    void visit(engine::SceneObject& o, int panel, bool warning, Frame& frame);
    void addButton(engine::Button& b, int panel, Frame& frame);
    Span pathOf(engine::Engine& engine, const engine::SceneObject& o);
    void refreshPathCache(engine::Engine& engine);
    Span number(int n);
    bool collectTree(const engine::SceneObject& o, int parent, Frame& frame);
    void assignKeys(Frame& frame);
    void collectLevel(engine::Engine& engine, Frame& frame);
    void collectWorld(const engine::SceneObject& o, int level, bool night, Frame& frame);
    void collectAds(const adsdk::AdNetwork& ads, Frame& frame);
    void collectMenu(engine::Engine& engine, Frame& frame);
    void fixViews(Frame& frame);

    engine::Engine* engine_ = nullptr;  // during build only
    struct CachedPath {
        std::uint64_t object;  // the object's id
        Span path;             // in pathCacheArena_
    };
    std::vector<CachedPath> pathCache_;  // name paths found, while the scene's objects stay the same
    std::string pathCacheArena_;
    std::uint64_t sceneSignature_ = 0;
    std::string arena_;                   // the name paths and number labels of the frame
    std::vector<engine::Button*> scene_;  // the scene button behind each frame button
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
