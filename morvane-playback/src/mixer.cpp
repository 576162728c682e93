/*
 * Turns playback messages and the audio view of the timeline into mixed stereo blocks for the
 * device callback. mixer_loop owns one PlaybackMixer: each pass drains the waiting messages,
 * applies the latest snapshot and then renders blocks straight into free queue slots. Spans are
 * first resolved from ticks to output frames; clips played as they are get read from their file
 * block by block, while retimed or denoised ones are rendered in pieces that RenderCache holds.
 * Mixer, readers and cache take no locks because they belong to the loop's thread; the channel,
 * the block queue and PlaybackShared are where it meets other threads.
 */
#include "morvane/playback/mixer.hpp"

#include "morvane/decoder/audio/denoise.hpp"
#include "morvane/decoder/audio/stretch.hpp"
#include "morvane/models/clip.hpp"
#include "morvane/support/log.hpp"
#include "morvane/support/thread_name.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <string>
#include <type_traits>

namespace morvane::playback {
namespace log = support::log;

namespace {

constexpr std::string_view kTarget = "morvane_ui::audio::mixer";

__extension__ typedef __int128 i128;

// Saturates instead of wrapping, so an extreme tick or offset ends up at the edge of the 64-bit
// range rather than at a frame of the opposite sign.
std::int64_t clamp_i64(i128 v) {
    constexpr i128 lo = std::numeric_limits<std::int64_t>::min();
    constexpr i128 hi = std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(std::clamp(v, lo, hi));
}

// ticks_to_frames divides by the numerator, so a rate that is not positive has to be turned away
// before the arithmetic.
bool rate_usable(models::Rational rate, std::uint32_t sample_rate) {
    return rate.num >= 1 && rate.den >= 1 && sample_rate != 0;
}

// The tick at `rate` that output frame `position` falls in.
std::int64_t frames_to_ticks(std::int64_t position, models::Rational rate, std::uint32_t sample_rate) {
    // The numerator is only multiplied here, so the denominator and the sample rate are what must
    // not be zero.
    if (sample_rate == 0 || rate.den < 1) return 0;
    return clamp_i64(static_cast<i128>(position) * rate.num / (static_cast<i128>(rate.den) * sample_rate));
}

bool is_constant(const models::ScalarParam& param, float value) {
    const float* c = param.constant_value();
    return c != nullptr && *c == value;
}

// Lets the mixing loops skip the gain calculation for every frame of a clip with constant volume 1
// and no fades.
bool unity_gain(const ResolvedSpan& span) {
    return is_constant(span.volume, 1.0F) && span.fade_in == 0 && span.fade_out == 0;
}

// `clip_frame` counts from the clip's start. Length, volume keyframes and fades must all be in
// output frames too, which ResolvedSpan::resolve sees to.
float gain_at(const ResolvedSpan& span, std::int64_t clip_frame) {
    return models::audio_gain_at(clip_frame, span.end - span.start, span.volume, {span.fade_in, span.fade_in_before},
                                 {span.fade_out, span.fade_out_after});
}

std::vector<RenderKey::CurvePoint> curve_points(const std::optional<models::ScalarParam>& curve) {
    std::vector<RenderKey::CurvePoint> points;
    if (!curve) return points;
    const auto* keyframes = curve->keyframes();
    if (keyframes == nullptr) return points;
    for (const auto& k : *keyframes) points.push_back({k.t, k.v, k.e.kind, k.e.points});
    return points;
}

// Comparing bits keeps key equality reflexive: a NaN matches itself, where == would miss the cache
// on every lookup and render the piece again for each block. The price is that 0.0 and -0.0 count
// as different.
bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

bool same_point(const RenderKey::CurvePoint& a, const RenderKey::CurvePoint& b) {
    return a.tick == b.tick && same_bits(a.value, b.value) && a.easing == b.easing &&
           std::ranges::equal(a.bezier, b.bezier, same_bits);
}

}  // namespace

// Truncates to a whole frame, and gives 0 for an unusable rate. Tick 10 at 25/1 and 48000 Hz is 10
// * 1 * 48000 / 25 = frame 19200.
std::int64_t ticks_to_frames(std::int64_t ticks, models::Rational rate, std::uint32_t sample_rate) {
    if (!rate_usable(rate, sample_rate)) return 0;
    // |ticks| < 2^63 and den x rate < 2^63, so the product fits 128 bits.
    return clamp_i64(static_cast<i128>(ticks) * rate.den * sample_rate / rate.num);
}

// Volume and fades are no part of a key, because mix_cached applies them while mixing: changing
// them reuses the rendered sound. The sample rate is absent as well, since a cache serves one
// mixer with one rate.
bool operator==(const RenderKey& a, const RenderKey& b) {
    return a.path == b.path && std::ranges::equal(a.speed_curve, b.speed_curve, same_point) &&
           a.source_start == b.source_start && a.source_len == b.source_len && a.out_len == b.out_len &&
           same_bits(a.pitch, b.pitch) && a.reversed == b.reversed && a.denoise == b.denoise;
}

// Converts positions, fades and volume keyframes to output frames once per snapshot, so that
// mixing needs no tick arithmetic. The speed curve is the exception: it keeps its ticks. A render
// key is set exactly when the clip is stretched or denoised, and render_block picks the mixing
// path by it.
ResolvedSpan ResolvedSpan::resolve(const AudioSpan& span, models::Rational frame_rate, std::uint32_t sample_rate) {
    ResolvedSpan r;
    r.path = span.path;
    r.volume = span.volume;
    if (const auto* keyframes = span.volume.keyframes()) {
        models::ScalarParam::KeyframeList converted = *keyframes;
        for (auto& k : converted) k.t = ticks_to_frames(k.t, frame_rate, sample_rate);
        r.volume = models::ScalarParam::keyframed(std::move(converted));
    }
    r.speed_curve = span.speed_curve;
    r.start = ticks_to_frames(span.timeline_start, frame_rate, sample_rate);
    r.end = ticks_to_frames(span.timeline_end, frame_rate, sample_rate);
    // The half million rounds a lead of zero or more to the nearest frame: 20833 us at 48000 Hz is
    // 999.984 frames and becomes 1000, where plain division would give 999.
    r.source_start = clamp_i64(static_cast<i128>(ticks_to_frames(span.source_start, span.source_rate, sample_rate)) +
                               (static_cast<i128>(span.source_lead_us) * sample_rate + 500000) / 1000000);
    const bool part = span.whole_duration > 0;
    if (part) r.render_from = ticks_to_frames(span.whole_offset, frame_rate, sample_rate);
    r.fade_in = ticks_to_frames(span.fade_in, frame_rate, sample_rate);
    r.fade_out = ticks_to_frames(span.fade_out, frame_rate, sample_rate);
    r.fade_in_before = ticks_to_frames(span.fade_in_before, frame_rate, sample_rate);
    r.fade_out_after = ticks_to_frames(span.fade_out_after, frame_rate, sample_rate);
    r.stretch = span.stretch;
    // mix_direct does not look at render_from, so a part's offset moves into its source start:
    // with the source at frame 96000 and an offset of 48000 frames, reading begins at 144000.
    if (!span.stretch && !span.denoise) {
        // Read straight from the whole's source at the instant it plays.
        r.source_start = clamp_i64(static_cast<i128>(r.source_start) + r.render_from);
        r.render_from = 0;
    }
    if (span.stretch || span.denoise) {
        // A part's render is its whole's, shared by all its parts.
        const std::int64_t out_len = part ? ticks_to_frames(span.whole_duration, frame_rate, sample_rate)
                                          : clamp_i64(static_cast<i128>(r.end) - r.start);
        RenderKey key;
        key.path = span.path;
        key.speed_curve = curve_points(span.speed_curve);
        // Still the whole's source start, without the part's offset. Putting the offset in would
        // give each part a key of its own and render the same sound again for each.
        key.source_start = r.source_start;
        // Without stretching the source runs at its own speed, so both lengths are equal and
        // output positions serve as source positions in render_piece.
        key.source_len = span.stretch ? ticks_to_frames(span.source_duration, span.source_rate, sample_rate) : out_len;
        key.out_len = out_len;
        key.pitch = span.pitch;
        key.reversed = span.reversed;
        key.denoise = span.denoise;
        r.render_key = std::move(key);
    }
    return r;
}

// ---------------------------------------------------------------- render cache

RenderCache::RenderCache(std::size_t budget_bytes)
    : budget_bytes_(budget_bytes),
      piece_frames_(std::max<std::int64_t>(
          std::min<std::int64_t>(static_cast<std::int64_t>(budget_bytes / 8 / (2 * sizeof(float))),
                                 kMaxRenderPieceFrames),
          static_cast<std::int64_t>(kBlockFrames))) {}

// A hit also renews the entry's last use, which insert goes by when it evicts. The piece number is
// compared first, as it is much cheaper than the path and the curve.
RenderCache::Buffer RenderCache::find(const RenderKey& key, std::int64_t piece) {
    for (Entry& e : entries_) {
        if (e.piece == piece && e.key == key) {
            e.last_use = ++clock_;
            return e.buffer;
        }
    }
    return nullptr;
}

// Does not look for an existing entry, so call it only after find has missed, as mix_cached does;
// a duplicate would count against the budget twice.
void RenderCache::insert(const RenderKey& key, std::int64_t piece, Buffer buffer) {
    // Taken before the buffer is moved into its entry. Only sample bytes count towards the budget.
    // A buffer larger than the whole budget is still stored once the eviction loop has emptied the
    // cache, so bytes_ can exceed the budget.
    const std::size_t size = buffer->size() * sizeof(float);
    // The least recently used go first. A block in progress keeps its own
    // reference to what it mixes, so nothing is freed under it.
    while (!entries_.empty() && bytes_ + size > budget_bytes_) {
        auto oldest = std::ranges::min_element(entries_, {}, &Entry::last_use);
        bytes_ -= oldest->buffer->size() * sizeof(float);
        entries_.erase(oldest);
    }
    bytes_ += size;
    entries_.push_back(Entry{key, piece, std::move(buffer), ++clock_});
}

// The keys are borrowed for the length of the call. Entries that match none of them go, whatever
// room is left.
void RenderCache::retain(const std::vector<const RenderKey*>& keys) {
    std::erase_if(entries_, [&](const Entry& e) {
        const bool keep = std::ranges::any_of(keys, [&](const RenderKey* k) { return *k == e.key; });
        // The byte count can be corrected inside the predicate because erase_if applies it exactly
        // once to each entry.
        if (!keep) bytes_ -= e.buffer->size() * sizeof(float);
        return !keep;
    });
}

// ---------------------------------------------------------------- mixer

PlaybackMixer::PlaybackMixer(std::uint32_t sample_rate, std::size_t cache_budget_bytes)
    : sample_rate_(sample_rate), cache_(cache_budget_bytes) {
    // One block is the most mix_direct reads at a time, so this buffer never has to grow while
    // playing.
    scratch_.resize(kBlockSamples);
}

// Changes only the mixer's own state; sound follows in render_block. The epoch comes from the
// message, not from PlaybackShared, so blocks are stamped with the request they were rendered for,
// and the device drops them if a newer request has been made since.
void PlaybackMixer::handle(AudioMsg message) {
    std::visit(
        [&](auto&& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, AudioMsg::Play>) {
                position_ = ticks_to_frames(m.tick, rate_, sample_rate_);
                playing_ = true;
                scrub_blocks_ = 0;
                epoch_ = m.epoch;
            } else if constexpr (std::is_same_v<M, AudioMsg::Scrub>) {
                position_ = ticks_to_frames(m.tick, rate_, sample_rate_);
                playing_ = false;
                // A scrub sounds for a fixed number of blocks, which render_block counts down; a
                // further scrub starts the count again.
                scrub_blocks_ = kScrubBlocks;
                epoch_ = m.epoch;
            } else if constexpr (std::is_same_v<M, AudioMsg::Pause>) {
                // Position and epoch stay as they are: a pause starts no new playback.
                playing_ = false;
                scrub_blocks_ = 0;
            } else {
                // Only kept here. Of several snapshots in one batch the last replaces the others,
                // and just that one is resolved.
                pending_ = std::move(m.snapshot);
            }
        },
        std::move(message.value));
}

