#pragma once
// Drives every level with every control scheme and bus, as a player limited to that scheme's controls
// would, and reports which drives reach the complete menu without a hit.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace bots {

/// The three control schemes, as the level's scheme panel offers them.
enum class Scheme { Buttons, Tilt, Wheel };

/// The scheme's name on the command line and in the table ("buttons", "tilt", "wheel").
[[nodiscard]] const char* schemeName(Scheme s);

/// One drive of the sweep.
struct SweepDrive {
    int level = 1;
    Scheme scheme = Scheme::Buttons;
    int bus = 0;
    bool finished = false;  ///< the complete menu opened
    double seconds = 0.0;   ///< game time from the seat belt to the finish line (or to the end of the drive)
    int hits = 0;           ///< obstacles hit
    /// Finished without a hit: what the sweep demands of every drive.
    [[nodiscard]] bool clean() const { return finished && hits == 0; }
};

/// What to sweep.
struct SweepOptions {
    std::vector<Scheme> schemes{Scheme::Buttons, Scheme::Tilt, Scheme::Wheel};
    std::vector<int> buses{0, 1, 2, 3};
    std::vector<int> levels;  ///< empty: all levels
    int fps = 60;
    double limitSeconds = 240.0;  ///< a drive that has not reached the finish by then has not finished
};

/// Plays one drive: the level scene for that level and bus under that scheme, the engine started and the
/// seat belt fastened, then the autopilot on the scheme's controls until the level ends.
[[nodiscard]] SweepDrive sweepDrive(int level, Scheme scheme, int bus, const SweepOptions& options);

/// Every drive of the options, levels outermost; `done` is called after each (for progress).
[[nodiscard]] std::vector<SweepDrive> sweep(const SweepOptions& options,
                                            const std::function<void(size_t done, size_t total)>& done = {});

/// The table: level, scheme, bus, finished, time, hits; one line a drive.
void writeTable(std::ostream& out, const std::vector<SweepDrive>& drives);
/// The same as CSV with a header line.
void writeCsv(std::ostream& out, const std::vector<SweepDrive>& drives);

/// Parses "buttons,tilt" (or "all"); false with a message on a bad name.
[[nodiscard]] bool parseSchemes(const std::string& text, std::vector<Scheme>& out, std::string& error);
/// Parses "0-3", "1,4,7-9" within [lo, hi]; false with a message on a bad list.
[[nodiscard]] bool parseRange(const std::string& text, int lo, int hi, std::vector<int>& out,
                              std::string& error);

}  // namespace bots
