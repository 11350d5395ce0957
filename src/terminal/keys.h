#pragma once
#include <string>

#include "view/frame.h"

namespace terminal {

/// Key codes the front-end uses: printable ASCII as itself, the others above 0xff (Enter and Esc as the
/// view gives them to buttons).
namespace keys {
inline constexpr int kEnter = view::keys::kEnter;
inline constexpr int kEscape = view::keys::kEscape;
inline constexpr int kBackspace = 0x102;
inline constexpr int kLeft = 0x103;
inline constexpr int kRight = 0x104;
inline constexpr int kUp = 0x105;
inline constexpr int kDown = 0x106;
inline constexpr int kResize = 0x107;
inline constexpr int kF1 = 0x110;  ///< F1..F12 follow in order

/// A key's name as shown on screen ("Enter", "Left", "F2", "s").
[[nodiscard]] std::string name(int key);
}  // namespace keys

}  // namespace terminal