void PlaybackMixer::apply_pending_snapshot() {
    if (!pending_) return;
    AudioSnapshot snapshot = std::move(*pending_);
    pending_.reset();
    const models::Rational new_rate = snapshot.frame_rate;
    // Carries the playhead over by tick, not by time: at 48000 Hz, frame 48000 at 25 fps is tick
    // 25, which at 50 fps lies at frame 24000. It needs the old rate, so rate_ is replaced only at
    // the end.
    if (playing_ && new_rate != rate_ && rate_.num >= 1) {
        const std::int64_t tick = frames_to_ticks(position_, rate_, sample_rate_);
        position_ = ticks_to_frames(tick, new_rate, sample_rate_);
    }

    spans_.clear();
    spans_.reserve(snapshot.spans.size());
    for (const AudioSpan& span : snapshot.spans) spans_.push_back(ResolvedSpan::resolve(span, new_rate, sample_rate_));

    // An open file is kept as long as some span has the same path and start frame, even if the
    // rest of the clip was edited. Its old read position does no harm, since mix_direct seeks
    // before every read.
    std::erase_if(readers_, [&](const auto& entry) {
        return std::ranges::none_of(spans_, [&](const ResolvedSpan& s) {
            return s.start == entry.first.second && s.path == entry.first.first;
        });
    });
    // These point into spans_, so they are collected after it has been rebuilt, and spans_ must
    // not change before retain returns.
    std::vector<const RenderKey*> keys;
    for (const ResolvedSpan& s : spans_) {
        if (s.render_key) keys.push_back(&*s.render_key);
    }
    cache_.retain(keys);
    // Gives files that failed earlier another try, and another warning, with each snapshot.
    failed_.clear();
    rate_ = new_rate;
}

