#pragma once
// Names of scene objects built in one go: a level scene names a few hundred objects, and a name made of
// temporaries ("field" + "[" + to_string(i) + "]") costs several copies for each.
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

namespace scenes {

namespace detail {
// a, b, the number in decimal, then c: written into a string reserved for the whole name.
[[nodiscard]] inline std::string joined(std::string_view a, std::string_view b, size_t i,
                                        std::string_view c) {
    char digits[24];
    const auto count = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, i).ptr - digits);
    std::string name;
    name.reserve(a.size() + b.size() + count + c.size());
    name.append(a).append(b).append(digits, count).append(c);
    return name;
}
}  // namespace detail

/// `prefix`, the number in decimal, then `suffix`.
[[nodiscard]] inline std::string numbered(std::string_view prefix, size_t i, std::string_view suffix = {}) {
    return detail::joined(prefix, {}, i, suffix);
}

/// "field[i]": the name of entry i of a list field.
[[nodiscard]] inline std::string indexed(std::string_view field, size_t i) {
    return detail::joined(field, "[", i, "]");
}

}  // namespace scenes
