#pragma once
#include <string>
#include <vector>

namespace engine {

class Trace;

/// The application's services: quit, open an address, the app's identifier, internet reachability.
/// Opening an address records it (and the front-end shows it); it is never handed to a shell.
class AppServices {
public:
    explicit AppServices(Trace& trace) : trace_(trace) {}

    /// Asks the app to end.
    void quit();
    [[nodiscard]] bool quitRequested() const { return quit_; }

    /// Opens an address in the browser or store app.
    void openURL(const std::string& url);
    [[nodiscard]] const std::vector<std::string>& openedURLs() const { return urls_; }

    /// The app's own identifier (its package name).
    [[nodiscard]] const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string id) { identifier_ = std::move(id); }

    /// Whether the internet is reachable (by carrier data or local network).
    [[nodiscard]] bool internetReachable() const { return reachable_; }
    void setInternetReachable(bool r) { reachable_ = r; }

private:
    Trace& trace_;
    bool quit_ = false;
    bool reachable_ = true;
    std::string identifier_ = "com.citybus.driver3d";
    std::vector<std::string> urls_;
};

}  // namespace engine
