#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// The writes that did not reach a save yet: the latest value of each key whose write failed, kept until a
/// write of that key lands. A store keeps one, retries it on its next write and now and then, and at exit;
/// a failed write is never dropped because a later, unrelated write worked.
class PendingWrites {
public:
    /// Writes one key to the save; true when it reached it.
    using Write = std::function<bool(std::string_view key, int32_t value)>;

    /// A write of `key` failed: keep `value` (an older value of the key kept before is replaced).
    void keep(std::string_view key, int32_t value);
    /// A write of `key` reached the save: what was kept of the key is outdated.
    void landed(std::string_view key);
    /// Tries every kept write again through `write`, in key order; those that land go. Returns how many are
    /// left.
    size_t retry(const Write& write);

    /// How many keys wait for their write.
    [[nodiscard]] size_t size() const { return values_.size(); }
    [[nodiscard]] bool empty() const { return values_.empty(); }
    /// The keys that wait, in key order.
    [[nodiscard]] std::vector<std::string> keys() const;

private:
    std::map<std::string, int32_t, std::less<>> values_;
};

}  // namespace engine
