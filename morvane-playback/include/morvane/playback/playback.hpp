#pragma once
// Playback control shared by the user interface, the edit worker, the mixer
// thread and the audio device's real-time callback.
//
// Play and scrub raise the playback epoch before the mixer hears of them;
// every mixed block carries the epoch it was rendered for and the device
// callback plays only blocks of the current epoch, so audio queued for an
// old position is never heard.

#include "morvane/playback/snapshot.hpp"
#include "morvane/support/channel.hpp"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>

namespace morvane::playback {

// A mixed block: 1024 stereo frames.
inline constexpr std::size_t kBlockFrames = 1024;
inline constexpr std::size_t kBlockSamples = 2 * kBlockFrames;
// Blocks that may wait ahead of the device (besides the one it is playing)
// while its buffer is no larger than a few blocks.
inline constexpr std::size_t kBlockQueueCapacity = 6;
// The most that may wait, whatever the device's buffer.
inline constexpr std::size_t kMaxBlockQueueCapacity = 30;

// Blocks the mixer keeps ahead of a device that takes `device_buffer_frames`
// at a time (0 while unknown): a whole buffer and two blocks more, so the
// next buffer is ready while the device plays the last one;
// kBlockQueueCapacity at least and kMaxBlockQueueCapacity at most.
std::size_t block_queue_capacity(std::uint32_t device_buffer_frames);

// The steady clock in nanoseconds: the time base of the playback clock.
std::int64_t steady_now_ns();

// One reading of the playback clock: which frame of the current playback
// the listener hears when. The device callback anchors it at every buffer
// it takes; between buffers it runs on at about the sample rate.
struct ClockReading {
    // The playback it belongs to (PlaybackShared::epoch); 0 before any.
    std::uint64_t epoch = 0;
    std::int64_t anchor_ns = 0;  // on steady_now_ns
    // Frames of the playback heard at anchor_ns.
    double anchor_frames = 0.0;
    // How fast the clock runs from the anchor, in frames a second.
    double frames_per_second = 0.0;
    // Frames the device has taken; the listener never hears past them.
    std::int64_t taken_frames = 0;

    // Frames heard at `now_ns`, within [anchor_frames, taken_frames] (and
    // at least 0): never fewer at a later time.
    double heard_at(std::int64_t now_ns) const;
};

// The clock as the device callback publishes it and any thread reads it: a
// sequence lock, so the callback never waits and a reader never sees half
// of an update.
class PlaybackClock {
public:
    // The device callback only.
    void publish(const ClockReading& reading) noexcept;
    ClockReading read() const noexcept;

private:
    std::atomic<std::uint64_t> sequence_{0};
    std::atomic<std::uint64_t> epoch_{0};
    std::atomic<std::int64_t> anchor_ns_{0};
    std::atomic<double> anchor_frames_{0.0};
    std::atomic<double> frames_per_second_{0.0};
    std::atomic<std::int64_t> taken_frames_{0};
};

// State shared without a channel. All zero or false at creation.
struct PlaybackShared {
    // Raised by every play and every scrub.
    std::atomic<std::uint64_t> epoch{0};
    // The timeline tick at which the current playback started.
    std::atomic<std::int64_t> start_tick{0};
    // Output frames delivered to the device since the last play, counted only
    // while playing.
    std::atomic<std::uint64_t> frames_played{0};
    // Where the sound of the current playback is.
    PlaybackClock clock;
    // The frames the device takes at a time, as it last asked; 0 before.
    std::atomic<std::uint32_t> device_buffer_frames{0};
    // Device callbacks that ran out of blocks while playing; never reset.
    std::atomic<std::uint64_t> underruns{0};
    std::atomic<bool> playing{false};
    std::atomic<bool> scrubbing{false};
};

// Frames of the current playback heard at `at_ns`, as known at `now_ns`
// (steady_now_ns when not given); none while nothing plays or the playback
// has not reached the device yet (its sound is still being mixed, so the
// listener still hears the moment it started from). A moment after now is
// foreseen from what is heard now at the clock's pace, past the frames the
// device has taken so far.
std::optional<double> heard_frames(const PlaybackShared& shared, std::uint32_t sample_rate, std::int64_t at_ns,
                                   std::int64_t now_ns);
std::optional<double> heard_frames(const PlaybackShared& shared, std::uint32_t sample_rate, std::int64_t at_ns);

// Messages to the mixer thread.
struct AudioMsg {
    struct Play {
        std::int64_t tick = 0;
        std::uint64_t epoch = 0;  // the value the handle just gave PlaybackShared::epoch
    };
    struct Pause {};
    struct Scrub {
        std::int64_t tick = 0;
        std::uint64_t epoch = 0;
    };
    // Replaces the mixer's view of the project.
    struct Snapshot {
        AudioSnapshot snapshot;
    };

    using Value = std::variant<Play, Pause, Scrub, Snapshot>;
    Value value;

    template <class V>
    requires std::is_constructible_v<Value, V&&> AudioMsg(V&& message) : value(std::forward<V>(message)) {}
    // Out of line: GCC 12 warns about the variant's vector as maybe
    // uninitialised wherever it inlines these moves through the channel.
    AudioMsg(AudioMsg&& other) noexcept;
    AudioMsg& operator=(AudioMsg&& other) noexcept;
    AudioMsg(const AudioMsg& other);
    AudioMsg& operator=(const AudioMsg& other);
    ~AudioMsg();
};

// Interleaved stereo samples (left, right) mixed for one playback epoch.
struct AudioBlock {
    std::array<float, kBlockSamples> samples{};
    std::uint64_t epoch = 0;
};

// The bounded queue of mixed blocks from the mixer thread (the one producer)
// to the device callback (the one consumer). Lock-free and allocation-free on
// both sides, so the real-time callback never waits: the mixer renders
// straight into a free slot and publishes it, the callback takes the oldest
// slot and reads it in place. A slot taken by the callback stays untouched
// until the callback takes the next one.
class BlockQueue {
public:
    BlockQueue() = default;
    BlockQueue(const BlockQueue&) = delete;
    BlockQueue& operator=(const BlockQueue&) = delete;

