/*
 * Turns a view::Frame into the two forms the page reads: a flat run of 4-byte slots placed by
 * web::layout, and a JSON text for the scene name, the sky material and the UI tree. The slots are
 * written anew on each pack, while the text is rebuilt only when a hash of its contents changes,
 * and a version number in the head tells the page when to read it again. The same layout constants
 * that place the values here are also handed out as JSON, so writer and reader share one table.
 */
#include "web/frame_packer.h"

#include <bit>
#include <nlohmann/json.hpp>

#include "view/input_shaping.h"
#include "web/frame_layout.h"

namespace web {
namespace {

namespace slot = layout::slot;
namespace object = layout::object;

// Keeps the array's order, because the frame carries only an index into these lists.
template <size_t N>
nlohmann::json names(const std::array<std::string_view, N>& list) {
    nlohmann::json out = nlohmann::json::array();
    for (auto n : list) out.push_back(n);
    return out;
}

// The UI tree nested as the scene nests it. Parents come before their children: built from the last node
// back, each node is whole when it is handed to its parent (children gathered in reverse, then put back).
nlohmann::json uiTree(const std::vector<view::UiNode>& tree) {
    std::vector<nlohmann::json> children(tree.size(), nlohmann::json::array());
    nlohmann::json roots = nlohmann::json::array();
    // The test comes before the decrement, so the unsigned index stops after 0 and an empty tree
    // runs no step.
    for (size_t i = tree.size(); i-- > 0;) {
        const auto& t = tree[i];
        nlohmann::json node;
        node["n"] = t.name;
        node["p"] = t.path;
        if (t.hasText) node["t"] = t.text;
        if (t.hasImage) node["img"] = t.imageOn;
        if (t.isButton) {
            node["op"] = t.op;
            node["arg"] = t.arg ? nlohmann::json(*t.arg) : nlohmann::json(nullptr);
            // Written for every button, unlike the flags below, which appear only when true: a
            // missing key means false.
            node["ok"] = t.pressable;
            if (t.locked) node["locked"] = true;
            if (t.covered) node["covered"] = true;
            if (t.night) node["night"] = true;
            if (t.rain) node["rain"] = true;
            if (!t.caption.empty()) node["cap"] = t.caption;
        }
        // With node 0 as parent of 1 and 2, the loop meets 2 first, so children[0] holds [2, 1]
        // here and is turned to [1, 2]. Moving it out is fine because a child has a higher index
        // than its parent, so nothing is added to it later.
        if (!children[i].empty()) {
            std::reverse(children[i].begin(), children[i].end());
            node["c"] = std::move(children[i]);
        }
        auto& into = t.parent >= 0 ? children[static_cast<size_t>(t.parent)] : roots;
        into.push_back(std::move(node));
    }
    std::reverse(roots.begin(), roots.end());
    return roots;
}

}  // namespace

// Stores the float's bits unchanged, not a converted integer; the field's type in the layout tells
// the reader how to take them.
void FramePacker::putF32(std::uint16_t at, float v) {
    slots_[at] = std::bit_cast<std::uint32_t>(v);
}

// The order matters. The UI goes first because the head carries its version. The assign then
// zeroes the head and drops the last frame's world records, and packWorld appends the new ones
// behind it.
void FramePacker::pack(const view::Frame& frame) {
    packUi(frame);
    slots_.assign(layout::kHeadSlots, 0);
    packHead(frame);
    packWorld(frame);
}

void FramePacker::packHead(const view::Frame& f) {
    putI32(slot::frame, f.frame);
    putI32(slot::sceneLoad, static_cast<std::int32_t>(f.sceneLoad));
    putI32(slot::uiVersion, uiVersion_);
    putI32(slot::level, f.bus.inPlay ? f.bus.level : -1);
    putI32(slot::hits, f.bus.hits);
    putI32(slot::coins, f.coins);
    putI32(slot::progress, f.levelsPlayed);
    putI32(slot::sound, f.soundSetting);
    putI32(slot::controlType, static_cast<std::int32_t>(f.controls.scheme));
    putI32(slot::night, f.sky.night);
    putI32(slot::rain, f.sky.rain);
    putI32(slot::cutScene, f.cutScene);
    putI32(slot::cameraMode, static_cast<std::int32_t>(f.camera.mode));
    putI32(slot::orbit, f.camera.orbit);
    putI32(slot::outcome, static_cast<std::int32_t>(f.outcome.kind));
    putI32(slot::earned, f.outcome.earned);
    putI32(slot::balance, f.outcome.balance);
    putI32(slot::loading, f.loading.shown);
    putF32(slot::load, f.loading.progress);
    // Set before the loop, so it stays -1 unless a full-screen ad is met; with several, the last
    // one wins. The format's code is one ahead of adFormats, so code 1 is written as index 0.
    putI32(slot::adOnScreen, -1);
    int banners = 0;
    for (const auto& ad : f.ads) {
        if (ad.fullScreen) {
            putI32(slot::adOnScreen, static_cast<std::int32_t>(ad.format) - 1);
            continue;
        }
        // Skips rather than ends the loop, so a full-screen ad listed after the fourth banner is
        // still found.
        if (banners == layout::kMaxBanners) continue;
        // Three slots per banner: the first takes offsets 0 to 2, the fourth 9 to 11, which fills
        // the field's 12.
        const auto at = static_cast<std::uint16_t>(slot::banner + 3 * banners++);
        putI32(at, ad.id);
        // A height of 250 gives index 1 of bannerSizes; every other height counts as index 0.
        putI32(at + 1, ad.heightPt == 250 ? 1 : 0);
        putI32(at + 2, static_cast<std::int32_t>(ad.corner));
    }
    putI32(slot::banners, banners);
    putF32(slot::time, static_cast<float>(f.realTime));
    putF32(slot::timeScale, f.timeScale);
    putF32(slot::volume, f.volume);
    for (int i = 0; i < 4; ++i) putF32(slot::ambient + i, f.sky.ambient[i]);
    for (int i = 0; i < 3; ++i) putF32(slot::cameraPosition + i, f.camera.position[i]);
    for (int i = 0; i < 4; ++i) putF32(slot::cameraRotation + i, f.camera.rotation[i]);
    putF32(slot::cameraFov, f.camera.fovDegrees);
    for (int i = 0; i < 3; ++i) putF32(slot::busPosition + i, f.bus.position[i]);
    for (int i = 0; i < 4; ++i) putF32(slot::busRotation + i, f.bus.rotation[i]);
    const auto& b = f.bus;
    // The order must match the one listed at the car field of the layout, since the reader has
    // only the offsets.
    const float car[] = {b.speed, b.throttle, b.steer, b.idleVolume, b.maxVolume, b.engineVolume, b.topSpeed};
    for (int i = 0; i < 7; ++i) putF32(slot::car + i, car[i]);
}

void FramePacker::packWorld(const view::Frame& f) {
    std::int32_t count = 0;
    for (const auto& o : f.world) {
        if (o.draw == view::Draw::None) continue;  // nothing to draw: a trigger volume, the bus's box
        // An index, not a pointer, since resize may move the buffer. The first record starts at
        // kHeadSlots and each later one 13 slots on.
        const auto at = slots_.size();
        slots_.resize(at + object::stride);
        auto put = [&](size_t i, float v) { slots_[at + i] = std::bit_cast<std::uint32_t>(v); };
        slots_[at + object::id] = o.id;
        slots_[at + object::draw] = static_cast<std::uint32_t>(o.draw);
        slots_[at + object::model] = static_cast<std::uint32_t>(o.model);
        for (int i = 0; i < 3; ++i) put(object::position + i, o.position[i]);
        // glm keeps (w, x, y, z) in memory in some configurations: by name, not by index.
        put(object::rotation, o.rotation.x);
        put(object::rotation + 1, o.rotation.y);
        put(object::rotation + 2, o.rotation.z);
        put(object::rotation + 3, o.rotation.w);
        for (int i = 0; i < 3; ++i) put(object::size + i, o.size[i]);
        ++count;
    }
    // Counts the records written, which is less than the world's size when objects were skipped.
    putI32(slot::worldCount, count);
}

namespace {

// FNV-1a over what the UI text says: the text is written again only when this changes.
struct Hash {
    std::uint64_t h = 0xCBF29CE484222325ull;
    void bytes(const void* p, size_t n) {
        const auto* c = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ c[i]) * 0x100000001B3ull;
    }
    // The length goes in first, so that "ab" then "c" does not feed the same bytes as "a" then
    // "bc".
    void str(std::string_view s) {
        const auto n = s.size();
        bytes(&n, sizeof n);
        bytes(s.data(), n);
    }
    template <class T>
    void value(T v) {
        bytes(&v, sizeof v);
    }
};

// Must cover whatever uiTree and packUi write: a field left out here could change without the page
// getting new text.
std::uint64_t uiHash(const view::Frame& f) {
    Hash h;
    h.str(f.scene);
    h.str(f.sky.material);
    for (const auto& n : f.tree) {
        h.str(n.name);
        h.str(n.path);
        h.str(n.text);
        h.str(n.op);
        h.str(n.caption);
        h.value(n.parent);
        // A missing argument hashes like -1; the has_value bit in the flags tells the two apart.
        h.value(n.arg.value_or(-1));
        const unsigned flags = n.hasText | n.hasImage << 1 | n.imageOn << 2 | n.isButton << 3 |
                               n.pressable << 4 | n.locked << 5 | n.arg.has_value() << 6 | n.covered << 7 |
                               n.night << 8 | n.rain << 9;
        h.value(flags);
    }
    return h.h;
}

}  // namespace