void PlaybackMixer::render_block(std::span<float, kBlockSamples> out) {
    std::fill(out.begin(), out.end(), 0.0F);
    const std::int64_t block_end = clamp_i64(static_cast<i128>(position_) + kBlockFrames);
    for (const ResolvedSpan& span : spans_) {
        // Spans and blocks are half-open ranges. With the block at 2048 to 3072, a span from 3000
        // to 5000 is mixed from 3000 to 3072, its first 72 frames; one that starts at 3072 waits
        // for the next block.
        if (span.start >= block_end || span.end <= position_) continue;
        const std::int64_t from = std::max(position_, span.start);
        const std::int64_t to = std::min(block_end, span.end);
        if (span.render_key) {
            mix_cached(span, from, to, out);
        } else {
            mix_direct(span, from, to, out);
        }
    }
    // Clamped once, after all spans are summed: 0.8 + 0.7 - 0.6 gives 0.9, whereas clamping after
    // each span would give 0.4.
    for (float& s : out) s = std::clamp(s, -1.0F, 1.0F);
    // Moves on by a full block even if spans stayed silent or failed, so the timeline never falls
    // behind the blocks delivered.
    position_ = block_end;
    if (!playing_ && scrub_blocks_ > 0) --scrub_blocks_;
}

// Adds one span's share of the block, read from a file that is opened on first use and then kept
// in readers_.
void PlaybackMixer::mix_direct(const ResolvedSpan& span, std::int64_t from, std::int64_t to, std::span<float> out) {
    const auto key = std::make_pair(span.path, span.start);
    auto it = readers_.find(key);
    if (it == readers_.end()) {
        // Without this a missing file would be opened and logged again for every block.
        if (failed_.contains(span.path)) return;
        auto opened = decoder::audio::AudioReader::open(span.path, sample_rate_);
        if (!opened) {
            log::warn(kTarget, fmt::format("audio open failed: {}", opened.error()),
                      {log::field("path", span.path.string())});
            failed_.insert(span.path);
            return;
        }
        it = readers_.emplace(key, std::move(*opened)).first;
    }
    decoder::audio::AudioReader& reader = it->second;
    const std::int64_t wanted = clamp_i64(static_cast<i128>(span.source_start) + (from - span.start));
    // Seek and read errors silence the span for this block only.
    if (!reader.seek_to_frame(wanted)) return;
    std::int64_t lead = 0;
    // The reader may land after the wanted frame. That many frames then stay silent, so what
    // follows is still in time: wanted 1000, landed at 1200 and 1024 frames to fill leaves 200
    // silent and reads 824. Landing beyond the range leaves nothing to read.
    if (const auto at = reader.position(); at && *at > wanted) lead = std::min(*at - wanted, to - from);
    const std::int64_t count = to - from - lead;
    if (count <= 0) return;
    auto got = reader.read(std::span<float>(scratch_).first(2 * static_cast<std::size_t>(count)));
    if (!got) return;

    const std::int64_t first = from + lead;
    float* dst = out.data() + 2 * (first - position_);
    // The frames actually read, which can be fewer than asked for; the rest of the range keeps
    // what other spans put there.
    const auto n = static_cast<std::int64_t>(*got);
    if (unity_gain(span)) {
        // Adds rather than assigns, because overlapping spans share the block.
        for (std::size_t i = 0; i < 2 * static_cast<std::size_t>(n); ++i) dst[i] += scratch_[i];
        return;
    }
    for (std::int64_t j = 0; j < n; ++j) {
        const float g = gain_at(span, first + j - span.start);
        dst[2 * j] += g * scratch_[2 * j];
        dst[2 * j + 1] += g * scratch_[2 * j + 1];
    }
}

