/*
 * Carries rendered sound from a producer to the audio device's callback and tells readers how much
 * of it has been heard. AudioHandle raises the shared epoch, sets the flags and sends messages;
 * BlockQueue passes blocks along by a head and a tail index without locks; CallbackSink::fill
 * copies blocks of the current epoch into the device buffer and then publishes a clock reading.
 * heard_frames turns that reading into a position for a given moment. The epoch ties these
 * together: blocks and readings of an earlier one are dropped or refused. The queue relies on one
 * producer and one consumer.
 */
#include "morvane/playback/playback.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

namespace morvane::playback {

namespace {

// The share of a buffer's measure the clock takes up over the next buffer:
// small enough that a callback woken a few milliseconds late barely moves
// the picture, large enough to follow a device whose rate is off by a
// fraction of a percent.
constexpr double kClockGain = 1.0 / 8.0;
// A measure further off than this (a stall, the device's thread held up)
// is taken up whole over the next buffer.
constexpr double kClockCatchUpSeconds = 0.02;

}  // namespace

// Rounds the device buffer up to whole blocks and adds two. A buffer one frame longer than a block
// counts as 2 blocks and gives 4, before the clamp to the queue's own limits.
std::size_t block_queue_capacity(std::uint32_t device_buffer_frames) {
    const std::size_t whole = (std::size_t{device_buffer_frames} + kBlockFrames - 1) / kBlockFrames;
    return std::clamp(whole + 2, kBlockQueueCapacity, kMaxBlockQueueCapacity);
}

std::int64_t steady_now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ---------------------------------------------------------------- clock

double ClockReading::heard_at(std::int64_t now_ns) const {
    const double elapsed_s = static_cast<double>(std::max<std::int64_t>(now_ns - anchor_ns, 0)) * 1e-9;
    const double frames = anchor_frames + elapsed_s * std::max(frames_per_second, 0.0);
    // The position runs on from the anchor but stops at the frames the device has taken. With
    // anchor 1000, 48000 frames per second and 10 ms gone it would be 1480; if only 1200 frames
    // were taken it is 1200.
    return std::max(std::min(frames, static_cast<double>(taken_frames)), 0.0);
}

// A sequence lock with a single writer: the sequence is odd while the fields change and even again
// afterwards. Two threads publishing at once would break it, because the sequence is loaded and
// stored rather than raised atomically.
void PlaybackClock::publish(const ClockReading& reading) noexcept {
    const std::uint64_t sequence = sequence_.load(std::memory_order_relaxed);
    sequence_.store(sequence + 1, std::memory_order_relaxed);
    // Keeps the odd sequence ahead of the field stores: a reader that picks up a new field also
    // finds the sequence changed on its second load.
    std::atomic_thread_fence(std::memory_order_release);
    epoch_.store(reading.epoch, std::memory_order_relaxed);
    anchor_ns_.store(reading.anchor_ns, std::memory_order_relaxed);
    anchor_frames_.store(reading.anchor_frames, std::memory_order_relaxed);
    frames_per_second_.store(reading.frames_per_second, std::memory_order_relaxed);
    taken_frames_.store(reading.taken_frames, std::memory_order_relaxed);
    sequence_.store(sequence + 2, std::memory_order_release);
}

// Retries until the same even sequence is seen before and after the field loads, so the fields all
// come from one publish. The writer never waits for readers, which keeps the audio callback from
// being held up.
ClockReading PlaybackClock::read() const noexcept {
    while (true) {
        const std::uint64_t before = sequence_.load(std::memory_order_acquire);
        ClockReading reading;
        reading.epoch = epoch_.load(std::memory_order_relaxed);
        reading.anchor_ns = anchor_ns_.load(std::memory_order_relaxed);
        reading.anchor_frames = anchor_frames_.load(std::memory_order_relaxed);
        reading.frames_per_second = frames_per_second_.load(std::memory_order_relaxed);
        reading.taken_frames = taken_frames_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if ((before & 1U) == 0 && sequence_.load(std::memory_order_relaxed) == before) return reading;
    }
}

// Gives nothing when there is no sample rate, when playback is stopped, or when the last reading
// is of another epoch, as it is between play() and the first buffer filled for it.
std::optional<double> heard_frames(const PlaybackShared& shared, std::uint32_t sample_rate, std::int64_t at_ns,
                                   std::int64_t now_ns) {
    if (sample_rate == 0 || !shared.playing.load(std::memory_order_acquire)) return std::nullopt;
    const std::uint64_t epoch = shared.epoch.load(std::memory_order_acquire);
    const ClockReading reading = shared.clock.read();
    if (reading.epoch != epoch) return std::nullopt;
    if (at_ns <= now_ns) return reading.heard_at(at_ns);
    // A future moment is extended past the cap on taken frames, since that cap covers only sound
    // handed over so far. At 48000 frames per second, 5 ms ahead adds 240 frames.
    return reading.heard_at(now_ns) +
           static_cast<double>(at_ns - now_ns) * 1e-9 * std::max(reading.frames_per_second, 0.0);
}

std::optional<double> heard_frames(const PlaybackShared& shared, std::uint32_t sample_rate, std::int64_t at_ns) {
    return heard_frames(shared, sample_rate, at_ns, steady_now_ns());
}

AudioMsg::AudioMsg(AudioMsg&& other) noexcept = default;
AudioMsg& AudioMsg::operator=(AudioMsg&& other) noexcept = default;
AudioMsg::AudioMsg(const AudioMsg& other) = default;
AudioMsg& AudioMsg::operator=(const AudioMsg& other) = default;
AudioMsg::~AudioMsg() = default;

// ---------------------------------------------------------------- block queue

bool BlockQueue::full() const {
    // This tests the lower limit, has_room the upper one. Both are asked by the producer, the only
    // writer of tail_, so a relaxed load of it is enough.
    return tail_.load(std::memory_order_relaxed) - head_.load(std::memory_order_acquire) >= kBlockQueueCapacity;
}

std::uint64_t BlockQueue::pushed() const { return tail_.load(std::memory_order_relaxed); }

std::size_t BlockQueue::waiting_since(std::uint64_t mark) const {
    // Blocks before the mark are left out even if still queued: with head 5, tail 9 and mark 7 the
    // answer is 2, not 4.
    const std::uint64_t head = std::max(head_.load(std::memory_order_acquire), mark);
    const std::uint64_t tail = tail_.load(std::memory_order_relaxed);
    return tail > head ? static_cast<std::size_t>(tail - head) : 0;
}

bool BlockQueue::has_room() const {
    return tail_.load(std::memory_order_relaxed) - head_.load(std::memory_order_acquire) < kMaxBlockQueueCapacity;
}

// The producer writes the block in place and then calls push. Without has_room being checked
// first, this could be the slot the consumer is still reading.
AudioBlock& BlockQueue::next_slot() { return slots_[tail_.load(std::memory_order_relaxed) % kSlots]; }

// The release pairs with the acquire load of tail_ in pop and peek, so a block's contents are
// visible before the consumer can reach it.
void BlockQueue::push() { tail_.fetch_add(1, std::memory_order_release); }

bool BlockQueue::consumer_gone() const { return consumer_gone_.load(std::memory_order_acquire); }

// For the consumer only. The returned block may be read until the next pop, after which the
// producer may overwrite it.
const AudioBlock* BlockQueue::pop() {
    const std::uint64_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return nullptr;
    // Handing the slot back at once is safe: the producer stays
    // kMaxBlockQueueCapacity slots ahead at most, so it reaches this slot
    // again only after the next pop.
    head_.store(head + 1, std::memory_order_release);
    return &slots_[head % kSlots];
}

// For the consumer only. The slot is not handed back, so ready_to_start can look at the first
// wanted block and leave it queued for fill.
const AudioBlock* BlockQueue::peek() const {
    const std::uint64_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return nullptr;
    return &slots_[head % kSlots];
}

void BlockQueue::close_consumer() { consumer_gone_.store(true, std::memory_order_release); }

// ready_to_start calls this on the consumer's side, where head_ cannot move between the two loads.
std::size_t BlockQueue::size() const {
    return static_cast<std::size_t>(tail_.load(std::memory_order_acquire) - head_.load(std::memory_order_acquire));
}

// ---------------------------------------------------------------- callback sink

CallbackSink::CallbackSink(std::shared_ptr<BlockQueue> blocks, std::shared_ptr<PlaybackShared> shared,
                           std::uint16_t channels, std::uint32_t sample_rate)
    : blocks_(std::move(blocks)), shared_(std::move(shared)), channels_(channels), sample_rate_(sample_rate) {}

CallbackSink::CallbackSink(CallbackSink&& other) noexcept
    : blocks_(std::move(other.blocks_)),
      shared_(std::move(other.shared_)),
      current_(std::exchange(other.current_, nullptr)),
      position_(other.position_),
      channels_(other.channels_),
      sample_rate_(other.sample_rate_),
      started_epoch_(other.started_epoch_),
      taken_(other.taken_),
      anchor_ns_(other.anchor_ns_),
      anchor_frames_(other.anchor_frames_) {}

// A moved-from sink has no queue left, so destroying it does not report the consumer as gone; only
// the sink that still holds the queue does.
CallbackSink::~CallbackSink() {
    if (blocks_) blocks_->close_consumer();
}

void CallbackSink::fill(std::span<float> output) noexcept { fill(output, steady_now_ns()); }

// Drops blocks of other epochs from the front, then asks for a full device buffer: one of two and
// a half blocks waits for three. It pops, so the caller must have let go of current_ first.
bool CallbackSink::ready_to_start(std::uint64_t epoch, std::size_t frames) noexcept {
    while (const AudioBlock* head = blocks_->peek()) {
        if (head->epoch == epoch) break;
        (void)blocks_->pop();
    }
    // Every block behind the first of this epoch is of this epoch too.
    return blocks_->size() * kBlockFrames >= frames;
}

void CallbackSink::move_clock(std::int64_t now_ns, std::int64_t heard_before, std::size_t buffer) noexcept {
    const double rate = static_cast<double>(sample_rate_);
    if (heard_before == 0) {
        anchor_frames_ = 0.0;
        frames_per_second_ = rate;
    } else {
        // Where the clock has got to, as readers saw it; the buffer just
        // taken starts to sound now, so all before it has been heard.
        anchor_frames_ =
            ClockReading{started_epoch_, anchor_ns_, anchor_frames_, frames_per_second_, heard_before}.heard_at(now_ns);
        // Starting from the position readers already saw, rather than from heard_before, avoids a
        // jump; the gap is closed through the speed instead.
        const double error = static_cast<double>(heard_before) - anchor_frames_;
        const double share = std::abs(error) > kClockCatchUpSeconds * rate ? 1.0 : kClockGain;
        // Taken up over the next buffer; a clock ahead of the sound by more
        // than that waits for it.
        const double speed = 1.0 + share * error / static_cast<double>(std::max<std::size_t>(buffer, 1));
        // At 48000 frames per second with a buffer of 480, an error of 80 is under the 960 limit,
        // so an eighth of it gives 1 + 10/480 and 49000 frames per second. An error of 1200 is
        // taken whole, giving 3.5, which is cut to 2. The lower bound keeps the clock from running
        // backwards.
        frames_per_second_ = rate * std::clamp(speed, 0.0, 2.0);
    }
    anchor_ns_ = now_ns;
    // fill has already added this buffer to taken_, so readers may advance through it until the
    // next callback.
    shared_->clock.publish(ClockReading{started_epoch_, anchor_ns_, anchor_frames_, frames_per_second_, taken_});
}

void CallbackSink::fill(std::span<float> output, std::int64_t now_ns) noexcept {
    // Silence first: the early returns, a starved tail and channels beyond the second are then
    // left at zero without further work.
    std::fill(output.begin(), output.end(), 0.0F);
    const bool playing = shared_->playing.load(std::memory_order_acquire);
    const bool scrubbing = shared_->scrubbing.load(std::memory_order_acquire);
    if (!playing && !scrubbing) {
        current_ = nullptr;
        return;
    }
    // Loaded after the flags, because play() and scrub() raise the epoch before setting theirs: a
    // callback that sees the flag sees at least that epoch.
    const std::uint64_t epoch = shared_->epoch.load(std::memory_order_acquire);
    const std::size_t channels = std::max<std::size_t>(channels_, 1);
    if (output.size() < channels) return;
    const std::size_t wanted = output.size() / channels;
    // Stored before the start check, so the buffer size is known even while the sink is still
    // waiting for enough blocks.
    shared_->device_buffer_frames.store(
        static_cast<std::uint32_t>(std::min<std::size_t>(wanted, std::numeric_limits<std::uint32_t>::max())),
        std::memory_order_relaxed);
    if (playing && started_epoch_ != epoch) {
        // The block in hand may be of an older playback, and its slot is
        // handed back below.
        current_ = nullptr;
        if (!ready_to_start(epoch, wanted)) return;
        started_epoch_ = epoch;
        // Zero also makes move_clock begin this epoch at frame 0 and the nominal rate.
        taken_ = 0;
    }
    std::size_t done = 0;
    bool starved = false;
    while (done < wanted) {
        if (current_ == nullptr || current_->epoch != epoch || position_ >= kBlockSamples) {
            current_ = nullptr;
            // Blocks of an older epoch were rendered for a position that is
            // no longer wanted.
            while (const AudioBlock* next = blocks_->pop()) {
                if (next->epoch == epoch) {
                    current_ = next;
                    position_ = 0;
                    break;
                }
            }
            if (current_ == nullptr) {
                starved = true;
                break;
            }
        }
        // position_ counts interleaved stereo samples, so it is halved into frames: 300 samples
        // left are 150 frames. A block can span several callbacks, and a callback several blocks.
        const std::size_t n = std::min(wanted - done, (kBlockSamples - position_) / 2);
        const float* in = current_->samples.data() + position_;
        float* out = output.data() + done * channels;
        if (channels == 1) {
            for (std::size_t i = 0; i < n; ++i) out[i] = (in[2 * i] + in[2 * i + 1]) * 0.5F;
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                out[i * channels] = in[2 * i];
                out[i * channels + 1] = in[2 * i + 1];
            }
        }
        position_ += 2 * n;
        done += n;
    }
    if (playing) {
        const std::int64_t heard_before = taken_;
        // Only delivered frames count, not the silence of an underrun, so the clock cannot pass
        // sound that never arrived. Scrubbing leaves the count and the clock alone.
        taken_ += static_cast<std::int64_t>(done);
        shared_->frames_played.store(static_cast<std::uint64_t>(taken_), std::memory_order_relaxed);
        if (starved) shared_->underruns.fetch_add(1, std::memory_order_relaxed);
        if (sample_rate_ != 0) move_clock(now_ns, heard_before, wanted);
    }
}

