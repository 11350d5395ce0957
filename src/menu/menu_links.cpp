/*
 * Builds store page addresses by appending a percent-encoded id to the current storeBase, so an id
 * holding a space or & stays one query value.
 */
#include "menu/menu_links.h"

namespace game {

std::string MenuLinks::productPage(std::string_view appIdentifier) const {
    return storeBase + "/store/apps/details?id=" + percentEncode(appIdentifier);
}

std::string MenuLinks::developerPage() const {
    return storeBase + "/store/apps/dev?id=" + percentEncode(developerId);
}

std::string MenuLinks::percentEncode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        // As a plain char, a byte such as 0xC3 can be negative, and c >> 4 would then index before
        // kHex; unsigned, it gives %C3.
        auto c = static_cast<unsigned char>(ch);
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

}  // namespace game
