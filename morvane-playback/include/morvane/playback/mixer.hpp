#pragma once
// The playback mixer: turns the current AudioSnapshot into blocks of
// interleaved stereo samples at the output's sample rate, for the device
// callback. Clips at their own speed stream from one reader per clip
// instance; retimed, reversed or denoised clips are rendered once and served
// from a cache bounded in bytes.

#include "morvane/decoder/audio/playback.hpp"
#include "morvane/models/param.hpp"
#include "morvane/models/time.hpp"
#include "morvane/playback/playback.hpp"
#include "morvane/playback/snapshot.hpp"
#include "morvane/support/channel.hpp"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

namespace morvane::playback {

inline constexpr std::chrono::milliseconds kMessageWait{4};
// Blocks a scrub renders from its position.
inline constexpr int kScrubBlocks = 4;
// An hour of stereo 48 kHz float audio is 1.4 GB; the renders kept at once
// stay within this.
inline constexpr std::size_t kDefaultRenderCacheBytes = std::size_t{1} << 30;
// The longest piece a render is made in (5.5 s at 48 kHz): playing or seeking
// into a long clip, or into a part of one, waits for one piece of it, not for
// all of it.
inline constexpr std::int64_t kMaxRenderPieceFrames = std::int64_t{1} << 18;

// Ticks at `rate` to frames at `sample_rate`: ticks x den x sample_rate / num
// in 128 bits, truncated toward zero, saturated to 64 bits; 0 when num < 1,
// den < 1 or the sample rate is 0.
std::int64_t ticks_to_frames(std::int64_t ticks, models::Rational rate, std::uint32_t sample_rate);

// The identity of one rendered clip buffer. Floats compare by their bits,
// paths component by component.
struct RenderKey {
    struct CurvePoint {
        std::int64_t tick = 0;
        float value = 0.0F;
        models::Easing::Kind easing = models::Easing::Kind::Linear;
        std::array<float, 4> bezier{};
    };

    std::filesystem::path path;
    // The speed curve's keyframes; empty for an absent or constant curve.
    std::vector<CurvePoint> speed_curve;
    std::int64_t source_start = 0;
    std::int64_t source_len = 0;
    std::int64_t out_len = 0;
    float pitch = 1.0F;
    bool reversed = false;
    bool denoise = false;

    friend bool operator==(const RenderKey& a, const RenderKey& b);
};

// A span in output frames at the mixer's sample rate.
struct ResolvedSpan {
    std::filesystem::path path;
    // Keyframe ticks converted to frames from the clip's start.
    models::ScalarParam volume{1.0F};
    // Present for retimed or denoised clips, which are rendered and cached.
    std::optional<RenderKey> render_key;
    // Keyframe ticks as they are: per mille of the clip.
    std::optional<models::ScalarParam> speed_curve;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t source_start = 0;
    // The frame of the render (the whole clip's, for a part) that the span's
    // first frame plays.
    std::int64_t render_from = 0;
    std::int64_t fade_in = 0;
    std::int64_t fade_out = 0;
    std::int64_t fade_in_before = 0;  // of the fade-in's ramp, before the clip's start
    std::int64_t fade_out_after = 0;  // of the fade-out's ramp, after the clip's end
    bool stretch = false;

    static ResolvedSpan resolve(const AudioSpan& span, models::Rational frame_rate, std::uint32_t sample_rate);
};

// Rendered clip audio, kept under a byte budget. A render is made and kept in
// pieces of an eighth of the budget, at most kMaxRenderPieceFrames, counted
// from the start of the render (a whole clip's, which its parts share), so a
// clip of any length plays without holding all of it; the least recently
// used pieces are dropped first when the budget would be exceeded.
class RenderCache {
public:
    using Buffer = std::shared_ptr<const std::vector<float>>;

    explicit RenderCache(std::size_t budget_bytes);

