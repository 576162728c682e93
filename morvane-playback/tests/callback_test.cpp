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

    explicit SinkRig(std::uint16_t channels = 2) : sink(blocks, shared, channels, kRate) {}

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
        CallbackSink sink(blocks, std::make_shared<PlaybackShared>(), 2, kRate);
        CallbackSink moved(std::move(sink));
        EXPECT_FALSE(blocks->consumer_gone());
    }
    EXPECT_TRUE(blocks->consumer_gone());
}

// Pushes blocks of `epoch` until `frames` are waiting.
void push_frames(BlockQueue& queue, std::uint64_t epoch, std::size_t frames) {
    for (std::size_t pushed = 0; pushed < frames; pushed += kBlockFrames) {
        ASSERT_TRUE(queue.has_room());
        AudioBlock& block = queue.next_slot();
        block.samples.fill(0.25F);
        block.epoch = epoch;
        queue.push();
    }
}

constexpr std::int64_t kMs = 1'000'000;

TEST(CallbackSink, APlaybackReachesTheDeviceOnlyWithAWholeBufferOfItsSound) {
    SinkRig rig;
    rig.play(2);
    push_block(*rig.blocks, 1, 7.0F);  // of an earlier playback
    push_frames(*rig.blocks, 2, 2048);
    std::vector<float> out(2 * 4096, 9.0F);
    rig.sink.fill(out, 100 * kMs);
    for (float v : out) ASSERT_EQ(v, 0.0F);
    EXPECT_EQ(rig.shared->frames_played, 0U);
    EXPECT_EQ(rig.shared->underruns, 0U) << "waiting for the sound counted as starving";
    EXPECT_FALSE(heard_frames(*rig.shared, kRate, 100 * kMs)) << "the clock ran before the sound";
    EXPECT_EQ(rig.blocks->size(), 2U) << "the earlier playback's block was kept";

    push_frames(*rig.blocks, 2, 2048);
    rig.sink.fill(out, 185 * kMs);
    EXPECT_EQ(out[0], 0.25F);
    EXPECT_EQ(out.back(), 0.25F);
    EXPECT_EQ(rig.shared->underruns, 0U);
    // The buffer just taken plays from now on: nothing heard yet, then the
    // sample rate, never past what the device took.
    const struct {
        std::int64_t at_ns;
        double frames;
    } readings[] = {{185 * kMs, 0.0}, {195 * kMs, 480.0}, {235 * kMs, 2400.0}, {400 * kMs, 4096.0}};
    for (const auto& r : readings) {
        const auto heard = heard_frames(*rig.shared, kRate, r.at_ns);
        ASSERT_TRUE(heard);
        EXPECT_NEAR(*heard, r.frames, 1e-6) << r.at_ns;
    }
    // Foreseen from a moment between buffers: on at the clock's pace, past
    // the frames taken so far (the picture is asked for ahead of its sound).
    EXPECT_NEAR(*heard_frames(*rig.shared, kRate, 300 * kMs, 235 * kMs), 2400.0 + 3120.0, 1e-6);
    EXPECT_NEAR(*heard_frames(*rig.shared, kRate, 200 * kMs, 235 * kMs), 720.0, 1e-6);
    // Paused, then another playback: the clock waits again.
    rig.shared->playing = false;
    EXPECT_FALSE(heard_frames(*rig.shared, kRate, 200 * kMs));
    rig.play(3);
    EXPECT_FALSE(heard_frames(*rig.shared, kRate, 200 * kMs));
}

// A paced device, as SDL's disk and dummy drivers are: each buffer taken
// sounds from its callback on at `device_rate` frames a second, and the next
// callback comes when it has played, woken up to 3 ms late in a fixed
// pattern (a late wake-up delays everything after it). Between callbacks,
// whatever the buffer's size, the clock must tell the frame being heard
// within 1.5 ms and never step back.
TEST(CallbackSink, TheClockRunsSmoothlyBetweenCallbacksWhateverTheBuffer) {
    struct Case {
        std::size_t buffer;
        double device_rate;
    };
    const Case cases[] = {{256, 48000.0},  {1024, 48000.0}, {4096, 48000.0},
                          {8192, 48000.0}, {4096, 48048.0}, {4096, 47952.0}};
    const std::int64_t late_ns[] = {0, 3 * kMs, kMs / 2, 2 * kMs, 0, kMs, 0, 3 * kMs / 2};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.buffer << " frames at " << c.device_rate);
        SinkRig rig;
        rig.play(1);
        std::vector<float> out(2 * c.buffer);
        const auto played_ns = static_cast<std::int64_t>(static_cast<double>(c.buffer) / c.device_rate * 1e9);
        double worst_ms = 0.0;
        double last = 0.0;
        std::int64_t at = 1000 * kMs;
        for (std::size_t k = 0; k * c.buffer < 10 * kRate; ++k) {
            while (rig.blocks->size() * kBlockFrames < c.buffer + kBlockFrames) push_frames(*rig.blocks, 1, 1);
            const std::int64_t next_at = at + played_ns + late_ns[(k + 1) % std::size(late_ns)];
            rig.sink.fill(out, at);
            ASSERT_EQ(rig.shared->underruns, 0U);
            // Readings until the next callback, after the clock had time to
            // settle.
            for (int step = 0; step < 8 && k * c.buffer > kRate; ++step) {
                const std::int64_t now = at + (next_at - at) * step / 8;
                const auto heard = heard_frames(*rig.shared, kRate, now);
                ASSERT_TRUE(heard);
                const double truth =
                    static_cast<double>(k * c.buffer) +
                    std::min(static_cast<double>(now - at) * 1e-9 * c.device_rate, static_cast<double>(c.buffer));
                worst_ms = std::max(worst_ms, std::abs(*heard - truth) / c.device_rate * 1e3);
                ASSERT_GE(*heard, last) << "the clock stepped back at buffer " << k;
                last = *heard;
            }
            at = next_at;
        }
        EXPECT_LT(worst_ms, 1.5);
        // Readings were taken at all.
        EXPECT_GT(last, 0.0);
    }
}

