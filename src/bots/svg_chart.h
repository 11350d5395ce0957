#pragma once
// A plain line chart as SVG text: axes with ticks, one polyline per series, marked points and labelled
// horizontal and vertical rules. Enough for the sweep's charts, with nothing to install.
#include <string>
#include <vector>

namespace bots {

/// One chart of an SVG page.
class SvgChart {
public:
    struct Point {
        double x = 0.0, y = 0.0;
    };
    struct Series {
        std::string name;
        std::string colour;
        std::vector<Point> points;
        bool dashed = false;
    };
    /// A horizontal (at y) or vertical (at x) rule with its label.
    struct Rule {
        double at = 0.0;
        std::string label;
        bool vertical = false;
        std::string colour = "#888";
        int row = 0;  ///< a vertical rule's label goes this many lines down, clear of its neighbours'
    };
    /// A point drawn as a cross (drives that did not finish cleanly).
    struct Cross {
        Point at;
        std::string colour;
    };

    SvgChart(std::string title, std::string xLabel, std::string yLabel)
        : title_(std::move(title)), xLabel_(std::move(xLabel)), yLabel_(std::move(yLabel)) {}

    void add(Series s) { series_.push_back(std::move(s)); }
    void add(Rule r) { rules_.push_back(std::move(r)); }
    void add(Cross c) { crosses_.push_back(std::move(c)); }
    /// Fixes the x range (else from the data).
    void xRange(double lo, double hi) {
        xLo_ = lo;
        xHi_ = hi;
        xFixed_ = true;
    }

    /// The chart as an SVG group, `width` x `height`, with its top left at (left, top).
    [[nodiscard]] std::string group(double left, double top, double width, double height) const;
    /// Whole SVG documents of one or more charts stacked.
    [[nodiscard]] static std::string page(const std::vector<SvgChart>& charts, double width = 900,
                                          double chartHeight = 420);

private:
    std::string title_, xLabel_, yLabel_;
    std::vector<Series> series_;
    std::vector<Rule> rules_;
    std::vector<Cross> crosses_;
    double xLo_ = 0.0, xHi_ = 1.0;
    bool xFixed_ = false;
};

}  // namespace bots