    // Frames per piece (at least one block).
    std::int64_t piece_frames() const { return piece_frames_; }

    Buffer find(const RenderKey& key, std::int64_t piece);
    void insert(const RenderKey& key, std::int64_t piece, Buffer buffer);
    // Drops the entries of every key not listed.
    void retain(const std::vector<const RenderKey*>& keys);

    std::size_t bytes() const { return bytes_; }
    std::size_t budget_bytes() const { return budget_bytes_; }
    std::size_t entries() const { return entries_.size(); }

private:
    struct Entry {
        RenderKey key;
        std::int64_t piece = 0;
        Buffer buffer;
        std::uint64_t last_use = 0;
    };

    std::size_t budget_bytes_;
    std::int64_t piece_frames_;
    std::size_t bytes_ = 0;
    std::uint64_t clock_ = 0;
    std::vector<Entry> entries_;
};

// The mixer's state and its steps, driven by mixer_loop on the mixer thread
// (and directly by tests).
class PlaybackMixer {
public:
    explicit PlaybackMixer(std::uint32_t sample_rate, std::size_t cache_budget_bytes = kDefaultRenderCacheBytes);

    // Play and scrub move to the tick at the current frame rate (sample 0
    // while the rate is unusable, as before the first snapshot); pause stops
    // rendering; a snapshot waits, replacing any waiting one, until
    // apply_pending_snapshot.
    void handle(AudioMsg message);
    // Makes the waiting snapshot current: playback keeps its tick across a
    // frame-rate change, readers and renders the new spans no longer use are
    // dropped, and files that failed are tried again.
    void apply_pending_snapshot();

    // Whether a block is due: while playing, or during a scrub burst.
    bool wants_block() const { return playing_ || scrub_blocks_ > 0; }
    // Mixes the block at the current position into `out` (overwritten,
    // clamped to [-1, 1]) and moves on by one block.
    void render_block(std::span<float, kBlockSamples> out);

    std::int64_t position() const { return position_; }
    std::uint64_t epoch() const { return epoch_; }
    bool playing() const { return playing_; }
    int scrub_blocks() const { return scrub_blocks_; }
    models::Rational rate() const { return rate_; }
    std::uint32_t sample_rate() const { return sample_rate_; }
    const std::vector<ResolvedSpan>& spans() const { return spans_; }
    std::size_t reader_count() const { return readers_.size(); }
    const RenderCache& cache() const { return cache_; }

private:
    void mix_direct(const ResolvedSpan& span, std::int64_t from, std::int64_t to, std::span<float> out);
    void mix_cached(const ResolvedSpan& span, std::int64_t from, std::int64_t to, std::span<float> out);
    RenderCache::Buffer render_piece(const ResolvedSpan& span, std::int64_t piece);

    std::uint32_t sample_rate_;
    std::int64_t position_ = 0;
    bool playing_ = false;
    int scrub_blocks_ = 0;
    std::uint64_t epoch_ = 0;
    models::Rational rate_{0, 0};
    std::vector<ResolvedSpan> spans_;
    std::optional<AudioSnapshot> pending_;
    std::map<std::pair<std::filesystem::path, std::int64_t>, decoder::audio::AudioReader> readers_;
    RenderCache cache_;
    std::set<std::filesystem::path> failed_;
    std::vector<float> scratch_;
};

// The mixer thread's body: waits up to kMessageWait for messages, handles
// each batch, applies a waiting snapshot once the queue is empty, renders
// blocks while they are due, no message waits and the block queue has room,
// and reports device starvation at debug level. Ends when every sender of
// `messages` is gone or the device callback is.
void mixer_loop(support::Receiver<AudioMsg> messages, std::shared_ptr<BlockQueue> blocks,
                std::shared_ptr<PlaybackShared> shared, std::uint32_t sample_rate,
                std::size_t cache_budget_bytes = kDefaultRenderCacheBytes);

}  // namespace morvane::playback
