/*
 * Checks that thread names are cut to 15 bytes without splitting a UTF-8 character, that the
 * system reports the cut name, and, on Linux, that a lowered priority reaches only the calling
 * thread and its children.
 */
#include "morvane/support/thread_name.hpp"

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>

#include <gtest/gtest.h>
#include <pthread.h>

#include <thread>

using morvane::support::os_thread_name;

TEST(ThreadName, LongNamesAreCutToFifteenBytesOnCharacterBoundaries) {
    EXPECT_EQ(os_thread_name("morvane-preview"), "morvane-preview");
    EXPECT_EQ(os_thread_name("morvane-audio-mixer"), "morvane-audio-m");
    EXPECT_EQ(os_thread_name("frame-cache-writer"), "frame-cache-wri");
    // "é" takes two bytes and would straddle the limit at bytes 15-16.
    EXPECT_EQ(os_thread_name("abcdefghijklmn\xC3\xA9z"), "abcdefghijklmn");
}

TEST(ThreadName, NamesTheCallingThread) {
    // A separate thread takes the name, so the test runner's own thread keeps its name.
    std::thread t([] {
        EXPECT_EQ(morvane::support::set_current_thread_name("morvane-audio-mixer"), "morvane-audio-m");
        char buf[32] = {};
        pthread_getname_np(pthread_self(), buf, sizeof buf);
        EXPECT_STREQ(buf, "morvane-audio-m");
    });
    t.join();
}

#if defined(__linux__)
// Only the thread that asks runs lower, and threads it starts inherit it.
TEST(ThreadPriority, LowersTheCallingThreadOnly) {
    // On Linux, PRIO_PROCESS with a thread id reads that single thread's nice value, so threads of
    // one process can be compared.
    const auto nice_of_this_thread = [] { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); };
    const int before = nice_of_this_thread();
    int background = 0;
    int started_by_it = 0;
    std::thread t([&] {
        ASSERT_TRUE(morvane::support::lower_current_thread_priority());
        background = nice_of_this_thread();
        std::thread child([&] { started_by_it = nice_of_this_thread(); });
        child.join();
    });
    t.join();
    // Nice values stop at 19, so a run started close to that limit gets less than the full step.
    EXPECT_EQ(background, std::min(before + morvane::support::kBackgroundNiceStep, 19));
    EXPECT_EQ(started_by_it, background);
    EXPECT_EQ(nice_of_this_thread(), before);
}
#endif
