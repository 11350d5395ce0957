#pragma once
#include <string_view>

namespace analytics {

/// The outcome of the service's dependency check.
enum class Status {
    Available,              ///< ready to use
    UnavailableDisabled,    ///< a dependency is turned off
    UnavailableInvalid,     ///< a dependency is installed but broken
    UnavailableMissing,     ///< a dependency is not installed
    UnavailablePermission,  ///< not allowed to use a dependency
    UnavailableUpdating,    ///< a dependency is being updated
    UnavailableOther,       ///< any other reason
};

/// The status's name as written in the log: "Available", "UnavailableMissing", ...
[[nodiscard]] std::string_view statusName(Status status);

}  // namespace analytics
