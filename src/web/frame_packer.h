#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "view/frame.h"

namespace web {

/// Turns a view::Frame into what the page reads: the frame's figures and world objects as 4-byte slots
/// laid out by web/frame_layout.h (read in place, through typed arrays over the module's memory), and the
/// UI (scene, sky, the UI tree) as JSON text that is written again only when it changed. It reads nothing
/// but the frame.
class FramePacker {
public:
    /// Packs `frame`; the slots stay valid until the next pack.
    void pack(const view::Frame& frame);
    /// The slots of the last pack: the head, then `worldCount` object records.
    [[nodiscard]] const std::vector<std::uint32_t>& slots() const { return slots_; }
    /// The UI of the last pack as JSON ({"scene", "sky", "ui"}); its number is the head's `uiVersion`.
    [[nodiscard]] const std::string& ui() const { return ui_; }
    /// The layout, as the page reads it once at start (JSON).
    [[nodiscard]] static std::string layoutJson();

private:
    void packHead(const view::Frame& frame);
    void packWorld(const view::Frame& frame);
    void packUi(const view::Frame& frame);
    void putI32(std::uint16_t slot, std::int32_t v) { slots_[slot] = static_cast<std::uint32_t>(v); }
    void putF32(std::uint16_t slot, float v);

    std::vector<std::uint32_t> slots_;
    std::string ui_;
    std::uint64_t uiHash_ = 0;
    std::int32_t uiVersion_ = 0;
};

}  // namespace web
