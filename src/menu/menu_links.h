#pragma once
// Where the menu's links lead: the store's product and developer pages and the privacy policy.
#include <string>
#include <string_view>

namespace game {

/// The addresses behind the rate-us, more-games and privacy buttons; the layout may change them.
struct MenuLinks {
    /// Scheme and host of the app store; its pages hang off "/store/apps/...".
    std::string storeBase = "https://apps.example.com";
    /// The publisher's id on the store, for the developer page.
    std::string developerId = "Metro Motion Games";
    /// The privacy policy page.
    std::string privacyPolicy = "https://citybus.example.com/privacy-policy";

    /// The store's page of the app with this identifier.
    [[nodiscard]] std::string productPage(std::string_view appIdentifier) const;
    /// The store's page listing the publisher's apps.
    [[nodiscard]] std::string developerPage() const;
    /// Encodes a query value: unreserved characters stay, every other byte becomes %XX.
    [[nodiscard]] static std::string percentEncode(std::string_view value);
};

}  // namespace game
