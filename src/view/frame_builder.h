#pragma once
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
/// (clear() keeps their capacity). It also remembers what a single frame cannot tell: the keys buttons
/// had (a button keeps its key while it stays on screen), the balance when the attempt began (what was
/// earned), the purchase just made.
class FrameBuilder {
public:
    /// Rebuilds `frame` from the scene on screen and the ads of `ads`.
    void build(engine::Engine& engine, const adsdk::AdNetwork& ads, Frame& frame);

    /// The scene button a view button stands for, while the frame is current (null when gone).
    [[nodiscard]] engine::Button* sceneButton(const Frame& frame, const Button& button) const;

private:
    struct Held {
        const engine::Button* button;  // compared, never dereferenced
        int key;
    };
    struct Walk;

    void collectUi(engine::Engine& engine, Frame& frame);
    void assignKeys(Frame& frame);
    void collectLevel(engine::Engine& engine, Frame& frame);
    void collectWorld(const engine::SceneObject& o, bool night, Frame& frame);
    void collectAds(const adsdk::AdNetwork& ads, Frame& frame);
    void collectMenu(engine::Engine& engine, Frame& frame);

    std::string paths_;                          // every name path and number label of the frame
    std::vector<const engine::Button*> scene_;   // the scene button behind each frame button
    std::vector<std::uint32_t> pathAt_[3];       // offset/length of the paths of buttons, texts, images
    std::vector<Held> held_, heldNext_;
    const void* attempt_ = nullptr;  // the level manager of the attempt counted
    int attemptCoins_ = 0;
    int attemptHits_ = 0;
    int lastCoins_ = -1;
    int ownedMask_ = -1;
};

}  // namespace view
