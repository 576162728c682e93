// The device callback and the playback handle: what fill plays and counts,
// that it never allocates, and the handle's effect on the shared state; then
// the mixer thread and the callback together, where stale blocks must never
// be heard and a scrub plays exactly its burst.

#include "audio_test_support.hpp"
#include "morvane/playback/mixer.hpp"
#include "morvane/playback/playback.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <optional>
#include <thread>

// Every allocation function is replaced, so that the sanitizers see malloc
// and free pairs throughout.
namespace {
// Allocations made on a thread while it counts them.
thread_local bool counting_allocations = false;
std::atomic<int> allocations{0};

void* allocate(std::size_t size, std::size_t alignment = 0) noexcept {
    if (counting_allocations) allocations.fetch_add(1);
    if (size == 0) size = 1;
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
void* allocate_or_throw(std::size_t size, std::size_t alignment = 0) {
    if (void* p = allocate(size, alignment)) return p;
    throw std::bad_alloc();
}
void release(void* p) noexcept {
    if (counting_allocations && p != nullptr) allocations.fetch_add(1);
    std::free(p);
}
}  // namespace

void* operator new(std::size_t n) { return allocate_or_throw(n); }
void* operator new[](std::size_t n) { return allocate_or_throw(n); }
void* operator new(std::size_t n, std::align_val_t a) { return allocate_or_throw(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocate_or_throw(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(n, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }

namespace morvane::playback {
namespace {

using namespace std::chrono_literals;
using test::channel;
using test::kRate;
using test::rms;
using test::snapshot;
using test::span;

// A block whose frame i holds (base + i, -(base + i)).
void push_block(BlockQueue& queue, std::uint64_t epoch, float base) {
    ASSERT_FALSE(queue.full());
    AudioBlock& block = queue.next_slot();
    for (std::size_t i = 0; i < kBlockFrames; ++i) {
        block.samples[2 * i] = base + static_cast<float>(i);
        block.samples[2 * i + 1] = -(base + static_cast<float>(i));
    }
    block.epoch = epoch;
    queue.push();
}

struct SinkRig {
    std::shared_ptr<PlaybackShared> shared = std::make_shared<PlaybackShared>();
    std::shared_ptr<BlockQueue> blocks = std::make_shared<BlockQueue>();
    CallbackSink sink;

    explicit SinkRig(std::uint16_t channels = 2) : sink(blocks, shared, channels) {}

    void play(std::uint64_t epoch) {
        shared->epoch = epoch;
        shared->playing = true;
        shared->scrubbing = false;
    }
    std::vector<float> fill(std::size_t floats) {
        std::vector<float> out(floats, 9.0F);
        counting_allocations = true;
        sink.fill(out);
        counting_allocations = false;
        return out;
    }
};

TEST(CallbackSink, PlaysBlocksOfTheCurrentEpochAcrossBlockEdges) {
    SinkRig rig;
    rig.play(3);
    push_block(*rig.blocks, 2, 5000.0F);  // stale
    push_block(*rig.blocks, 3, 0.0F);
    push_block(*rig.blocks, 3, 1024.0F);
    allocations = 0;
    const auto a = rig.fill(2 * 1000);
    const auto b = rig.fill(2 * 1000);
    for (std::size_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(a[2 * i], static_cast<float>(i));
        ASSERT_EQ(a[2 * i + 1], -static_cast<float>(i));
        ASSERT_EQ(b[2 * i], static_cast<float>(1000 + i));
    }
    EXPECT_EQ(rig.shared->frames_played, 2000U);
    EXPECT_EQ(rig.shared->underruns, 0U);
    // 48 frames remain; the rest of the buffer starves.
    const auto c = rig.fill(2 * 100);
    EXPECT_EQ(c[2 * 47], 2047.0F);
    EXPECT_EQ(c[2 * 48], 0.0F);
    EXPECT_EQ(rig.shared->frames_played, 2048U);
    EXPECT_EQ(rig.shared->underruns, 1U);
    EXPECT_EQ(allocations, 0) << "the callback allocated";
}

TEST(CallbackSink, ChannelLayouts) {
    struct Case {
        std::uint16_t channels;
        std::vector<float> first_frames;  // the first two frames as written
    };
    const Case cases[] = {
        {1, {0.0F, 0.0F}},  // (left + right) / 2 of (i, -i)
        {2, {0.0F, -0.0F, 1.0F, -1.0F}},
        {4, {0.0F, -0.0F, 0.0F, 0.0F, 1.0F, -1.0F, 0.0F, 0.0F}},
        {0, {0.0F, 0.0F}},  // taken as one channel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        SinkRig rig(c.channels);
        rig.play(1);
        push_block(*rig.blocks, 1, 0.0F);
        const auto out = rig.fill(c.first_frames.size() * 8);
        for (std::size_t i = 0; i < c.first_frames.size(); ++i) EXPECT_EQ(out[i], c.first_frames[i]) << i;
        const std::size_t per_frame = std::max<std::size_t>(c.channels, 1);
        EXPECT_EQ(rig.shared->frames_played, out.size() / per_frame);
    }
    // Unequal sides show the mean.
    SinkRig mono(1);
    mono.play(1);
    AudioBlock& block = mono.blocks->next_slot();
    block.samples.fill(0.0F);
    block.samples[0] = 0.25F;
    block.samples[1] = 0.75F;
    block.epoch = 1;
    mono.blocks->push();
    EXPECT_EQ(mono.fill(4)[0], 0.5F);
}

TEST(CallbackSink, IdleOrTinyBuffersPlaySilenceAndCountNothing) {
    SinkRig rig;
    rig.play(1);
    push_block(*rig.blocks, 1, 1.0F);
    push_block(*rig.blocks, 1, 5000.0F);
    rig.fill(2 * 10);
    // Idle: silence, and the block being played is let go.
    rig.shared->playing = false;
    for (float v : rig.fill(2 * 10)) ASSERT_EQ(v, 0.0F);
    rig.shared->playing = true;
    EXPECT_EQ(rig.fill(2)[0], 5000.0F) << "the discarded block went on playing";
    // Less than one frame.
    const std::uint64_t played = rig.shared->frames_played;
    const auto tiny = rig.fill(1);
    EXPECT_EQ(tiny[0], 0.0F);
    EXPECT_EQ(rig.shared->frames_played, played);
    EXPECT_EQ(rig.shared->underruns, 0U);
}

TEST(CallbackSink, ScrubbingPlaysButNeverCounts) {
    SinkRig rig;
    rig.shared->epoch = 4;
    rig.shared->scrubbing = true;
    push_block(*rig.blocks, 4, 1.0F);
    EXPECT_EQ(rig.fill(2 * 4)[2], 2.0F);
    for (int i = 0; i < 3; ++i) rig.fill(2 * 1024);  // runs dry
    EXPECT_EQ(rig.shared->frames_played, 0U);
    EXPECT_EQ(rig.shared->underruns, 0U);
}

TEST(CallbackSink, ReleasingTheSinkTellsTheMixer) {
    auto blocks = std::make_shared<BlockQueue>();
    {
        CallbackSink sink(blocks, std::make_shared<PlaybackShared>(), 2);
        CallbackSink moved(std::move(sink));
        EXPECT_FALSE(blocks->consumer_gone());
    }
    EXPECT_TRUE(blocks->consumer_gone());
}

TEST(AudioHandle, PlayPauseAndScrubDriveTheSharedStateAndTheMixer) {
    auto shared = std::make_shared<PlaybackShared>();
    auto [tx, rx] = support::unbounded<AudioMsg>();
    AudioHandle handle(tx, shared, 44100);
    EXPECT_TRUE(handle.has_sender());
    EXPECT_EQ(handle.sample_rate(), 44100U);
    shared->frames_played = 99;

    handle.play(120);
    EXPECT_EQ(shared->epoch, 1U);
    EXPECT_EQ(shared->start_tick, 120);
    EXPECT_EQ(shared->frames_played, 0U);
    EXPECT_TRUE(shared->playing);
    auto play = rx.try_recv();
    ASSERT_TRUE(play);
    ASSERT_TRUE(std::holds_alternative<AudioMsg::Play>(play->value));
    EXPECT_EQ(std::get<AudioMsg::Play>(play->value).tick, 120);
    EXPECT_EQ(std::get<AudioMsg::Play>(play->value).epoch, 1U);

    shared->frames_played = 500;
    handle.scrub(30);
    EXPECT_EQ(shared->epoch, 2U);
    EXPECT_FALSE(shared->playing);
    EXPECT_TRUE(shared->scrubbing);
    EXPECT_EQ(shared->start_tick, 120);
    EXPECT_EQ(shared->frames_played, 500U);
    auto scrub = rx.try_recv();
    ASSERT_TRUE(scrub && std::holds_alternative<AudioMsg::Scrub>(scrub->value));
    EXPECT_EQ(std::get<AudioMsg::Scrub>(scrub->value).epoch, 2U);

    handle.pause();
    EXPECT_EQ(shared->epoch, 2U);
    EXPECT_FALSE(shared->scrubbing);
    auto pause = rx.try_recv();
    ASSERT_TRUE(pause && std::holds_alternative<AudioMsg::Pause>(pause->value));

    handle.publish_snapshot(snapshot({span("tone440.wav", 0, 30)}));
    auto snap = rx.try_recv();
    ASSERT_TRUE(snap && std::holds_alternative<AudioMsg::Snapshot>(snap->value));
    EXPECT_EQ(std::get<AudioMsg::Snapshot>(snap->value).snapshot.spans.size(), 1U);

    // A mixer that is gone: the state still moves, the message is dropped.
    { auto gone = std::move(rx); }
    handle.play(7);
    EXPECT_EQ(shared->start_tick, 7);
    EXPECT_TRUE(shared->playing);
}

TEST(AudioHandle, InertHandleSetsFlagsButNeverScrubs) {
    AudioHandle handle;
    EXPECT_FALSE(handle.has_sender());
    EXPECT_EQ(handle.sample_rate(), 0U);
    handle.play(40);
    EXPECT_TRUE(handle.shared().playing);
    EXPECT_EQ(handle.shared().start_tick, 40);
    EXPECT_EQ(handle.shared().epoch, 1U);
    handle.scrub(10);
    EXPECT_EQ(handle.shared().epoch, 1U);
    EXPECT_TRUE(handle.shared().playing);
    EXPECT_FALSE(handle.shared().scrubbing);
    handle.pause();
    EXPECT_FALSE(handle.shared().playing);
    handle.publish_snapshot(snapshot({}));
    // Copies share the state.
    AudioHandle copy = handle;
    copy.play(3);
    EXPECT_EQ(handle.shared().start_tick, 3);
}

// The mixer thread and a callback pulled by the test in device-sized buffers.
struct ThreadRig {
    std::shared_ptr<PlaybackShared> shared = std::make_shared<PlaybackShared>();
    std::shared_ptr<BlockQueue> blocks = std::make_shared<BlockQueue>();
    std::optional<AudioHandle> handle;
    std::optional<CallbackSink> sink;
    std::thread mixer;

    ThreadRig() {
        auto [tx, rx] = support::unbounded<AudioMsg>();
        handle.emplace(std::move(tx), shared, kRate);
        sink.emplace(blocks, shared, 2);
        mixer = std::thread(mixer_loop, std::move(rx), blocks, shared, kRate, kDefaultRenderCacheBytes);
    }
    ~ThreadRig() {
        handle.reset();  // the last sender: the mixer ends
        mixer.join();
    }

    bool wait_for_blocks(std::size_t n) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (blocks->size() < n) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    std::vector<float> pull(std::size_t frames) {
        std::vector<float> out(2 * frames);
        sink->fill(out);
        return out;
    }
};

TEST(PlaybackThreads, BlocksOfAnEarlierPlayAreNeverHeard) {
    ThreadRig rig;
    // +0.5 for the first two seconds, -0.5 after.
    rig.handle->publish_snapshot(snapshot({span("dc_half.wav", 0, 60), span("dc_minus_half.wav", 60, 120)}));
    rig.handle->play(0);
    ASSERT_TRUE(rig.wait_for_blocks(kBlockQueueCapacity));
    EXPECT_EQ(rig.pull(256)[0], 0.5F);
    rig.handle->play(60);
    std::size_t heard = 0;
    for (int call = 0; call < 40; ++call) {
        rig.wait_for_blocks(1);
        for (float v : rig.pull(512)) {
            ASSERT_NE(v, 0.5F) << "a block queued before the second play was heard";
            if (v == -0.5F) ++heard;
        }
    }
    EXPECT_GT(heard, 10000U);
}

TEST(PlaybackThreads, AScrubPlaysExactlyItsBurstAndCountsNoPlayedFrames) {
    ThreadRig rig;
    rig.handle->publish_snapshot(snapshot({span("tone440.wav", 0, 120)}));
    rig.handle->scrub(30);
    ASSERT_TRUE(rig.wait_for_blocks(kScrubBlocks));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(rig.blocks->size(), static_cast<std::size_t>(kScrubBlocks));
    const auto burst = rig.pull(kScrubBlocks * kBlockFrames);
    EXPECT_NEAR(rms(channel(burst, 0, 0, kScrubBlocks * kBlockFrames)), 0.5 / std::sqrt(2.0), 0.01);
    for (float v : rig.pull(2048)) ASSERT_EQ(v, 0.0F);
    EXPECT_EQ(rig.shared->frames_played, 0U);
    EXPECT_EQ(rig.shared->underruns, 0U);

    // Playing afterwards counts what the device takes.
    rig.handle->play(0);
    ASSERT_TRUE(rig.wait_for_blocks(2));
    rig.pull(1500);
    EXPECT_EQ(rig.shared->frames_played, 1500U);
}

TEST(PlaybackThreads, TheMixerEndsWhenTheDeviceGoes) {
    auto shared = std::make_shared<PlaybackShared>();
    auto blocks = std::make_shared<BlockQueue>();
    auto [tx, rx] = support::unbounded<AudioMsg>();
    AudioHandle handle(std::move(tx), shared, kRate);
    std::optional<CallbackSink> sink(std::in_place, blocks, shared, 2);
    std::thread mixer(mixer_loop, std::move(rx), blocks, shared, kRate, kDefaultRenderCacheBytes);
    handle.play(0);
    sink.reset();
    // Ends with the handle still alive; join would hang otherwise.
    mixer.join();
    SUCCEED();
}

}  // namespace
}  // namespace morvane::playback
