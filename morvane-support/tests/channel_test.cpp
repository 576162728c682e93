/*
 * Exercises the channel's promises about delivery, waiting and disconnection, for unbounded,
 * bounded and reply channels. Moving an endpoint into a local of an inner block destroys it there,
 * which is how the tests make one side leave. The threaded tests sleep briefly so that the other
 * side is probably blocked before the event that should wake it. Messages queued before a
 * disconnect must still arrive, and a failed send must hand its message back.
 */
#include "morvane/support/channel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using morvane::support::RecvError;
using morvane::support::TryRecvError;
using morvane::support::TrySendErrorKind;

TEST(Channel, ReceiverDrainsQueuedMessagesBeforeSeeingDisconnect) {
    auto [tx, rx] = morvane::support::unbounded<int>();
    ASSERT_TRUE(tx.send(1));
    ASSERT_TRUE(tx.send(2));
    { auto dropped = std::move(tx); }
    EXPECT_EQ(rx.recv(), 1);
    EXPECT_EQ(rx.try_recv().value(), 2);
    EXPECT_EQ(rx.recv(), std::nullopt);
    // All three receive calls must agree on the disconnect, each in its own form: an empty
    // optional or an error.
    EXPECT_EQ(rx.try_recv().error(), TryRecvError::Disconnected);
    EXPECT_EQ(rx.recv_timeout(10ms).error(), RecvError::Disconnected);
}

TEST(Channel, DisconnectOnlyWhenEverySenderIsGone) {
    auto [tx, rx] = morvane::support::unbounded<int>();
    auto second = tx;
    { auto dropped = std::move(tx); }
    // The copy still counts as a sender, so an empty queue reads as Empty or Timeout and not as
    // Disconnected.
    EXPECT_EQ(rx.try_recv().error(), TryRecvError::Empty);
    EXPECT_EQ(rx.recv_timeout(5ms).error(), RecvError::Timeout);
    ASSERT_TRUE(second.send(7));
    EXPECT_EQ(rx.recv(), 7);
}

TEST(Channel, BlockedReceiverWakesWhenLastSenderLeaves) {
    auto [tx, rx] = morvane::support::unbounded<int>();
    // The thread takes over the only sender; without the move, tx would keep the channel open and
    // recv would never return.
    std::thread t([sender = std::move(tx)]() mutable {
        std::this_thread::sleep_for(20ms);
        auto gone = std::move(sender);
    });
    EXPECT_EQ(rx.recv(), std::nullopt);
    t.join();
}

// The owner's close ends the channel although copies of its sender live on
// (held by a timer, a queued call): what was queued is still received, in
// order, and later sends fail through every copy.
TEST(Channel, CloseEndsTheChannelWhileCopiesOfTheSenderLive) {
    auto [tx, rx] = morvane::support::unbounded<std::string>();
    auto kept = tx;
    ASSERT_TRUE(kept.send("before"));
    ASSERT_TRUE(tx.send("last"));
    tx.close();
    EXPECT_TRUE(kept.is_disconnected());
    auto late = kept.send("late");
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error(), "late");
    auto tried = kept.try_send("tried");
    ASSERT_FALSE(tried);
    EXPECT_EQ(tried.error().kind, TrySendErrorKind::Disconnected);
    EXPECT_EQ(rx.recv(), "before");
    EXPECT_EQ(rx.recv(), "last");
    EXPECT_EQ(rx.recv(), std::nullopt);
    EXPECT_EQ(rx.try_recv().error(), TryRecvError::Disconnected);
    // The long timeout is never meant to run out: a closed channel should answer at once.
    EXPECT_EQ(rx.recv_timeout(5s).error(), RecvError::Disconnected);
}

// A receiver waiting on an empty channel and a sender waiting for room on a
// full one both return at the close.
TEST(Channel, CloseWakesABlockedReceiverAndABlockedSender) {
    auto [tx, rx] = morvane::support::unbounded<int>();
    auto kept = tx;
    std::thread receiving([&rx] { EXPECT_EQ(rx.recv(), std::nullopt); });
    std::this_thread::sleep_for(20ms);
    tx.close();
    receiving.join();

    // One message fills the channel, so the second send has to wait for room.
    auto [full_tx, full_rx] = morvane::support::bounded<int>(1);
    ASSERT_TRUE(full_tx.send(1));
    auto waiting = full_tx;
    std::thread sending([&waiting] {
        auto sent = waiting.send(2);
        ASSERT_FALSE(sent);
        // The waiting message comes back to its sender and never enters the queue, so the receiver
        // sees 1 and then the end.
        EXPECT_EQ(sent.error(), 2);
    });
    std::this_thread::sleep_for(20ms);
    full_tx.close();
    sending.join();
    EXPECT_EQ(full_rx.recv(), 1);
    EXPECT_EQ(full_rx.recv(), std::nullopt);
}

