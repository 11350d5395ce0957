#include "terminal/panel_painter.h"

#include <algorithm>
#include <string_view>

#include "runner/scene_query.h"
#include "platform/engine/text.h"

namespace app {
namespace {

struct Name {
    std::string_view key;
    std::string_view value;
};

// Most buttons of the scenes carry no label of their own: they are named after their operation.
constexpr Name kCaptions[] = {
    {"play", "Play"},
    {"openSetting", "Settings"},
    {"closeSetting", "Close"},
    {"rateUs", "Rate us"},
    {"moreGames", "More games"},
    {"privacy", "Privacy policy"},
    {"quit", "Quit"},
    {"quitGame", "Yes, quit"},
    {"closeQuit", "No"},
    {"soundOn", "Sound on"},
    {"soundOff", "Mute"},
    {"GetCoins", "Collect 150 coins"},
    {"CloseRewardPanel", "No thanks"},
    {"previousTrain", "Previous bus"},
    {"nextTrain", "Next bus"},
    {"closeTrainPanel", "Back"},
    {"purchaseTrain", "Buy"},
    {"SelectFirst", "Choose"},
    {"selectTrain", "Drive this bus"},
    {"OpenGraphicsPanel", "Apply"},
    {"CloseGraphicsPanel", "Back"},
    {"openModespanel", "Next"},
    {"closeModePanel", "Back"},
    {"openModeWeatherPanel", "Next"},
    {"closeModeWeatherPanel", "Back"},
    {"openLevelPanel", "Next"},
    {"closeLevelPanel", "Back"},
    {"loadSelectedLevel", "Start"},
    {"StartEngine", "Start engine"},
    {"StartBus", "Fasten seat belt"},
    {"OnPauseClick", "Pause"},
    {"OnResumeClick", "Resume"},
    {"OnRestartClick", "Restart"},
    {"OnNextClick", "Next level"},
    {"OnHomeClick", "Home"},
    {"brakePlayer", "Brake"},
    {"reverseAudioDown", "Reverse beeper"},
    {"reverseSoundOff", "Beeper off"},
    {"ChangeCamera", "Camera"},
    {"openDashboard", "Dashboard"},
    {"closeDashboard", "Outside view"},
    {"openControlSettings", "Controls"},
    {"selectBtns", "Buttons"},
    {"selectTilt", "Tilt"},
    {"selectSteering", "Steering wheel"},
    {"lefthandControl", "Left hand"},
    {"OffBtn", "Right hand"},
    {"Back", "Back"},
};

constexpr Name kPanelNames[] = {
    {"MainPanel", "Main menu"},
    {"MainMenu", "Main menu"},
    {"settingPanel", "Settings"},
    {"quitPanel", "Quit"},
    {"TrainPanel", "Garage"},
    {"GraphicsSelectionPanel", "Graphics"},
    {"ModePanel", "Mode"},
    {"ModeWeatherPanel", "Weather"},
    {"LevelPanel", "Levels"},
    {"loadPanel", "Loading"},
    {"RewardPanel", "Reward"},
    {"RewardPanel1", "Reward"},
    {"levelCompleteMenu", "Level complete"},
    {"goodJobMenu", "Good job!"},
    {"levelFailMenu", "Level failed"},
    {"pauseMenu", "Paused"},
    {"loadingPanel", "Loading"},
    {"SelectControls", "Choose your controls"},
    {"settingpanel", "Control settings"},
};

// Labels whose bare number needs a word to read.
constexpr Name kLabelFormats[] = {
    {"Text1", "Price: % coins"},
    {"coin_collect", "Coins: %"},
    {"Lvl_num", "Level %"},
    {"HitsCout", "Hits: % of 3"},
};

// Highlights shown until a choice is made.
constexpr Name kHints[] = {
    {"modesglow", "> pick a mode <"},
    {"modesWeatherGlow", "> pick the weather <"},
};

std::string_view lookup(const Name* begin, const Name* end, std::string_view key) {
    for (const Name* n = begin; n != end; ++n)
        if (n->key == key) return n->value;
    return {};
}

template <size_t N>
std::string_view lookup(const Name (&table)[N], std::string_view key) {
    return lookup(table, table + N, key);
}

std::string formatLabel(const std::string& name, const std::string& text) {
    auto format = lookup(kLabelFormats, name);
    if (format.empty()) return text;
    std::string out(format);
    out.replace(out.find('%'), 1, text);
    return out;
}

const engine::Button* buttonOf(const engine::SceneObject& o) {
    for (const auto& c : o.components())
        if (auto* b = dynamic_cast<const engine::Button*>(c.get())) return b;
    return nullptr;
}

const engine::SceneObject* findTitle(const engine::SceneObject& o) {
    for (const auto& child : o.children()) {
        if (!child->activeInHierarchy() || buttonOf(*child)) continue;
        if (child->name() == "Title" && child->getComponent<engine::Text>()) return child.get();
        if (const auto* t = findTitle(*child)) return t;
    }
    return nullptr;
}

constexpr int kCellWidth = 7;

}  // namespace

std::string PanelPainter::caption(const engine::Button& button) {
    std::string own = SceneQuery::buttonText(button);
    std::string out = own.empty() ? std::string(lookup(kCaptions, button.op())) : own;
    if (out.empty()) out = button.op();
    // An option button shows its mark (the hand choice) as a tick.
    if (auto o = button.gameObject().getOrNull())
        for (const auto& child : o->children())
            if (child->name() == "mark" && child->activeInHierarchy()) out += " (*)";
    return out;
}

std::string PanelPainter::title(const engine::SceneObject& panel) {
    if (const auto* t = findTitle(panel)) return t->getComponent<engine::Text>()->text;
    // A screen holding its dialogs is named after the one open.
    for (const auto& child : panel.children())
        if (child->activeInHierarchy() && !lookup(kPanelNames, child->name()).empty()) return title(*child);
    auto name = lookup(kPanelNames, panel.name());
    return name.empty() ? panel.name() : std::string(name);
}

void PanelPainter::visit(const engine::SceneObject& o, const engine::SceneObject& root,
                         std::vector<Item>& items, bool warning) const {
    if (!o.activeInHierarchy()) return;
    if (&o != &root && skip_ && skip_(o)) return;
    warning = warning || o.name() == "purchaseWarning";
    if (const auto* b = buttonOf(o)) {
        if (b->arg()) {
            if (items.empty() || items.back().kind != Item::Kind::Grid) items.push_back(Item::gridOf());
            items.back().grid.push_back(b);
        } else {
            items.push_back(Item::chip(b));
        }
        return;  // what is below a button is its look (and label)
    }
    if (auto t = o.getComponent<engine::Text>(); t && o.name() != "Title")
        items.push_back(Item::line(formatLabel(o.name(), t->text), warning ? Style::Warning : Style::Label));
    if (auto hint = lookup(kHints, o.name()); !hint.empty())
        items.push_back(Item::line(std::string(hint), Style::Key));
    for (const auto& child : o.children()) visit(*child, root, items, warning);
}

std::vector<PanelPainter::Item> PanelPainter::collect(const engine::SceneObject& root) const {
    std::vector<Item> items;
    visit(root, root, items, false);
    return items;
}

int PanelPainter::chipWidth(const engine::Button& button) const {
    std::string key = ctx_.keys.labelFor(button);
    return static_cast<int>(key.size() + 3 + caption(button).size());
}

int PanelPainter::chip(const engine::Button& button, int x, int y) {
    std::string key = ctx_.keys.labelFor(button);
    bool ok = button.pressable();
    auto& c = ctx_.canvas;
    int cx = x;
    cx += c.text(cx, y, "[", Style::Frame);
    cx += c.text(cx, y, key.empty() ? " " : key, ok ? Style::Key : Style::Dim);
    cx += c.text(cx, y, "] ", Style::Frame);
    cx += c.text(cx, y, caption(button), ok ? Style::Button : Style::ButtonOff);
    ctx_.clickToPress(x, y, cx - x, 1, button);
    return cx - x;
}

int PanelPainter::gridCell(const engine::Button& button, int x, int y, bool draw) {
    if (!draw) return kCellWidth;
    int n = *button.arg();
    std::string num = std::to_string(n);
    bool open = button.pressable();
    bool chosen =
        open && ctx_.engine.getInt("levelNumber") == n && ctx_.engine.scenes().findActive("levelselectedBtn");
    std::string cell =
        open ? (chosen ? "[>" : "[ ") + std::string(num.size() < 2 ? " " : "") + num + (chosen ? "<]" : " ]")
             : "[#" + std::string(num.size() < 2 ? " " : "") + num + "#]";
    ctx_.canvas.text(x, y, cell, chosen ? Style::Good : open ? Style::Button : Style::ButtonOff);
    ctx_.clickToPress(x, y, static_cast<int>(cell.size()), 1, button);
    return kCellWidth;
}

int PanelPainter::layout(const std::vector<Item>& items, int x, int y, int w, int h, bool draw) {
    int cx = x, cy = y;
    auto visible = [&](int row) { return draw && row < y + h; };
    auto newline = [&] {
        if (cx != x) {
            cx = x;
            ++cy;
        }
    };
    for (const auto& item : items) {
        switch (item.kind) {
            case Item::Kind::Line:
                newline();
                if (visible(cy)) ctx_.canvas.text(x, cy, item.text, item.style, w);
                ++cy;
                break;
            case Item::Kind::Chip: {
                int cw = chipWidth(*item.button);
                if (cx != x && cx + cw > x + w) newline();
                if (visible(cy)) chip(*item.button, cx, cy);
                cx += cw + 2;
                break;
            }
            case Item::Kind::Grid: {
                newline();
                int perRow = std::max(1, std::min(10, w / kCellWidth));
                for (size_t i = 0; i < item.grid.size(); ++i) {
                    int col = static_cast<int>(i) % perRow;
                    int row = static_cast<int>(i) / perRow;
                    gridCell(*item.grid[i], x + col * kCellWidth, cy + row, visible(cy + row));
                }
                cy += (static_cast<int>(item.grid.size()) + perRow - 1) / perRow;
                if (visible(cy))
                    ctx_.canvas.text(x, cy, "[#n#] locked.  Type a level's number to choose it.", Style::Dim,
                                     w);
                ++cy;
                break;
            }
        }
    }
    newline();
    return cy - y;
}

int PanelPainter::measure(const engine::SceneObject& root, int width) {
    return layout(collect(root), 0, 0, width, 0, false);
}

int PanelPainter::paint(const engine::SceneObject& root, int x, int y, int w, int h) {
    return layout(collect(root), x, y, w, h, true);
}

void PanelPainter::dialog(const engine::SceneObject& root, int areaX, int areaY, int areaW, int areaH,
                          int width, Style frame) {
    width = std::min(width, areaW);
    int rows = measure(root, width - 4);
    int height = std::min(rows + 4, areaH);
    int x = areaX + (areaW - width) / 2;
    int y = areaY + (areaH - height) / 2;
    ctx_.canvas.box(x, y, width, height, frame, title(root));
    paint(root, x + 2, y + 2, width - 4, height - 3);
}

}  // namespace app
