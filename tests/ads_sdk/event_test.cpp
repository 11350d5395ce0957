/*
 * Checks how an event stores handlers tied to guard objects and calls them: order, repeated
 * subscription, expired or empty guards, and changes made while a call is running. Shared pointers
 * serve as the guards, and handlers write into captured local variables. Invocation is
 * synchronous, so the expectations read those variables as soon as invoke returns.
 */
#include "platform/ads_sdk/event.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(Event, EachSubscribeAddsOneHandlerCalledInOrder) {
    adsdk::Event<int> event;
    auto a = std::make_shared<int>(0);
    auto b = std::make_shared<int>(0);
    std::vector<std::string> calls;
    event.subscribe(a, [&](int v) { calls.push_back("a" + std::to_string(v)); });
    event.subscribe(b, [&](int v) { calls.push_back("b" + std::to_string(v)); });
    event.subscribe(a, [&](int v) { calls.push_back("a" + std::to_string(v)); });
    event.invoke(7);
    EXPECT_EQ(calls, (std::vector<std::string>{"a7", "b7", "a7"}));
    EXPECT_TRUE(event.isSubscribed(a));

    event.unsubscribe(a);  // every handler of that guard goes
    calls.clear();
    event.invoke(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"b1"}));
    EXPECT_FALSE(event.isSubscribed(a));
    EXPECT_TRUE(event.isSubscribed(b));
}

TEST(Event, ExpiredOrEmptyGuardIsNeverCalled) {
    adsdk::Event<> event;
    int called = 0;
    auto owner = std::make_shared<int>(0);
    event.subscribe(owner, [&] { ++called; });
    event.subscribe(adsdk::Guard{}, [&] { ++called; });
    owner.reset();
    event.invoke();
    EXPECT_EQ(called, 0);
    EXPECT_EQ(event.handlerCount(), 0u);
}

TEST(Event, ChangesDuringACallApplyFromTheNextCall) {
    adsdk::Event<> event;
    auto a = std::make_shared<int>(0);
    auto b = std::make_shared<int>(0);
    auto c = std::make_shared<int>(0);
    std::vector<char> calls;
    event.subscribe(a, [&] {
        calls.push_back('a');
        event.unsubscribe(b);                               // removed before its turn: skipped now
        event.subscribe(c, [&] { calls.push_back('c'); });  // added during the call: waits
    });
    event.subscribe(b, [&] { calls.push_back('b'); });
    event.invoke();
    EXPECT_EQ(calls, (std::vector<char>{'a'}));
    calls.clear();
    // Without this, the second call would record 'a' as well and subscribe one more handler for c.
    event.unsubscribe(a);
    event.invoke();
    EXPECT_EQ(calls, (std::vector<char>{'c'}));
}

TEST(Event, HandlerDestroyingItsOwnerFinishesSafely) {
    adsdk::Event<> event;
    auto owner = std::make_shared<std::string>("alive");
    std::string seen;
    // raw is copied at subscription because owner is null by the time the string is read.
    // Capturing a second shared pointer would keep the string alive by itself, and the test would
    // prove nothing about invoke.
    event.subscribe(owner, [&, raw = owner.get()] {
        owner.reset();  // the guard is held for the length of the call
        seen = *raw;
    });
    event.invoke();
    EXPECT_EQ(seen, "alive");
}

}  // namespace