// Both kinds of send give the message back, so a caller can still use what was not delivered.
TEST(Channel, SendFailsAndReturnsMessageOnceReceiverIsGone) {
    auto [tx, rx] = morvane::support::unbounded<std::string>();
    { auto gone = std::move(rx); }
    auto sent = tx.send("hello");
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error(), "hello");
    EXPECT_TRUE(tx.is_disconnected());
    auto tried = tx.try_send("again");
    ASSERT_FALSE(tried);
    EXPECT_EQ(tried.error().kind, TrySendErrorKind::Disconnected);
    EXPECT_EQ(tried.error().message, "again");
}

TEST(Channel, TimedReceiveWaitsAboutItsTimeout) {
    auto [tx, rx] = morvane::support::unbounded<int>();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(rx.recv_timeout(30ms).error(), RecvError::Timeout);
    // Only the lower bound is checked, because a busy machine may wake the thread late.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
    std::thread t([&] {
        std::this_thread::sleep_for(10ms);
        (void)tx.send(5);
    });
    // The value comes after about 10 ms; the generous limit just keeps a slow run from failing.
    EXPECT_EQ(rx.recv_timeout(5s).value(), 5);
    t.join();
}

TEST(Channel, BoundedTrySendReportsFullAndSendWaitsForRoom) {
    auto [tx, rx] = morvane::support::bounded<int>(2);
    ASSERT_TRUE(tx.try_send(1));
    ASSERT_TRUE(tx.try_send(2));
    auto full = tx.try_send(3);
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error().kind, TrySendErrorKind::Full);
    // The refused 3 is returned and not queued, so the receives below see 1, 2 and 4.
    EXPECT_EQ(full.error().message, 3);

    std::atomic<bool> sent{false};
    std::thread t([&] {
        (void)tx.send(4);
        sent = true;
    });
    std::this_thread::sleep_for(20ms);
    // The queue still holds 1 and 2, so send(4) must not have returned yet. Taking 1 frees the
    // slot it waits for.
    EXPECT_FALSE(sent.load());
    EXPECT_EQ(rx.recv(), 1);
    t.join();
    EXPECT_TRUE(sent.load());
    EXPECT_EQ(rx.recv(), 2);
    EXPECT_EQ(rx.recv(), 4);
}

// Losing the receiver must wake the sender with a failure, or the join below would hang.
TEST(Channel, BlockedBoundedSenderFailsWhenReceiverLeaves) {
    auto [tx, rx] = morvane::support::bounded<int>(1);
    ASSERT_TRUE(tx.send(1));
    std::thread t([&tx] { EXPECT_FALSE(tx.send(2)); });
    std::this_thread::sleep_for(20ms);
    { auto gone = std::move(rx); }
    t.join();
}

TEST(Channel, ReplyChannelCarriesOneAnswerAcrossThreads) {
    auto [tx, rx] = morvane::support::reply<std::string>();
    std::thread t([sender = std::move(tx)]() mutable { (void)sender.send("done"); });
    EXPECT_EQ(rx.recv(), "done");
    t.join();
    // The sender ended with its thread, so after the one answer the channel reports its end.
    EXPECT_EQ(rx.recv(), std::nullopt);
}

TEST(Channel, ManyProducersDeliverEveryMessageOnce) {
    auto [tx, rx] = morvane::support::unbounded<int>();
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
        // Each producer owns a copy of the sender. With the original dropped after the loop, the
        // channel ends when the last producer finishes, which stops the receive loop.
        producers.emplace_back([p, sender = tx]() mutable {
            // The ranges do not overlap: producer 2 sends 2000 to 2999. A failed insert therefore
            // means a duplicate, and a final count of 4000 means nothing was lost.
            for (int i = 0; i < 1000; ++i) (void)sender.send(p * 1000 + i);
        });
    }
    { auto gone = std::move(tx); }
    std::set<int> seen;
    while (auto v = rx.recv()) EXPECT_TRUE(seen.insert(*v).second);
    for (auto& t : producers) t.join();
    EXPECT_EQ(seen.size(), 4000u);
}
