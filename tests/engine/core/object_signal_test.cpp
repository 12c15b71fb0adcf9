/*
 * Checks object lookup by id and the lifetime rules of signal connections. Objects are found
 * through ObjectDB while they live, and a connection made with a receiver ends when that receiver
 * is destroyed. The later tests change the connection list, or destroy the signal itself, from
 * inside a running emit; the recorded calls show which handlers ran and in what order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"

using namespace qrv;

namespace {

struct Receiver : Object {
    std::vector<int>* seen = nullptr;
};

// A second Object type, needed to show that get_as returns null for a live object of another type.
struct Other : Object {};

}  // namespace

TEST(ObjectDB, IdsFindTheLiveObjectAndNeverComeBack) {
    std::vector<ObjectId> dead;
    ObjectId last{};
    for (int i = 0; i < 100; ++i) {
        auto r = std::make_unique<Receiver>();
        ObjectId id = r->get_instance_id();
        ASSERT_TRUE(id.is_valid());
        EXPECT_GT(id, last) << "ids must only grow, so a freed id is never handed out again";
        last = id;
        EXPECT_EQ(ObjectDB::get(id), r.get());
        EXPECT_EQ(ObjectDB::get_as<Receiver>(id), r.get());
        EXPECT_EQ(ObjectDB::get_as<Other>(id), nullptr) << "wrong type reads as nothing";
        dead.push_back(id);
    }
    // The unique_ptr in the loop above freed its object at the end of each pass, so all 100 ids
    // are stale by now.
    for (ObjectId id : dead)
        EXPECT_EQ(ObjectDB::get(id), nullptr);
    EXPECT_EQ(ObjectDB::get(ObjectId{}), nullptr);
}

TEST(Signal, ConnectionEndsWithItsReceiver) {
    Signal<int> changed;
    std::vector<int> seen;
    auto keep = std::make_unique<Receiver>();
    auto gone = std::make_unique<Receiver>();
    changed.connect(keep.get(), [&](int v) { seen.push_back(v); });
    // The negated value tells the two handlers apart in the shared vector and also shows their
    // order.
    changed.connect(gone.get(), [&](int v) { seen.push_back(-v); });
    changed.emit(1);
    EXPECT_EQ(seen, (std::vector<int>{1, -1}));
    EXPECT_EQ(changed.connection_count(), 2u);

    gone.reset();
    // The count falls as soon as the receiver dies, without an emit in between to clean up.
    EXPECT_EQ(changed.connection_count(), 1u);
    changed.emit(2);
    EXPECT_EQ(seen, (std::vector<int>{1, -1, 2}));
    EXPECT_FALSE(changed.connect(nullptr, [](int) {}).is_valid()) << "no receiver, no connection";
}

TEST(Signal, HandlersMayChangeConnectionsDuringEmit) {
    Signal<> s;
    std::vector<std::string> calls;
    // Declared ahead of the handlers because the lambdas capture them by reference and read them
    // only when emit runs, after both have been assigned.
    Connection second{}, third{};
    auto victim = std::make_unique<Receiver>();
    Receiver* victim_raw = victim.get();
    s.connect([&] {
        calls.push_back("first");
        s.disconnect(second);                         // not called any more in this emit
        s.connect([&] { calls.push_back("late"); });  // first called by the next emit
        victim.reset();  // frees the receiver of the fourth handler before it is reached
    });
    second = s.connect([&] { calls.push_back("second"); });
    third = s.connect([&] {
        calls.push_back("third");
        s.disconnect(third);  // itself
    });
    s.connect(victim_raw, [&] { calls.push_back("victim"); });
    s.connect([&] { calls.push_back("one shot"); }, CONNECT_ONE_SHOT);

    s.emit();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third", "one shot"}));
    calls.clear();
    // The first handler runs again: disconnecting the ended connection and resetting the empty
    // pointer change nothing, but it connects another "late" handler. That one waits for a third
    // emit, so "late" appears once here.
    s.emit();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "late"}));
    EXPECT_FALSE(s.is_connected(second));
}

TEST(Signal, EmitSurvivesTheHandlerFreeingTheSignalsOwner) {
    struct Owner : Object {
        Signal<int> fired;
    };
    auto owner = std::make_unique<Owner>();
    int calls = 0;
    owner->fired.connect([&](int) {
        ++calls;
        // This destroys the signal while its emit is still on the stack, so emit must not touch
        // the signal's members once the handler returns.
        owner.reset();
    });
    owner->fired.connect([&](int) { ++calls; });
    owner->fired.emit(7);
    EXPECT_EQ(calls, 1) << "handlers after the owner's death are not called";
    EXPECT_EQ(owner, nullptr);
}
