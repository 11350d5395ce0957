#pragma once
#include <cstdint>
#include <memory>
#include <type_traits>

#include "platform/engine/missing_reference.h"

namespace engine {

/// A weak handle to a scene object or component. Dereferencing an unset or destroyed Ref throws
/// MissingReference, so a missing reference ends the operation instead of dangling. It keeps the target's
/// run-unique id, so handles compare by identity even after the target is gone.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const std::shared_ptr<U>& p) : weak_(p), raw_(p.get()), id_(p ? p->id() : 0) {}
    /// From a weak pointer and the object it points at (an object handing out its own weak_from_this()).
    Ref(std::weak_ptr<T> weak, T* raw) : weak_(std::move(weak)), raw_(raw), id_(raw ? raw->id() : 0) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other)
        : weak_(other.weak()), raw_(other.weak().expired() ? nullptr : other.getOrNull()), id_(other.id()) {}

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
    /// The run-unique id of the target it was made for, live or gone; 0 when unset.
    [[nodiscard]] uint64_t id() const { return id_; }

    void reset() {
        weak_.reset();
        raw_ = nullptr;
        id_ = 0;
    }

    /// Two handles are equal when they were made for the same target (live or gone), or both are unset.
    /// Ids, not addresses: a new object may sit where a destroyed one was.
    template <class U>
    bool operator==(const Ref<U>& o) const {
        return id_ == o.id();
    }
    bool operator==(const T* p) const { return getOrNull() == p; }

private:
    std::weak_ptr<T> weak_;
    T* raw_ = nullptr;
    uint64_t id_ = 0;
};

}  // namespace engine
