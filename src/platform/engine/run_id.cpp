/*
 * Counts up from 1 atomically, so concurrent callers get distinct ids.
 */
#include "platform/engine/run_id.h"

#include <atomic>

namespace engine {

uint64_t newRunId() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace engine
