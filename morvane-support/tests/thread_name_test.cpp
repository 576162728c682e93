#include "morvane/support/thread_name.hpp"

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
    std::thread t([] {
        EXPECT_EQ(morvane::support::set_current_thread_name("morvane-audio-mixer"), "morvane-audio-m");
        char buf[32] = {};
        pthread_getname_np(pthread_self(), buf, sizeof buf);
        EXPECT_STREQ(buf, "morvane-audio-m");
    });
    t.join();
}
