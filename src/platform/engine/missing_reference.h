#pragma once
#include <stdexcept>
#include <string>

namespace engine {

/// Thrown when an unset or destroyed Ref is dereferenced: a missing scene object or component.
class MissingReference : public std::runtime_error {
public:
    explicit MissingReference(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace engine
