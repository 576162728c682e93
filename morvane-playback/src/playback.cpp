#include "morvane/playback/playback.hpp"

#include <algorithm>
#include <utility>

namespace morvane::playback {

AudioMsg::AudioMsg(AudioMsg&& other) noexcept = default;
AudioMsg& AudioMsg::operator=(AudioMsg&& other) noexcept = default;
AudioMsg::AudioMsg(const AudioMsg& other) = default;
AudioMsg& AudioMsg::operator=(const AudioMsg& other) = default;
AudioMsg::~AudioMsg() = default;

// ---------------------------------------------------------------- block queue

bool BlockQueue::full() const {
    return tail_.load(std::memory_order_relaxed) - head_.load(std::memory_order_acquire) >= kBlockQueueCapacity;
}

AudioBlock& BlockQueue::next_slot() { return slots_[tail_.load(std::memory_order_relaxed) % kSlots]; }

void BlockQueue::push() { tail_.fetch_add(1, std::memory_order_release); }

bool BlockQueue::consumer_gone() const { return consumer_gone_.load(std::memory_order_acquire); }

const AudioBlock* BlockQueue::pop() {
    const std::uint64_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return nullptr;
    // Handing the slot back at once is safe: the producer stays
    // kBlockQueueCapacity slots ahead at most, so it reaches this slot again
    // only after the next pop.
    head_.store(head + 1, std::memory_order_release);
    return &slots_[head % kSlots];
}

void BlockQueue::close_consumer() { consumer_gone_.store(true, std::memory_order_release); }

std::size_t BlockQueue::size() const {
    return static_cast<std::size_t>(tail_.load(std::memory_order_acquire) - head_.load(std::memory_order_acquire));
}

// ---------------------------------------------------------------- callback sink

CallbackSink::CallbackSink(std::shared_ptr<BlockQueue> blocks, std::shared_ptr<PlaybackShared> shared,
                           std::uint16_t channels)
    : blocks_(std::move(blocks)), shared_(std::move(shared)), channels_(channels) {}

CallbackSink::CallbackSink(CallbackSink&& other) noexcept
    : blocks_(std::move(other.blocks_)),
      shared_(std::move(other.shared_)),
      current_(std::exchange(other.current_, nullptr)),
      position_(other.position_),
      channels_(other.channels_) {}

CallbackSink::~CallbackSink() {
    if (blocks_) blocks_->close_consumer();
}

void CallbackSink::fill(std::span<float> output) noexcept {
    std::fill(output.begin(), output.end(), 0.0F);
    const bool playing = shared_->playing.load(std::memory_order_acquire);
    const bool scrubbing = shared_->scrubbing.load(std::memory_order_acquire);
    if (!playing && !scrubbing) {
        current_ = nullptr;
        return;
    }
    const std::uint64_t epoch = shared_->epoch.load(std::memory_order_acquire);
    const std::size_t channels = std::max<std::size_t>(channels_, 1);
    if (output.size() < channels) return;
    const std::size_t wanted = output.size() / channels;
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
        if (done != 0) shared_->frames_played.fetch_add(done, std::memory_order_relaxed);
        if (starved) shared_->underruns.fetch_add(1, std::memory_order_relaxed);
    }
}

// ---------------------------------------------------------------- handle

AudioHandle::AudioHandle() : shared_(std::make_shared<PlaybackShared>()) {}

AudioHandle::AudioHandle(support::Sender<AudioMsg> sender, std::shared_ptr<PlaybackShared> shared,
                         std::uint32_t sample_rate)
    : sender_(std::move(sender)), shared_(std::move(shared)), sample_rate_(sample_rate) {}

void AudioHandle::play(std::int64_t tick) {
    const std::uint64_t epoch = shared_->epoch.fetch_add(1) + 1;
    shared_->start_tick.store(tick);
    shared_->frames_played.store(0);
    shared_->scrubbing.store(false);
    shared_->playing.store(true);
    // A mixer that is gone drops the message; nothing else to do.
    if (sender_) (void)sender_->send(AudioMsg{AudioMsg::Play{tick, epoch}});
}

void AudioHandle::pause() {
    shared_->playing.store(false);
    shared_->scrubbing.store(false);
    if (sender_) (void)sender_->send(AudioMsg{AudioMsg::Pause{}});
}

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
