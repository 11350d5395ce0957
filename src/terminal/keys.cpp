/*
 * Names a key code by trying the special codes, then the twelve F keys by offset (kF1 + 1 gives
 * "F2"), then printable ASCII; a code outside these, such as kResize, gives "?".
 */
#include "terminal/keys.h"

namespace terminal::keys {

std::string name(int key) {
    switch (key) {
        case kEnter:
            return "Enter";
        case kEscape:
            return "Esc";
        case kBackspace:
            return "Bksp";
        case kLeft:
            return "Left";
        case kRight:
            return "Right";
        case kUp:
            return "Up";
        case kDown:
            return "Down";
        default:
            break;
    }
    if (key >= kF1 && key < kF1 + 12) return "F" + std::to_string(key - kF1 + 1);
    if (key >= 0x20 && key < 0x7f) return std::string(1, static_cast<char>(key));
    return "?";
}

}  // namespace terminal::keys