// Adds one span's share of the block from rendered pieces, rendering those the cache lacks. The
// range may cross from one piece into the next, hence the loop. A missing piece is rendered on the
// calling thread, and the block waits for it.
void PlaybackMixer::mix_cached(const ResolvedSpan& span, std::int64_t from, std::int64_t to, std::span<float> out) {
    const RenderKey& key = *span.render_key;
    const std::int64_t piece_frames = cache_.piece_frames();
    const bool unity = unity_gain(span);
    std::int64_t j = from - span.start;
    const std::int64_t j_end = to - span.start;
    while (j < j_end) {
        // The frame within the whole's render, which is how parts of one whole come to find the
        // same pieces.
        const std::int64_t at = span.render_from + j;
        const std::int64_t piece = at / piece_frames;
        RenderCache::Buffer buffer = cache_.find(key, piece);
        if (!buffer) {
            // Checked only after the cache has missed, so pieces rendered before a failure go on
            // playing.
            if (failed_.contains(span.path)) return;
            buffer = render_piece(span, piece);
            if (!buffer) return;
            cache_.insert(key, piece, buffer);
        }
        // The piece's start counted from the clip's start, negative if it begins before the clip
        // does. With pieces of 4096 frames and render_from 5000, j = 3000 is render frame 8000 in
        // piece 1; that piece starts at -904, so frame 3904 of the buffer is read.
        const std::int64_t piece_start = piece * piece_frames - span.render_from;
        const std::int64_t stop = std::min(j_end, piece_start + static_cast<std::int64_t>(buffer->size() / 2));
        // A piece can hold fewer frames than piece_frames, at the end of the render for one. The
        // loop would then find the same piece again without advancing, so the rest is left silent.
        if (j >= stop) return;
        const float* src = buffer->data();
        for (; j < stop; ++j) {
            const float g = unity ? 1.0F : gain_at(span, j);
            const std::size_t o = 2 * static_cast<std::size_t>(span.start + j - position_);
            const std::size_t r = 2 * static_cast<std::size_t>(j - piece_start);
            out[o] += g * src[r];
            out[o + 1] += g * src[r + 1];
        }
    }
}

