#pragma once
#include <cstdint>
#include <vector>

namespace engine {

/// Tells whether a component that something was scheduled for still lives, without a reference count:
/// each registered component has a slot, and a slot's generation moves on when its component goes.
class LifeTable {
public:
    /// A component's slot and the generation it had: alive while the slot still has that generation.
    struct Token {
        uint32_t slot;
        uint32_t generation;
    };
    /// A fresh slot for a new component.
    [[nodiscard]] Token enroll() {
        if (free_.empty()) {
            generation_.push_back(0);
            return Token{static_cast<uint32_t>(generation_.size() - 1), 0};
        }
        const uint32_t slot = free_.back();
        free_.pop_back();
        return Token{slot, generation_[slot]};
    }
    /// The component of this slot is gone: every token of it stops being alive.
    void retire(uint32_t slot) {
        ++generation_[slot];
        free_.push_back(slot);
    }
    [[nodiscard]] bool alive(Token t) const { return generation_[t.slot] == t.generation; }

private:
    std::vector<uint32_t> generation_;
    std::vector<uint32_t> free_;
};

}  // namespace engine