    // Producer side.
    // Whether kBlockQueueCapacity blocks are waiting.
    bool full() const;
    // Blocks pushed so far: a mark for waiting_since.
    std::uint64_t pushed() const;
    // Blocks still waiting of those pushed since `mark`.
    std::size_t waiting_since(std::uint64_t mark) const;
    // Whether a slot is free to write: fewer than kMaxBlockQueueCapacity
    // waiting.
    bool has_room() const;
    // The slot the next push publishes; only while the queue has room.
    AudioBlock& next_slot();
    void push();
    // Whether the consumer is gone (the device stream was released), so that
    // nothing pushed would ever be played.
    bool consumer_gone() const;

    // Consumer side.
    // The oldest waiting block, or null when none waits. It stays valid, and
    // unchanged, until the next pop.
    const AudioBlock* pop();
    // The oldest waiting block without taking it, or null.
    const AudioBlock* peek() const;
    void close_consumer();

    std::size_t size() const;

private:
    // The capacity, the block being played and the block being written.
    static constexpr std::size_t kSlots = 32;
    static_assert(kSlots >= kMaxBlockQueueCapacity + 2 && kMaxBlockQueueCapacity >= kBlockQueueCapacity);

    std::array<AudioBlock, kSlots> slots_{};
    alignas(64) std::atomic<std::uint64_t> head_{0};  // next to pop
    alignas(64) std::atomic<std::uint64_t> tail_{0};  // next to push
    std::atomic<bool> consumer_gone_{false};
};

// What the device's real-time callback runs: copies mixed blocks of the
// current epoch into the device buffer and keeps the playback clock. It
// never blocks, locks, allocates or logs; it plays silence when idle or
// starved.
//
// A playback reaches the device only once its mixed sound fills a whole
// device buffer: until then the device goes on with silence and the clock
// waits, so a start, a resume or a seek never begins with a gap. The clock
// counts the buffer just taken as not yet heard (the device plays it from
// now on) and everything taken before as heard. It never jumps: from each
// buffer on it runs a little faster or slower than the sample rate, so it
// drifts towards the device's measure without passing the callbacks'
// timing jitter on to the picture, and holds where the sound ran out.
class CallbackSink {
public:
    CallbackSink(std::shared_ptr<BlockQueue> blocks, std::shared_ptr<PlaybackShared> shared, std::uint16_t channels,
                 std::uint32_t sample_rate);
    CallbackSink(CallbackSink&& other) noexcept;
    CallbackSink& operator=(CallbackSink&&) = delete;
    CallbackSink(const CallbackSink&) = delete;
    CallbackSink& operator=(const CallbackSink&) = delete;
    // Tells the mixer that no block will be played any more.
    ~CallbackSink();

    // Fills one device buffer of interleaved frames of `channels` samples:
    // with one channel the mean of left and right, with more left and right
    // in the first two and silence in the rest. While playing, counts the
    // frames delivered and one underrun for a buffer the queue could not fill.
    void fill(std::span<float> output) noexcept;
    // The same, taken at `now_ns` on steady_now_ns.
    void fill(std::span<float> output, std::int64_t now_ns) noexcept;

    std::uint16_t channels() const { return channels_; }

private:
    // Whether the playback `epoch` has sound for `frames` waiting; drops the
    // blocks of older ones on the way.
    bool ready_to_start(std::uint64_t epoch, std::size_t frames) noexcept;
    void move_clock(std::int64_t now_ns, std::int64_t heard_before, std::size_t buffer) noexcept;

    std::shared_ptr<BlockQueue> blocks_;
    std::shared_ptr<PlaybackShared> shared_;
    const AudioBlock* current_ = nullptr;
    std::size_t position_ = 0;  // next sample of current_
    std::uint16_t channels_ = 2;
    std::uint32_t sample_rate_ = 0;
    // The playback the device plays (0: none yet), the frames it took of it,
    // and the clock's anchor.
    std::uint64_t started_epoch_ = 0;
    std::int64_t taken_ = 0;
    std::int64_t anchor_ns_ = 0;
    double anchor_frames_ = 0.0;
    double frames_per_second_ = 0.0;
};

// How the rest of the program starts, stops and scrubs playback and publishes
// the audio view of the project. Cheap to copy; every copy shares the same
// state. The inert handle (no audio output) has no mixer behind it: play and
// pause still set the shared flags, scrub does nothing and snapshots are
// dropped. Sends to a mixer that is gone are dropped too.
class AudioHandle {
public:
    // The inert handle: a fresh shared state and sample rate 0.
    AudioHandle();
    AudioHandle(support::Sender<AudioMsg> sender, std::shared_ptr<PlaybackShared> shared, std::uint32_t sample_rate);

    void play(std::int64_t tick);
    void pause();
    void scrub(std::int64_t tick);
    void publish_snapshot(AudioSnapshot snapshot);

    bool has_sender() const { return sender_.has_value(); }
    const PlaybackShared& shared() const { return *shared_; }
    // The output's sample rate in Hz; 0 for the inert handle.
    std::uint32_t sample_rate() const { return sample_rate_; }

private:
    std::optional<support::Sender<AudioMsg>> sender_;
    std::shared_ptr<PlaybackShared> shared_;
    std::uint32_t sample_rate_ = 0;
};

}  // namespace morvane::playback
