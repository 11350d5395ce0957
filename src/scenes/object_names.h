#pragma once
// Names of scene objects built in one go: a level scene names a few hundred objects, and a name made of
// temporaries ("field" + "[" + to_string(i) + "]") costs several copies for each.
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

namespace scenes {

/// `prefix`, the number in decimal, then `suffix`.
[[nodiscard]] inline std::string numbered(std::string_view prefix, size_t i, std::string_view suffix = {}) {
    char digits[24];
    const auto count = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, i).ptr - digits);
    std::string name;
    name.reserve(prefix.size() + count + suffix.size());
    name.append(prefix).append(digits, count).append(suffix);
    return name;
}

/// "field[i]": the name of entry i of a list field.
[[nodiscard]] inline std::string indexed(std::string_view field, size_t i) {
    char digits[24];
    const auto count = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, i).ptr - digits);
    std::string name;
    name.reserve(field.size() + count + 2);
    name.append(field).append(1, '[').append(digits, count).append(1, ']');
    return name;
}

}  // namespace scenes
