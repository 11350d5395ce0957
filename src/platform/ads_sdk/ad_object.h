#pragma once
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/ads_sdk/ad_types.h"

namespace adsdk {

class AdNetwork;

/// What every ad object shares: its number in this run, unit id and format, its link to the network, and
/// being destroyed. Ads come only from AdNetwork; the game owns them through std::shared_ptr.
class AdObject : public std::enable_shared_from_this<AdObject> {
public:
    /// Proof that the network makes the ad; only AdNetwork can build one.
    class Key {
        friend class AdNetwork;
        Key() = default;
    };

    virtual ~AdObject() = default;
    AdObject(const AdObject&) = delete;
    AdObject& operator=(const AdObject&) = delete;

    /// The ad's number in this run (1, 2, 3 … in order of creation), the trace's `id`.
    [[nodiscard]] int id() const { return id_; }
    /// The ad unit id it was created for.
    [[nodiscard]] const std::string& unit() const { return unit_; }
    /// Banner, interstitial, rewarded or app-open.
    [[nodiscard]] Format format() const { return format_; }
    /// Whether destroy() was called.
    [[nodiscard]] bool destroyed() const { return destroyed_; }
    /// Releases the ad: nothing more is delivered for it, and it leaves the screen.
    void destroy();

protected:
    AdObject(AdNetwork& network, Format format, std::string unit);

    /// The network, or nullptr once it is gone (then the ad's calls do nothing).
    [[nodiscard]] AdNetwork* network() const;
    /// Writes an `ad` trace line for a call the game made.
    void traceCall(std::string_view call) const;
    /// Queues the event `event` for a pump `delay` real seconds from now: it is traced, then `handlers` runs.
    /// It is dropped if the ad is destroyed first.
    void deliverLater(double delay, std::string_view event, std::function<void()> handlers);
    /// The start every load shares: traces the call and, unless the ad is gone, delivers `filled`, or
    /// `unfilled` with a "No fill" error, after the network's load latency. The fill at the time of the
    /// request decides, so a later "fill off" does not touch loads under way.
    void startLoad(std::function<void()> filled, std::function<void(const AdError&)> unfilled);
    /// Adds the format's own trace fields (banners: size and position).
    virtual void describe(nlohmann::json& fields) const;
    /// Releases what the format holds once destroyed (handlers, its place on screen).
    virtual void onDestroyed() {}

private:
    friend class AdNetwork;  // traces "create" for the ads it makes

    void traceEvent(std::string_view event) const;
    void trace(std::string_view key, std::string_view value) const;

    // Weak, so an ad that outlives its network turns into a no-op instead of dangling.
    std::weak_ptr<AdNetwork* const> network_;
    Format format_;
    std::string unit_;
    int id_;
    bool destroyed_ = false;
};

}  // namespace adsdk
