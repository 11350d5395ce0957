#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/style.h"

namespace terminal {

/// A grid of characters with a style each, painted by the views and shown by the screen. Drawing outside
/// the grid is clipped, so views need not check their bounds.
class Canvas {
public:
    /// One character cell.
    struct Cell {
        char ch = ' ';                ///< printable ASCII
        Style style = Style::Normal;  ///< how it is shown
    };

    /// Resizes to width x height and clears.
    void reset(int width, int height);
    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }

    /// One cell (clipped).
    void put(int x, int y, char ch, Style style);
    /// A string from (x, y), cut at `maxWidth` columns when given; returns the columns written.
    int text(int x, int y, std::string_view s, Style style, int maxWidth = -1);
    /// A string centred on the row within [x, x + width).
    void centred(int x, int y, int width, std::string_view s, Style style);
    /// Fills a rectangle.
    void fill(int x, int y, int w, int h, char ch, Style style);
    /// A progress bar of `width` columns, brackets included, filled to `fraction` (0..1).
    void bar(int x, int y, int width, float fraction);
    /// A frame with an optional title in its top edge; the inside is cleared.
    void box(int x, int y, int w, int h, Style style, std::string_view title = {});

    [[nodiscard]] const Cell& at(int x, int y) const { return cells_[static_cast<size_t>(y * width_ + x)]; }
    /// The characters of one row (tests and the screen dump).
    [[nodiscard]] std::string row(int y) const;
    /// Every row, joined by newlines.
    [[nodiscard]] std::string dump() const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Cell> cells_;
};

}  // namespace terminal