// Renders one piece of the span's whole, or returns null after logging and marking the path as
// failed.
RenderCache::Buffer PlaybackMixer::render_piece(const ResolvedSpan& span, std::int64_t piece) {
    const RenderKey& key = *span.render_key;
    const std::int64_t n = key.out_len;
    const std::int64_t l = key.source_len;
    // Both ends are held to the render's length: with pieces of 4096 frames and 10000 in all,
    // piece 2 covers 8192 to 10000, and a piece past the end is empty.
    const std::int64_t a = std::min(piece * cache_.piece_frames(), n);
    const std::int64_t b = std::min(a + cache_.piece_frames(), n);
    // The piece's share of the source in play order, and where it lies in the
    // file (counted back from the end when reversed).
    const auto source_at = [&](std::int64_t o) { return n <= 0 ? 0 : clamp_i64(static_cast<i128>(o) * l / n); };
    // With a source of 20000 frames from 1000 on and an output of 10000, output 4096 to 8192 takes
    // source 8192 to 16384. That lies at 9192 in the file, or reversed at 1000 + 20000 - 16384 =
    // 4616.
    const auto file_start = [&](std::int64_t from, std::int64_t to) {
        return key.reversed ? clamp_i64(static_cast<i128>(key.source_start) + l - to)
                            : clamp_i64(static_cast<i128>(key.source_start) + from);
    };

    // `made` is assigned in every branch below. `denoised` starts out as success, so a piece that
    // needs no noise reduction passes the check after them.
    std::expected<std::vector<float>, decoder::DecodeError> made;
    // The noise reduction of a retimed piece hears the sound that plays before
    // it first: the source before it retimed alike, or for a piece of a speed
    // curve past the clip's start, the curve's own render before the piece.
    std::expected<void, decoder::DecodeError> denoised;
    const double speed_ratio = n <= 0 ? 1.0 : static_cast<double>(l) / static_cast<double>(n);
    if (span.stretch && !span.speed_curve) {
        // Both ends go through the same mapping, so one piece's source ends exactly where the next
        // one's begins, with no frame lost or repeated to rounding.
        const std::int64_t sa = source_at(a);
        const std::int64_t sb = source_at(b);
        made = decoder::audio::render_stretched(span.path, sample_rate_, file_start(sa, sb), sb - sa, b - a,
                                                key.reversed, key.pitch);
        if (made && key.denoise) {
            denoised = decoder::audio::denoise_retimed(*made, span.path, sample_rate_, file_start(sa, sb), sb - sa,
                                                       key.reversed, speed_ratio, key.pitch);
        }
    } else if (span.stretch) {
        // Under a curve a piece's source is not proportional to its place in the output, so the
        // call gets the whole source, the whole length and the range wanted.
        made = decoder::audio::render_curve_stretched(span.path, sample_rate_, key.source_start, l, n, key.reversed,
                                                      key.pitch, *span.speed_curve, {a, b});
        if (made && key.denoise && a == 0) {
            denoised = decoder::audio::denoise_retimed(*made, span.path, sample_rate_, key.source_start, l,
                                                       key.reversed, speed_ratio, key.pitch);
        } else if (made && key.denoise) {
            // Held at the start of the render when the piece begins less than a full lead-in after
            // it.
            const std::int64_t lead_from =
                std::max<std::int64_t>(a - decoder::audio::denoise_lead_in_frames(sample_rate_), 0);
            auto lead_in =
                decoder::audio::render_curve_stretched(span.path, sample_rate_, key.source_start, l, n, key.reversed,
                                                       key.pitch, *span.speed_curve, {lead_from, a});
            if (lead_in) {
                decoder::audio::denoise_interleaved(*made, *lead_in);
            } else {
                denoised = std::unexpected(lead_in.error());
            }
        }
    } else {
        // Reached only by clips that are denoised but not stretched, because a render key implies
        // one or the other. Equal source and output lengths mean no change of speed.
        made = decoder::audio::render_denoised(span.path, sample_rate_, file_start(a, b), b - a, b - a, key.reversed);
    }
    // Merges both outcomes, so a failed noise reduction fails the piece instead of letting it play
    // with the noise left in.
    if (made && !denoised) made = std::unexpected(denoised.error());
    if (!made) {
        log::warn(kTarget, fmt::format("audio render failed: {}", made.error()),
                  {log::field("path", span.path.string())});
        failed_.insert(span.path);
        return nullptr;
    }
    return std::make_shared<const std::vector<float>>(std::move(*made));
}

