#pragma once
#include <memory>
#include <type_traits>

#include "platform/engine/missing_reference.h"

namespace engine {

/// A weak handle to a scene object or component. Dereferencing an unset or destroyed Ref throws
/// MissingReference, so a missing reference ends the operation instead of dangling.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const std::shared_ptr<U>& p) : weak_(p), raw_(p.get()) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : weak_(other.weak()), raw_(other.weak().expired() ? nullptr : other.getOrNull()) {}

    /// Whether the handle points at something that still lives.
    [[nodiscard]] bool alive() const { return raw_ != nullptr && !weak_.expired(); }
    explicit operator bool() const { return alive(); }

    /// The target; throws MissingReference when unset or destroyed.
    T& operator*() const { return *get(); }
    T* operator->() const { return get(); }
    [[nodiscard]] T* get() const {
        if (!alive()) throw MissingReference(raw_ ? "destroyed reference" : "unset reference");
        return raw_;
    }
    /// The target or nullptr, for code that tests before it uses.
    [[nodiscard]] T* getOrNull() const { return alive() ? raw_ : nullptr; }
    /// A strong pointer for the length of one operation (never stored).
    [[nodiscard]] std::shared_ptr<T> lock() const { return weak_.lock(); }
    [[nodiscard]] const std::weak_ptr<T>& weak() const { return weak_; }

    void reset() {
        weak_.reset();
        raw_ = nullptr;
    }

    /// Two handles are equal when both point at the same live target, or both at nothing.
    template <class U>
    bool operator==(const Ref<U>& o) const {
        return static_cast<const void*>(getOrNull()) == static_cast<const void*>(o.getOrNull());
    }
    bool operator==(const T* p) const { return getOrNull() == p; }

private:
    std::weak_ptr<T> weak_;
    T* raw_ = nullptr;
};

}  // namespace engine