TEST(CallbackSink, TheClockHoldsWhereTheSoundRanOutAndFollowsAStalledDevice) {
    SinkRig rig;
    rig.play(1);
    std::vector<float> out(2 * 1024);
    push_frames(*rig.blocks, 1, 1024);
    rig.sink.fill(out, 0);
    // Starved: the next buffer finds nothing, so nothing after the first
    // 1024 frames is ever heard however long it takes.
    rig.sink.fill(out, 21 * kMs);
    EXPECT_EQ(rig.shared->underruns, 1U);
    EXPECT_NEAR(*heard_frames(*rig.shared, kRate, 500 * kMs), 1024.0, 1e-6);
    // The device's thread held up for 100 ms: the clock goes by the device.
    push_frames(*rig.blocks, 1, 2048);
    rig.sink.fill(out, 142 * kMs);
    EXPECT_NEAR(*heard_frames(*rig.shared, kRate, 142 * kMs), 1024.0, 1e-6);
    EXPECT_NEAR(*heard_frames(*rig.shared, kRate, 152 * kMs), 1504.0, 1e-6);
}

TEST(BlockQueue, TheMixerKeepsAWholeDeviceBufferAndTwoBlocksAhead) {
    const std::pair<std::uint32_t, std::size_t> rows[] = {
        {0, kBlockQueueCapacity},
        {256, kBlockQueueCapacity},
        {4096, kBlockQueueCapacity},
        {4097, 7},
        {8192, 10},
        {1U << 30, kMaxBlockQueueCapacity},
    };
    for (const auto& [frames, blocks] : rows) EXPECT_EQ(block_queue_capacity(frames), blocks) << frames;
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
        sink.emplace(blocks, shared, 2, kRate);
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

// A start, a resume and a seek, each pulled by a device that asks for its
// next buffer at once: until the mixer has filled a whole buffer the device
// plays silence without counting a starved buffer, then it plays the new
// position's sound from its first sample.
TEST(PlaybackThreads, AStartAResumeAndASeekNeverStarveTheDevice) {
    ThreadRig rig;
    rig.handle->publish_snapshot(snapshot({span("dc_half.wav", 0, 60), span("dc_minus_half.wav", 60, 120)}));
    constexpr std::size_t kBuffer = 8192;  // more than the queue's default capacity
    const auto play_from = [&](std::int64_t tick, float expected) {
        rig.handle->play(tick);
        std::vector<float> sound = rig.pull(kBuffer);  // most often before the mixer had a block
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (sound[0] == 0.0F && std::chrono::steady_clock::now() < deadline) {
            EXPECT_EQ(rig.shared->frames_played, 0U) << "a buffer of silence was counted as played";
            std::this_thread::sleep_for(1ms);
            sound = rig.pull(kBuffer);
        }
        EXPECT_EQ(sound[0], expected);
        EXPECT_EQ(sound.back(), expected);
        EXPECT_EQ(rig.shared->underruns, 0U);
        EXPECT_EQ(rig.shared->frames_played, kBuffer);
        rig.handle->pause();
    };
    play_from(0, 0.5F);
    play_from(10, 0.5F);   // resumed
    play_from(90, -0.5F);  // sought
}

TEST(PlaybackThreads, TheMixerEndsWhenTheDeviceGoes) {
    auto shared = std::make_shared<PlaybackShared>();
    auto blocks = std::make_shared<BlockQueue>();
    auto [tx, rx] = support::unbounded<AudioMsg>();
    AudioHandle handle(std::move(tx), shared, kRate);
    std::optional<CallbackSink> sink(std::in_place, blocks, shared, 2, kRate);
    std::thread mixer(mixer_loop, std::move(rx), blocks, shared, kRate, kDefaultRenderCacheBytes);
    handle.play(0);
    sink.reset();
    // Ends with the handle still alive; join would hang otherwise.
    mixer.join();
    SUCCEED();
}

}  // namespace
}  // namespace morvane::playback