void FramePacker::packUi(const view::Frame& f) {
    const std::uint64_t hash = uiHash(f);
    // The version check makes the first call write the text even if the hash happens to equal the
    // stored one.
    if (hash == uiHash_ && uiVersion_ > 0) return;
    uiHash_ = hash;
    nlohmann::json ui = {{"scene", f.scene}, {"sky", f.sky.material}, {"ui", uiTree(f.tree)}};
    // Compact output; invalid UTF-8 in a name or text becomes the replacement character instead of
    // making dump throw.
    ui_ = ui.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    ++uiVersion_;
}

std::string FramePacker::layoutJson() {
    nlohmann::json head = nlohmann::json::object();
    for (const auto& field : layout::kHead)
        head[std::string(field.name)] = {{"slot", field.slot},
                                         {"count", field.count},
                                         {"type", field.type == layout::Type::I32 ? "i32" : "f32"}};
    nlohmann::json j = {
        {"head", head},
        {"headSlots", layout::kHeadSlots},
        {"object",
         {{"id", object::id},
          {"draw", object::draw},
          {"model", object::model},
          {"position", object::position},
          {"rotation", object::rotation},
          {"size", object::size},
          {"stride", object::stride}}},
        {"draws", names(layout::kDraws)},
        {"cameraModes", names(layout::kCameraModes)},
        {"controlTypes", names(layout::kControlTypes)},
        {"outcomes", names(layout::kOutcomes)},
        {"adFormats", names(layout::kAdFormats)},
        {"bannerSizes", names(layout::kBannerSizes)},
        {"bannerPositions", names(layout::kBannerPositions)},
    };
    // wheelStep and tiltStep are not passed on; both are 0 for the page's controls.
    const auto& t = view::kPageControls;
    j["shaping"] = {{"wheelLock", t.wheelLock},  {"wheelReturn", t.wheelReturn}, {"steerRate", t.steerRate},
                    {"tiltFull", t.tiltFull},    {"tiltDead", t.tiltDead},       {"tiltStale", t.tiltStale},
                    {"tiltSmooth", t.tiltSmooth}};
    return j.dump();
}

}  // namespace web