// ---------------------------------------------------------------- thread body

void mixer_loop(support::Receiver<AudioMsg> messages, std::shared_ptr<BlockQueue> blocks,
                std::shared_ptr<PlaybackShared> shared, std::uint32_t sample_rate, std::size_t cache_budget_bytes) {
    support::set_current_thread_name("morvane-audio-mixer");
    PlaybackMixer mixer(sample_rate, cache_budget_bytes);
    std::uint64_t last_underruns = 0;
    // `mark` is the queue's push count when this epoch began; the two change together.
    std::uint64_t mark_epoch = mixer.epoch();
    std::uint64_t mark = blocks->pushed();
    while (true) {
        // The wait also paces the loop: a timeout is no error here, but the moment to top up the
        // queue.
        auto first = messages.recv_timeout(kMessageWait);
        // No sender is left, so no further request can arrive and the thread ends.
        if (!first && first.error() == support::RecvError::Disconnected) return;
        if (first) {
            mixer.handle(std::move(*first));
            while (auto more = messages.try_recv()) mixer.handle(std::move(*more));
            // Applied after the whole batch, so a run of quick edits costs one resolve.
            mixer.apply_pending_snapshot();
        }
        // Nothing rendered from here on could ever be played.
        if (blocks->consumer_gone()) return;
        // Blocks of an earlier epoch still waiting are dropped by the device
        // unheard: only this epoch's count against the capacity, so a new
        // playback is fed at once rather than after the device's next
        // buffer.
        if (mixer.epoch() != mark_epoch) {
            mark_epoch = mixer.epoch();
            // Say 10 blocks were pushed and 6 of them still wait: counted from mark 10 none do,
            // and the new playback may fill its full capacity.
            mark = blocks->pushed();
        }
        // Read again on every pass, because the device reports its buffer size only once its
        // callback runs, and may ask for another size later.
        const std::size_t capacity = block_queue_capacity(shared->device_buffer_frames.load(std::memory_order_relaxed));
        // A waiting message stops the feeding after the current block, so a seek or pause is not
        // held up until the queue is full. has_room is needed besides the capacity, since blocks
        // of older epochs still occupy slots.
        while (mixer.wants_block() && messages.pending() == 0 && blocks->has_room() &&
               blocks->waiting_since(mark) < capacity) {
            AudioBlock& block = blocks->next_slot();
            mixer.render_block(block.samples);
            block.epoch = mixer.epoch();
            // Must come last: it hands the slot to the device callback, so samples and epoch have
            // to be complete by then.
            blocks->push();
        }
        const std::uint64_t underruns = shared->underruns.load(std::memory_order_acquire);
        // The counter is never reset, so only a rise since the last pass is logged.
        if (underruns > last_underruns) {
            log::debug(kTarget, "audio underruns (device starved)", {log::field("underruns", underruns)});
        }
        last_underruns = underruns;
    }
}

}  // namespace morvane::playback
