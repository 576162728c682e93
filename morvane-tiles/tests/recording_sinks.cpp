/*
 * Records what worker threads post so a test thread can wait for it and inspect it. A delivery
 * first passes the sink's gate, then under the sink's mutex is either refused or stored, and
 * storing it wakes the waiters. Decode counts and forgets skip the gate. Readers get copies made
 * under the mutex.
 */
#include "recording_sinks.hpp"

#include <cstdlib>
#include <utility>

namespace morvane::tiles::test {

std::filesystem::path fixture(const std::string& name) {
    const char* root = std::getenv("MORVANE_FIXTURES");
    return std::filesystem::path(root ? root : "fixtures") / "tiles" / name;
}

void Gate::hold() {
    std::lock_guard lock(mutex_);
    holding_ = true;
}

void Gate::release() {
    {
        std::lock_guard lock(mutex_);
        holding_ = false;
    }
    changed_.notify_all();
}

bool Gate::wait_held() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kWait, [&] { return held_ > 0; });
}

void Gate::pass() {
    std::unique_lock lock(mutex_);
    if (!holding_) return;
    ++held_;
    changed_.notify_all();
    // Waiting gives up the mutex, which lets release() in. wait_held() sleeps on the same
    // condition variable, so notifications go to all waiters and each rechecks its own condition.
    changed_.wait(lock, [&] { return !holding_; });
    --held_;
}

PostResult RecordingStripSink::post_filmstrip(FilmstripDelivery delivery) { return record(std::move(delivery)); }

PostResult RecordingStripSink::post_waveform(WaveformDelivery delivery) { return record(std::move(delivery)); }

PostResult RecordingStripSink::post_decodes_running(std::uint32_t count) {
    // Called before the mutex is taken, so a blocking callback does not shut out readers; it runs
    // even for a count that is then refused.
    if (on_decode_count) on_decode_count(count);
    std::lock_guard lock(mutex_);
    if (refusal_) return std::unexpected(*refusal_);
    decode_counts_.push_back(count);
    return {};
}

PostResult RecordingStripSink::record(Delivery delivery) {
    // Passed before locking, so deliveries() stays usable while a post is held, and a refusal set
    // meanwhile applies to that post.
    gate.pass();
    {
        std::lock_guard lock(mutex_);
        if (refusal_) return std::unexpected(*refusal_);
        deliveries_.push_back(std::move(delivery));
    }
    changed_.notify_all();
    return {};
}

void RecordingStripSink::refuse(support::PostRefusal refusal) {
    std::lock_guard lock(mutex_);
    refusal_ = std::move(refusal);
}

std::vector<RecordingStripSink::Delivery> RecordingStripSink::wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    // A timeout is not reported: if 2 of 3 arrive, the result has 2, so callers check the size.
    changed_.wait_for(lock, kWait, [&] { return deliveries_.size() >= count; });
    return deliveries_;
}

std::vector<RecordingStripSink::Delivery> RecordingStripSink::deliveries() {
    std::lock_guard lock(mutex_);
    return deliveries_;
}

std::vector<std::uint32_t> RecordingStripSink::decode_counts() {
    std::lock_guard lock(mutex_);
    return decode_counts_;
}

PostResult RecordingThumbnailSink::post_thumbnail(ThumbnailDelivery delivery) {
    gate.pass();
    {
        std::lock_guard lock(mutex_);
        if (refusal_) return std::unexpected(*refusal_);
        thumbnails_.push_back(std::move(delivery));
    }
    changed_.notify_all();
    return {};
}

PostResult RecordingThumbnailSink::post_forget(std::uint64_t media_id) {
    std::lock_guard lock(mutex_);
    if (refusal_) return std::unexpected(*refusal_);
    // Nothing is notified, as wait_for() watches only thumbnails_; forgotten() returns at once
    // with what is there.
    forgotten_.push_back(media_id);
    return {};
}

void RecordingThumbnailSink::refuse(support::PostRefusal refusal) {
    std::lock_guard lock(mutex_);
    refusal_ = std::move(refusal);
}

std::vector<ThumbnailDelivery> RecordingThumbnailSink::wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kWait, [&] { return thumbnails_.size() >= count; });
    return thumbnails_;
}

std::vector<std::uint64_t> RecordingThumbnailSink::forgotten() {
    std::lock_guard lock(mutex_);
    return forgotten_;
}

}  // namespace morvane::tiles::test