// ---------------------------------------------------------------- handle

AudioHandle::AudioHandle() : shared_(std::make_shared<PlaybackShared>()) {}

AudioHandle::AudioHandle(support::Sender<AudioMsg> sender, std::shared_ptr<PlaybackShared> shared,
                         std::uint32_t sample_rate)
    : sender_(std::move(sender)), shared_(std::move(shared)), sample_rate_(sample_rate) {}

// The epoch goes up before playing is set, and the message carries the same number, since fill
// accepts only blocks marked with the shared epoch. Without a sender the shared state still
// changes.
void AudioHandle::play(std::int64_t tick) {
    const std::uint64_t epoch = shared_->epoch.fetch_add(1) + 1;
    shared_->start_tick.store(tick);
    shared_->frames_played.store(0);
    shared_->scrubbing.store(false);
    shared_->playing.store(true);
    // A mixer that is gone drops the message; nothing else to do.
    if (sender_) (void)sender_->send(AudioMsg{AudioMsg::Play{tick, epoch}});
}

// The epoch stays as it is; clearing both flags is what makes fill silent and heard_frames empty.
void AudioHandle::pause() {
    shared_->playing.store(false);
    shared_->scrubbing.store(false);
    if (sender_) (void)sender_->send(AudioMsg{AudioMsg::Pause{}});
}

// Without a sender nothing changes at all, unlike play and pause. Clearing playing means a scrub
// has no heard position.
void AudioHandle::scrub(std::int64_t tick) {
    if (!sender_) return;
    const std::uint64_t epoch = shared_->epoch.fetch_add(1) + 1;
    shared_->playing.store(false);
    shared_->scrubbing.store(true);
    (void)sender_->send(AudioMsg{AudioMsg::Scrub{tick, epoch}});
}

void AudioHandle::publish_snapshot(AudioSnapshot snapshot) {
    if (sender_) (void)sender_->send(AudioMsg{AudioMsg::Snapshot{std::move(snapshot)}});
}

}  // namespace morvane::playback
