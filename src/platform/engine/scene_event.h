#pragma once
#include <functional>
#include <vector>

namespace engine {

/// An argument-less event of a component; its listeners are wired by the layout and called in order.
class SceneEvent {
public:
    /// Adds a listener (the layout wires these).
    void addListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    /// Calls each listener in the order they were added.
    void invoke() const {
        for (size_t i = 0; i < listeners_.size(); ++i) listeners_[i]();
    }
    [[nodiscard]] size_t listenerCount() const { return listeners_.size(); }

private:
    std::vector<std::function<void()>> listeners_;
};

}  // namespace engine
