/*
 * Turns one panel of the frame into terminal rows in two steps: collect flattens the caller's
 * lines and the panel's items into a list, and layout walks that list with a cursor. Measuring and
 * painting both go through layout, so a dialog's height follows the same wrapping rules as its
 * drawing. Drawing also leaves the click areas behind. The list points at the frame's own buttons,
 * so it must not outlive the frame.
 */
#include "terminal/panel_painter.h"

#include <algorithm>

namespace terminal {
namespace {

struct Format {
    std::string_view name;
    std::string_view format;
};

// Labels whose bare number needs a word to read.
constexpr Format kLabelFormats[] = {
    {"Text1", "Price: % coins"},
    {"coin_collect", "Coins: %"},
    {"Lvl_num", "Level %"},
    {"HitsCout", "Hits: % of 3"},
};

// Each format must hold a '%': without one, find gives npos and replace throws. "Lvl_num" with "7"
// becomes "Level 7"; a name not in the table keeps its text unchanged.
std::string formatLabel(std::string_view name, std::string_view text) {
    for (const auto& f : kLabelFormats)
        if (f.name == name) {
            std::string out(f.format);
            out.replace(out.find('%'), 1, text);
            return out;
        }
    return std::string(text);
}

constexpr int kCellWidth = 8;  // six for the number, one for its weather, one apart

}  // namespace

std::string PanelPainter::caption(const view::Button& button) {
    std::string out(button.caption);
    // Numbered buttons get no mark here, because gridCell shows their choice in its brackets.
    if (button.chosen && !button.arg) out += " (*)";
    return out;
}

// Climbs from the panel through its parents until it meets the root. The root is tested before
// skip, so a panel named in skip can still be painted when asked for directly, while a skipped
// panel in between hides everything below it.
bool PanelPainter::includes(int root, int panel) const {
    const auto& panels = ctx_.frame.panels;
    for (int p = panel; p >= 0; p = panels[static_cast<size_t>(p)].parent) {
        if (p == root) return true;
        if (skip_ && skip_(panels[static_cast<size_t>(p)].name)) return false;
    }
    return false;
}

std::vector<PanelPainter::Item> PanelPainter::collect(int panel, const std::vector<Line>& extra) const {
    std::vector<Item> items;
    for (const auto& line : extra) items.push_back({Item::Kind::Line, line.text, line.style, nullptr, {}});
    // With a negative panel only the caller's lines are shown.
    if (panel < 0) return items;
    const auto& f = ctx_.frame;
    for (const auto& item : f.items) {
        if (!includes(panel, item.panel)) continue;
        // The index counts within the list for the item's kind: texts, buttons or hints.
        const auto i = static_cast<size_t>(item.index);
        switch (item.kind) {
            case view::UiItem::Kind::Text: {
                const auto& t = f.texts[i];
                if (skip_ && skip_(t.name)) break;
                items.push_back({Item::Kind::Line,
                                 formatLabel(t.name, t.text),
                                 t.warning ? Style::Warning : Style::Label,
                                 nullptr,
                                 {}});
                break;
            }
            case view::UiItem::Kind::Button: {
                const auto& b = f.buttons[i];
                if (skip_ && skip_(b.name)) break;
                if (b.arg) {
                    // Numbered buttons in a row share one grid; a line or a chip between them
                    // starts another.
                    if (items.empty() || items.back().kind != Item::Kind::Grid)
                        items.push_back({Item::Kind::Grid, {}, Style::Label, nullptr, {}});
                    items.back().grid.push_back(&b);
                } else {
                    items.push_back({Item::Kind::Chip, {}, Style::Label, &b, {}});
                }
                break;
            }
            case view::UiItem::Kind::Hint:
                items.push_back({Item::Kind::Line, std::string(f.hints[i]), Style::Key, nullptr, {}});
                break;
            case view::UiItem::Kind::Image:
                break;  // pictures have no cells here
        }
    }
    return items;
}

int PanelPainter::chipWidth(const view::Button& button) {
    // The 3 covers both brackets and the space after them: key "B" with caption "Back" takes 1 + 3
    // + 4 = 8 cells.
    return static_cast<int>(button.keyName.size() + 3 + caption(button).size());
}

int PanelPainter::chip(const view::Button& button, int x, int y) {
    const bool ok = button.pressable;
    auto& c = ctx_.canvas;
    int cx = x;
    cx += c.text(cx, y, "[", Style::Frame);
    cx += c.text(cx, y, button.keyName.empty() ? std::string_view(" ") : button.keyName,
                 ok ? Style::Key : Style::Dim);
    cx += c.text(cx, y, "] ", Style::Frame);
    cx += c.text(cx, y, caption(button), ok ? Style::Button : Style::ButtonOff);
    // Dimmed buttons leave an area too, so the press callback receives their clicks as well.
    ctx_.clickToPress(x, y, cx - x, 1, button);
    return cx - x;
}

int PanelPainter::gridCell(const view::Button& button, int x, int y, bool draw) {
    if (!draw) return kCellWidth;
    const std::string num(button.keyName);
    const bool open = button.pressable || !button.locked;
    const bool chosen = button.chosen;
    // One-digit numbers are padded so that cells line up: a chosen 7 reads "[> 7<]" and a locked
    // 12 reads "[#12#]", six cells each.
    std::string cell =
        open ? (chosen ? "[>" : "[ ") + std::string(num.size() < 2 ? " " : "") + num + (chosen ? "<]" : " ]")
             : "[#" + std::string(num.size() < 2 ? " " : "") + num + "#]";
    // The level's weather, from the level tables, in the cell's last column.
    cell += button.rain ? '~' : button.night ? '*' : ' ';
    ctx_.canvas.text(x, y, cell, chosen ? Style::Good : button.pressable ? Style::Button : Style::ButtonOff);
    ctx_.clickToPress(x, y, static_cast<int>(cell.size()), 1, button);
    return kCellWidth;
}

int PanelPainter::layout(const std::vector<Item>& items, int x, int y, int w, int h, bool draw) {
    int cx = x, cy = y;
    // Rows past the bottom are not drawn, but the cursor still moves over them, so the result is
    // the full height even when the rectangle cuts it short.
    auto visible = [&](int row) { return draw && row < y + h; };
    auto newline = [&] {
        // Does nothing at the start of a row, so repeated calls add no blank rows.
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
                // A chip wider than the panel stays on its row if it is the first there. At width
                // 20, after a chip of 8 the next starts at 10, so one of 10 fits and one of 11
                // wraps.
                if (cx != x && cx + cw > x + w) newline();
                if (visible(cy)) chip(*item.button, cx, cy);
                cx += cw + 2;
                break;
            }
            case Item::Kind::Grid: {
                newline();
                // At least one column, since the count is a divisor below, even when the panel is
                // narrower than a cell.
                int perRow = std::max(1, std::min(10, w / kCellWidth));
                for (size_t i = 0; i < item.grid.size(); ++i) {
                    int col = static_cast<int>(i) % perRow;
                    int row = static_cast<int>(i) / perRow;
                    gridCell(*item.grid[i], x + col * kCellWidth, cy + row, visible(cy + row));
                }
                // Rounds up to whole rows: 25 levels at 7 per row take (25 + 6) / 7 = 4.
                cy += (static_cast<int>(item.grid.size()) + perRow - 1) / perRow;
                if (visible(cy))
                    ctx_.canvas.text(x, cy, "[#n#] locked.  Type a level's number to choose it.", Style::Dim,
                                     w);
                ++cy;
                break;
            }
        }
    }
    // Closes a last row of chips, which would otherwise not be counted.
    newline();
    return cy - y;
}

int PanelPainter::measure(int panel, int width, const std::vector<Line>& extra) {
    return layout(collect(panel, extra), 0, 0, width, 0, false);
}

int PanelPainter::paint(int panel, int x, int y, int w, int h, const std::vector<Line>& extra) {
    return layout(collect(panel, extra), x, y, w, h, true);
}

void PanelPainter::dialog(int panel, int areaX, int areaY, int areaW, int areaH, int width, Style frame,
                          const std::vector<Line>& extra) {
    width = std::min(width, areaW);
    // Measured at the width paint gets below; a different one could wrap the chips differently and
    // give the wrong height.
    int rows = measure(panel, width - 4, extra);
    // The 4 is the frame's two rows and a blank one inside each. Six rows of content make a height
    // of 10, and paint may use 7, so a dialog cut short by the area can fill its lower blank row.
    int height = std::min(rows + 4, areaH);
    int x = areaX + (areaW - width) / 2;
    int y = areaY + (areaH - height) / 2;
    ctx_.canvas.box(x, y, width, height, frame,
                    panel >= 0 ? ctx_.frame.panels[static_cast<size_t>(panel)].title : std::string_view());
    paint(panel, x + 2, y + 2, width - 4, height - 3, extra);
}

}  // namespace terminal
