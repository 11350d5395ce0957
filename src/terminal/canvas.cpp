/*
 * Keeps the screen as one row-major array of styled characters. Every drawing method ends in put,
 * which does the clipping and replaces unprintable characters, so the others can run past the
 * edges. row and dump read the characters back without styles; at does no bounds check, so its
 * callers must stay inside the grid.
 */
#include "terminal/canvas.h"

#include <algorithm>

namespace terminal {

// Negative sizes become 0, giving an empty grid on which every put is clipped.
void Canvas::reset(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    cells_.assign(static_cast<size_t>(width_ * height_), Cell{});
}

void Canvas::put(int x, int y, char ch, Style style) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // Only printable ASCII reaches the terminal; anything else would upset the cursor.
    if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) > 0x7e) ch = '?';
    cells_[static_cast<size_t>(y * width_ + x)] = Cell{ch, style};
}

// A negative maxWidth means no limit. The result also counts characters that fell outside the
// grid.
int Canvas::text(int x, int y, std::string_view s, Style style, int maxWidth) {
    int n = static_cast<int>(s.size());
    if (maxWidth >= 0) n = std::min(n, maxWidth);
    for (int i = 0; i < n; ++i) put(x + i, y, s[static_cast<size_t>(i)], style);
    return std::max(n, 0);
}

void Canvas::centred(int x, int y, int width, std::string_view s, Style style) {
    int n = std::min(static_cast<int>(s.size()), width);
    // An odd gap leaves the spare column on the right: 5 characters in 10 columns start 2 in.
    text(x + (width - n) / 2, y, s, style, n);
}

void Canvas::fill(int x, int y, int w, int h, char ch, Style style) {
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) put(x + i, y + j, ch, style);
}

void Canvas::bar(int x, int y, int width, float fraction) {
    if (width < 3) return;
    const int inner = width - 2;
    // Adding 0.5 rounds to the nearest cell: with width 12, a fraction of 0.25 fills 3 of 10. The
    // clamp keeps fractions outside 0 to 1 within the brackets.
    const int filled = std::clamp(static_cast<int>(fraction * static_cast<float>(inner) + 0.5f), 0, inner);
    put(x, y, '[', Style::Frame);
    for (int i = 0; i < inner; ++i)
        put(x + 1 + i, y, i < filled ? '#' : '.', i < filled ? Style::Bar : Style::Dim);
    put(x + width - 1, y, ']', Style::Frame);
}

void Canvas::box(int x, int y, int w, int h, Style style, std::string_view title) {
    if (w < 2 || h < 2) return;
    // The inside is wiped in the normal style whatever style is passed, so a coloured inside has
    // to be filled after this call.
    fill(x + 1, y + 1, w - 2, h - 2, ' ', Style::Normal);
    for (int i = 1; i < w - 1; ++i) {
        put(x + i, y, '-', style);
        put(x + i, y + h - 1, '-', style);
    }
    for (int j = 1; j < h - 1; ++j) {
        put(x, y + j, '|', style);
        put(x + w - 1, y + j, '|', style);
    }
    put(x, y, '+', style);
    put(x + w - 1, y, '+', style);
    put(x, y + h - 1, '+', style);
    put(x + w - 1, y + h - 1, '+', style);
    if (!title.empty() && w > 6) {
        std::string t = " " + std::string(title) + " ";
        // The cut at w - 4 keeps a long title off both corners.
        text(x + 2, y, t, Style::Title, w - 4);
    }
}

std::string Canvas::row(int y) const {
    std::string s;
    // A row outside the grid gives an empty string.
    if (y < 0 || y >= height_) return s;
    s.reserve(static_cast<size_t>(width_));
    for (int x = 0; x < width_; ++x) s.push_back(at(x, y).ch);
    return s;
}

std::string Canvas::dump() const {
    std::string s;
    for (int y = 0; y < height_; ++y) {
        s += row(y);
        // The last row gets a newline too.
        s.push_back('\n');
    }
    return s;
}

}  // namespace terminal
