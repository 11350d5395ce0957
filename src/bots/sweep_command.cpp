/*
 * Runs a sweep and turns its drives into a text table, optional CSV and SVG files and an exit
 * code. The same list of drives feeds the table, the CSV, the finish chart and the closing tally,
 * so these agree with one another. When the economy is asked for, two campaigns are played after
 * the sweep, and their curves go to both the printed summary and the second chart. Results go to
 * one stream and complaints to the other; a file that cannot be written does not stop the rest of
 * the run.
 */
#include "bots/sweep_command.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "bots/economy.h"
#include "bots/progress.h"
#include "bots/svg_chart.h"
#include "scenes/level_plan.h"

namespace bots {
namespace {

const char* colourOf(Scheme s) {
    switch (s) {
        case Scheme::Buttons:
            return "#1f77b4";
        case Scheme::Tilt:
            return "#2ca02c";
        case Scheme::Wheel:
            return "#9467bd";
    }
    // Reached only by a value outside the enumerators. With no default case, compilers can warn
    // when a new scheme is missing above.
    return "#000";
}

// Finish times per level, one line per scheme (the mean over the buses that finished cleanly); a drive
// that hit something or did not finish is a red cross at its time.
SvgChart finishChart(const std::vector<SweepDrive>& drives, const SweepOptions& options) {
    SvgChart chart("Finish times per level and control scheme (mean over the buses)", "level",
                   "seconds from the seat belt to the finish line");
    // The axis spans all levels even when only a few were swept.
    chart.xRange(1, scenes::kLevelCount);
    for (Scheme s : options.schemes) {
        // Seconds and count by level. The map's order makes the line run left to right, and a
        // level gets an entry only from a clean drive, so the division below never meets a zero
        // count. Clean drives of 40 and 50 s give a point at 45.
        std::map<int, std::pair<double, int>> sum;
        for (const auto& d : drives)
            if (d.scheme == s && d.clean()) {
                sum[d.level].first += d.seconds;
                ++sum[d.level].second;
            }
        SvgChart::Series series{schemeName(s), colourOf(s), {}};
        for (const auto& [level, total] : sum)
            series.points.push_back({double(level), total.first / total.second});
        chart.add(series);
    }
    // Crosses share one colour, so they do not tell which scheme failed.
    for (const auto& d : drives)
        if (!d.clean()) chart.add(SvgChart::Cross{{double(d.level), d.seconds}, "#d62728"});
    return chart;
}

SvgChart coinChart(const std::vector<CoinCurve>& curves) {
    SvgChart chart("Coins over play time from a first launch (first bus, every level in order)",
                   "minutes of play since launch", "coins");
    for (const auto& c : curves) {
        SvgChart::Series series{c.reward ? "reward claimed" : "reward not claimed",
                                c.reward ? "#ff7f0e" : "#1f77b4",
                                {},
                                !c.reward};
        // A step line: the balance holds until the next change.
        for (size_t i = 0; i < c.points.size(); ++i) {
            // The old balance is repeated at the new time: 10 coins at 60 s, then 25 at 120 s,
            // gives (1, 10), (2, 10), (2, 25).
            if (i > 0) series.points.push_back({c.points[i].seconds / 60.0, double(c.points[i - 1].coins)});
            series.points.push_back({c.points[i].seconds / 60.0, double(c.points[i].coins)});
        }
        chart.add(series);
    }
    for (size_t b = 0; b < kBusPrices.size(); ++b) {
        const int price = kBusPrices[b];
        // Prices start with the second bus, so index 0 is labelled bus 2.
        chart.add(SvgChart::Rule{double(price), "bus " + std::to_string(b + 2) + ": " + std::to_string(price),
                                 false});
        // A price that a curve never reaches gets no time mark from it.
        for (const auto& c : curves)
            if (auto t = c.reached(price)) {
                char label[32];
                std::snprintf(label, sizeof label, "%.1f", *t / 60.0);
                chart.add(SvgChart::Rule{*t / 60.0, label, true, c.reward ? "#ff7f0e" : "#1f77b4",
                                         c.reward ? 0 : 1});
            }
    }
    return chart;
}

void writeEconomy(std::ostream& out, const std::vector<CoinCurve>& curves) {
    out << "\neconomy: a first launch with the first bus, every level in order\n";
    for (const auto& c : curves) {
        char line[160];
        // Reads the curve's last point, so each curve must hold at least one.
        std::snprintf(line, sizeof line, "  %-18s %5d coins after %6.1f min%s\n",
                      c.reward ? "reward claimed:" : "reward not claimed:", c.points.back().coins,
                      c.points.back().seconds / 60.0, c.completed ? "" : " (the campaign stopped early)");
        out << line;
        for (size_t b = 0; b < kBusPrices.size(); ++b) {
            auto t = c.reached(kBusPrices[b]);
            if (t)
                std::snprintf(line, sizeof line, "    bus %zu (%d coins) affordable after %.1f min\n", b + 2,
                              kBusPrices[b], *t / 60.0);
            else
                std::snprintf(line, sizeof line, "    bus %zu (%d coins) never affordable\n", b + 2,
                              kBusPrices[b]);
            out << line;
        }
    }
}

bool writeFile(const std::string& path, const std::string& text, std::ostream& err) {
    // Replaces an existing file; binary mode keeps line ends as they were written.
    std::ofstream f(path, std::ios::binary);
    if (f) f << text;
    if (!f) {
        err << "busgame sweep: cannot write " << path << "\n";
        return false;
    }
    return true;
}

}  // namespace

int runSweep(const SweepCommand& command, std::ostream& out, std::ostream& err) {
    std::vector<SweepDrive> drives;
    {
        auto& o = command.options;
        // An empty list means all levels, so it must not count as zero in the progress total. Five
        // levels, three schemes and four buses make 60 drives.
        const size_t levels = o.levels.empty() ? scenes::kLevelCount : o.levels.size();
        auto progress = Progress::onTerminal(levels * o.schemes.size() * o.buses.size(), "drives");
        drives = sweep(o, [&](size_t done, size_t) { progress.update(done); });
    }
    writeTable(out, drives);
    std::vector<CoinCurve> curves;
    if (command.economy) {
        // The campaigns ignore the sweep's choice of levels.
        curves.push_back(playCampaign(true, scenes::kLevelCount));
        curves.push_back(playCampaign(false, scenes::kLevelCount));
        writeEconomy(out, curves);
    }
    bool filesOk = true;
    if (!command.csvFile.empty()) {
        std::ostringstream csv;
        writeCsv(csv, drives);
        filesOk = writeFile(command.csvFile, csv.str(), err) && filesOk;
    }
    if (!command.svgFile.empty()) {
        std::vector<SvgChart> charts{finishChart(drives, command.options)};
        if (command.economy) charts.push_back(coinChart(curves));
        // The call stands left of && so that a failed CSV does not skip writing the charts.
        filesOk = writeFile(command.svgFile, SvgChart::page(charts), err) && filesOk;
    }
    size_t unclean = 0;
    for (const auto& d : drives) unclean += d.clean() ? 0 : 1;
    out << "\n" << drives.size() - unclean << " of " << drives.size() << " drives finished without a hit\n";
    if (unclean > 0) {
        err << "busgame sweep: " << unclean << " drive(s) did not finish without a hit:";
        for (const auto& d : drives)
            if (!d.clean())
                err << " level " << d.level << " " << schemeName(d.scheme) << " bus " << d.bus << ";";
        err << "\n";
    }
    // A failed file outranks unclean drives, which have already been listed by now.
    if (!filesOk) return 2;
    return unclean > 0 ? 1 : 0;
}

}  // namespace bots
