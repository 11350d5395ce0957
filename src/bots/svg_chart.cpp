/*
 * Builds SVG text by string concatenation. page() stacks the charts in one document and calls
 * group() for each; group() first scans the series, crosses and rules for the axis ranges, then
 * fixes the mapping from data to page coordinates, then writes the elements. The order of writing
 * matters, because later SVG elements paint over earlier ones: grid, rules, series, crosses.
 */
#include "bots/svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace bots {
namespace {

std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// Quotes pass through unchanged, so the result suits element text but not attribute values.
std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// A tick step of 1, 2 or 5 times a power of ten giving about `count` ticks over the span.
double tickStep(double span, int count) {
    // A span of zero or less has no usable logarithm.
    if (span <= 0.0) return 1.0;
    // Rounds the raw step up to the next 1, 2 or 5. For a span of 84 and count 6, raw is 14 and p
    // is 10, so the step is 20 and there are fewer ticks than asked for.
    double raw = span / count, p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * p) return m * p;
    return 10.0 * p;
}

std::string tickLabel(double v) {
    char buf[32];
    // Ticks come from repeated addition, so a value a hair off a whole number is printed as that
    // whole number.
    if (std::abs(v - std::round(v)) < 1e-9)
        std::snprintf(buf, sizeof buf, "%.0f", v);
    else
        std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace

std::string SvgChart::group(double left, double top, double width, double height) const {
    const double ml = 70, mr = 170, mt = 40, mb = 50;  // room for the axes' labels and the legend
    // The plot area inside the margins. At the default 900 x 420 it is 660 x 330; width must
    // exceed 240 and height 90 for it to have any size.
    const double px = left + ml, py = top + mt, pw = width - ml - mr, ph = height - mt - mb;
    // The y axis starts at 0 and reaches at least 1; negative values do not extend it.
    double xlo = xLo_, xhi = xHi_, ylo = 0.0, yhi = 1.0;
    if (!xFixed_) {
        // The limits start inverted so that the first x seen replaces both.
        xlo = std::numeric_limits<double>::max();
        xhi = std::numeric_limits<double>::lowest();
    }
    auto seeX = [&](double x) {
        if (xFixed_) return;
        xlo = std::min(xlo, x);
        xhi = std::max(xhi, x);
    };
    for (const auto& s : series_)
        for (const auto& p : s.points) {
            seeX(p.x);
            yhi = std::max(yhi, p.y);
        }
    for (const auto& c : crosses_) {
        seeX(c.at.x);
        yhi = std::max(yhi, c.at.y);
    }
    // Rules count towards the ranges too, so a limit above all the data still lands inside the
    // frame.
    for (const auto& r : rules_) {
        if (r.vertical)
            seeX(r.at);
        else
            yhi = std::max(yhi, r.at);
    }
    // True when no x was seen or all were equal. X() would divide by zero, so the axis starts at 0
    // instead: a single x of 5 gives 0 to 5, and no data gives 0 to 1.
    if (xlo >= xhi) {
        xlo = 0.0;
        xhi = std::max(1.0, xhi);
    }
    const double ystep = tickStep(yhi - ylo, 6);
    // Adds 5% headroom, then rounds up to a whole step so that the top grid line meets the frame.
    // A highest value of 84 has step 20: 88.2 becomes 100.
    yhi = std::ceil(yhi * 1.05 / ystep) * ystep;
    // Nothing is clipped: after xRange(), an x outside the fixed range is drawn beyond the frame.
    auto X = [&](double x) { return px + (x - xlo) / (xhi - xlo) * pw; };
    // SVG y grows downwards, so the value is subtracted from the bottom edge.
    auto Y = [&](double y) { return py + ph - (y - ylo) / (yhi - ylo) * ph; };

    std::string g = "<g font-family=\"sans-serif\" font-size=\"12\">\n";
    g += "<text x=\"" + num(left + width / 2) + "\" y=\"" + num(top + 22) +
         "\" text-anchor=\"middle\" font-size=\"15\" font-weight=\"bold\">" + escape(title_) + "</text>\n";
    g += "<rect x=\"" + num(px) + "\" y=\"" + num(py) + "\" width=\"" + num(pw) + "\" height=\"" + num(ph) +
         "\" fill=\"none\" stroke=\"#444\"/>\n";
    // The small tolerance keeps the top line when the repeated addition overshoots yhi slightly.
    for (double y = ylo; y <= yhi + 1e-9; y += ystep) {
        g += "<line x1=\"" + num(px) + "\" y1=\"" + num(Y(y)) + "\" x2=\"" + num(px + pw) + "\" y2=\"" +
             num(Y(y)) + "\" stroke=\"#ddd\"/>\n";
        g += "<text x=\"" + num(px - 6) + "\" y=\"" + num(Y(y) + 4) + "\" text-anchor=\"end\">" +
             tickLabel(y) + "</text>\n";
    }
    const double xstep = tickStep(xhi - xlo, 10);
    // Starts at the first multiple of the step inside the range: 3 to 47 has step 5 and labels 5
    // to 45.
    for (double x = std::ceil(xlo / xstep) * xstep; x <= xhi + 1e-9; x += xstep)
        g += "<text x=\"" + num(X(x)) + "\" y=\"" + num(py + ph + 16) + "\" text-anchor=\"middle\">" +
             tickLabel(x) + "</text>\n";
    g += "<text x=\"" + num(px + pw / 2) + "\" y=\"" + num(py + ph + 36) + "\" text-anchor=\"middle\">" +
         escape(xLabel_) + "</text>\n";
    g += "<text transform=\"translate(" + num(left + 18) + "," + num(py + ph / 2) +
         ") rotate(-90)\" text-anchor=\"middle\">" + escape(yLabel_) + "</text>\n";
    // A vertical rule's label sits inside the frame, 12 units lower per row; a horizontal rule's
    // label goes in the right margin, which the legend also uses.
    for (const auto& r : rules_) {
        if (r.vertical)
            g += "<line x1=\"" + num(X(r.at)) + "\" y1=\"" + num(py) + "\" x2=\"" + num(X(r.at)) +
                 "\" y2=\"" + num(py + ph) + "\" stroke=\"" + r.colour +
                 "\" stroke-dasharray=\"2,3\"/>\n<text x=\"" + num(X(r.at) + 3) + "\" y=\"" +
                 num(py + 12 + 12 * r.row) + "\" fill=\"" + r.colour + "\" font-size=\"10\">" +
                 escape(r.label) + "</text>\n";
        else
            g += "<line x1=\"" + num(px) + "\" y1=\"" + num(Y(r.at)) + "\" x2=\"" + num(px + pw) +
                 "\" y2=\"" + num(Y(r.at)) + "\" stroke=\"" + r.colour +
                 "\" stroke-dasharray=\"6,4\"/>\n<text x=\"" + num(px + pw + 6) + "\" y=\"" +
                 num(Y(r.at) + 4) + "\" fill=\"" + r.colour + "\">" + escape(r.label) + "</text>\n";
    }
    double legendY = py + 10;
    for (const auto& s : series_) {
        // An empty series gets neither a line nor a legend entry, and leaves no gap because
        // legendY has not moved yet.
        if (s.points.empty()) continue;
        std::string pts;
        for (const auto& p : s.points) pts += num(X(p.x)) + "," + num(Y(p.y)) + " ";
        // SVG would fill the area under the polyline if fill were not switched off.
        g += "<polyline fill=\"none\" stroke=\"" + s.colour + "\" stroke-width=\"1.8\"" +
             (s.dashed ? " stroke-dasharray=\"5,3\"" : "") + " points=\"" + pts + "\"/>\n";
        legendY += 18;
        g += "<line x1=\"" + num(px + pw + 8) + "\" y1=\"" + num(legendY) + "\" x2=\"" + num(px + pw + 28) +
             "\" y2=\"" + num(legendY) + "\" stroke=\"" + s.colour + "\" stroke-width=\"2\"" +
             (s.dashed ? " stroke-dasharray=\"5,3\"" : "") + "/>\n<text x=\"" + num(px + pw + 32) +
             "\" y=\"" + num(legendY + 4) + "\">" + escape(s.name) + "</text>\n";
    }
    for (const auto& c : crosses_) {
        // d is half the cross's size in page units, so crosses stay the same size at any data
        // scale.
        const double x = X(c.at.x), y = Y(c.at.y), d = 4;
        g += "<path d=\"M" + num(x - d) + "," + num(y - d) + " L" + num(x + d) + "," + num(y + d) + " M" +
             num(x - d) + "," + num(y + d) + " L" + num(x + d) + "," + num(y - d) + "\" stroke=\"" +
             c.colour + "\" stroke-width=\"2\"/>\n";
    }
    g += "</g>\n";
    return g;
}

std::string SvgChart::page(const std::vector<SvgChart>& charts, double width, double chartHeight) {
    // Two charts at the default height make a page 840 high, with the second group starting at
    // 420.
    const double height = chartHeight * static_cast<double>(charts.size());
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(width) + "\" height=\"" +
                      num(height) + "\" viewBox=\"0 0 " + num(width) + " " + num(height) + "\">\n";
    // SVG has no background of its own, so without this the page would be transparent.
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    for (size_t i = 0; i < charts.size(); ++i)
        svg += charts[i].group(0, chartHeight * static_cast<double>(i), width, chartHeight);
    svg += "</svg>\n";
    return svg;
}

}  // namespace bots
