/*
 * Maps each status to its log name; the views point at string literals, so they stay valid for the
 * whole run.
 */
#include "platform/analytics_sdk/status.h"

namespace analytics {

std::string_view statusName(Status status) {
    switch (status) {
        case Status::Available:
            return "Available";
        case Status::UnavailableDisabled:
            return "UnavailableDisabled";
        case Status::UnavailableInvalid:
            return "UnavailableInvalid";
        case Status::UnavailableMissing:
            return "UnavailableMissing";
        case Status::UnavailablePermission:
            return "UnavailablePermission";
        case Status::UnavailableUpdating:
            return "UnavailableUpdating";
        case Status::UnavailableOther:
            return "UnavailableOther";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "Unknown";
}

}  // namespace analytics
