/*
 * Gives the ad formats their shared lifetime, tracing and event queueing. A load goes through
 * startLoad, which picks the outcome, and deliverLater, which puts it in the network's queue; at
 * delivery the event is traced and then its handlers run. Tracing and queueing look the network up
 * through a weak link and do nothing once it is gone.
 */
#include "platform/ads_sdk/ad_object.h"

#include <string>
#include <utility>

#include "platform/ads_sdk/ad_network.h"

namespace adsdk {

AdObject::AdObject(AdNetwork& network, Format format, std::string unit)
    : network_(network.link_), format_(format), unit_(std::move(unit)), id_(network.nextId_++) {}

void AdObject::destroy() {
    traceCall("destroy");
    // A repeated destroy still leaves a call line in the trace but does not run onDestroyed()
    // again.
    if (destroyed_) return;
    destroyed_ = true;
    onDestroyed();
}

AdNetwork* AdObject::network() const {
    const auto link = network_.lock();
    // The link holds only the network's address: locking it shows that the network exists but does
    // not keep it alive.
    return link ? *link : nullptr;
}

void AdObject::traceCall(std::string_view call) const {
    trace("call", call);
}

void AdObject::traceEvent(std::string_view event) const {
    trace("event", event);
}

void AdObject::trace(std::string_view key, std::string_view value) const {
    AdNetwork* net = network();
    if (net == nullptr || !net->trace_.active()) return;
    nlohmann::json fields{{key, value}, {"format", traceName(format_)}, {"id", id_}, {"unit", unit_}};
    describe(fields);
    net->trace_.emit("ad", fields);
}

void AdObject::startLoad(std::function<void()> filled, std::function<void(const AdError&)> unfilled) {
    AdNetwork* net = network();
    if (net == nullptr) return;
    traceCall("load");
    if (destroyed()) return;
    const bool fill = net->fill();
    if (fill)
        deliverLater(net->loadLatency(), "loaded", std::move(filled));
    else
        deliverLater(net->loadLatency(), "failed",
                     [unfilled = std::move(unfilled)] { unfilled(AdError{"No fill"}); });
}

void AdObject::deliverLater(double delay, std::string_view event, std::function<void()> handlers) {
    AdNetwork* net = network();
    if (net == nullptr) return;
    std::string label = std::string(traceName(format_)) + " " + std::string(event);
    // The queue holds the ad, so an ad the game let go of still finishes what it started.
    net->enqueue(delay, std::move(label),
                 [self = shared_from_this(), event = std::string(event), handlers = std::move(handlers)] {
                     // destroy() takes nothing out of the queue, so an entry queued earlier still
                     // comes due and ends here, untraced.
                     if (self->destroyed_) return;
                     self->traceEvent(event);
                     handlers();
                 });
}

void AdObject::describe(nlohmann::json&) const {}

}  // namespace adsdk
