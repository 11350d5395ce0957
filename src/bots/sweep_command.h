#pragma once
#include <ostream>
#include <string>

#include "bots/sweep.h"

namespace bots {

/// `busgame sweep`: what to drive and where the results go.
struct SweepCommand {
    SweepOptions options;
    std::string csvFile;   ///< the table as CSV, when set
    std::string svgFile;   ///< the charts, when set
    bool economy = false;  ///< also play two first launches and chart the coins over play time
};

/// Runs the sweep, prints the table (and the economy's summary) to `out`, writes the files; returns 0 when
/// every drive finished without a hit, 1 when one did not, 2 when a file could not be written.
int runSweep(const SweepCommand& command, std::ostream& out, std::ostream& err);

}  // namespace bots
