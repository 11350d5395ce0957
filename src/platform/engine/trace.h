#pragma once
#include <functional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

/// Structured events for the play-test trace (store writes, time scale, sounds, ads, analytics, ...).
/// With no listener attached, emitters skip building the fields at all.
class Trace {
public:
    using Listener = std::function<void(std::string_view kind, const nlohmann::json& fields)>;

    /// Whether anyone listens; check before building fields.
    [[nodiscard]] bool active() const { return !listeners_.empty(); }
    /// Sends one event to every listener.
    void emit(std::string_view kind, const nlohmann::json& fields) const {
        for (const auto& l : listeners_) l(kind, fields);
    }
    /// Adds a listener for the life of this trace.
    void listen(Listener l) { listeners_.push_back(std::move(l)); }

private:
    std::vector<Listener> listeners_;
};

}  // namespace engine
