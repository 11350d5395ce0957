#pragma once
#include <stdexcept>

namespace terminal {

/// The terminal cannot be driven (no terminal type, or not a terminal).
struct TerminalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace terminal
