#include "morvane/decoder/audio/playback.hpp"

#include "audio/damage.hpp"
#include "audio/resample.hpp"
#include "ffmpeg.hpp"

extern "C" {
#include <libavutil/intreadwrite.h>
}
#include "morvane/support/log.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <string_view>

namespace morvane::decoder::audio {
namespace log = support::log;

namespace {

constexpr std::string_view kTarget = "morvane_decoder::audio::playback";
// Forward hops up to one second at 48 kHz decode through instead of seeking,
// so that block-by-block repositioning never flushes the decoder.
constexpr std::int64_t kShortHopFrames = 48000;
constexpr std::int64_t kPreRollUs = 200000;
constexpr int kDrainSamples = 4096;

std::int64_t clamp_to_i64(Int128 v) {
    if (v < 0) return 0;
    if (v > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(v);
}

// The smallest step, in source samples, between the starts of two decoded
// frames of a stream, or 0 when the codec has no such grid: Opus frames last
// multiples of 2.5 ms, Vorbis packets decode to multiples of a quarter of its
// short block, other codecs have one frame size (AAC, AC-3, MP2).
std::int64_t frame_grid(const AVCodecParameters& par, std::int64_t rate) {
    switch (par.codec_id) {
        case AV_CODEC_ID_OPUS: return rate / 400;
        case AV_CODEC_ID_VORBIS: {
            // The identification header, first of the three Xiph-laced headers,
            // holds both block sizes' exponents at byte 28.
            const std::uint8_t* data = par.extradata;
            const int size = par.extradata_size;
            if (data == nullptr || size < 3 || data[0] != 2) return 0;
            int pos = 1;
            for (int laced = 0; laced < 2; ++laced) {
                while (pos < size && data[pos] == 255) ++pos;
                ++pos;
            }
            if (pos + 29 > size || data[pos] != 1 || std::memcmp(data + pos + 1, "vorbis", 6) != 0) return 0;
            const int short_exponent = data[pos + 28] & 0x0F;
            if (short_exponent < 6 || short_exponent > 13) return 0;
            return (std::int64_t{1} << short_exponent) / 4;
        }
        default: return par.frame_size > 0 ? par.frame_size : 0;
    }
}

AVChannelLayout stereo_layout() {
    AVChannelLayout layout{};
    av_channel_layout_from_mask(&layout, AV_CH_LAYOUT_STEREO);
    return layout;
}

}  // namespace

struct AudioReader::State {
    std::optional<std::int64_t> position;
    std::vector<float> pending;
    std::size_t pending_pos = 0;
    std::filesystem::path path;
    std::optional<Mp3SeekIndex> mp3_index;
    AudioInput in;
    SwrContextPtr resampler;
    AVRational time_base{0, 1};
    // Output frame 0 in stream ticks (see media_origin); absent in a file
    // that gives no start until its first frame is decoded.
    std::optional<std::int64_t> origin_ticks;
    // Containers that round timestamps coarser than a sample (Matroska and
    // WebM to the millisecond) would carry that error into every position
    // after a seek. Frames start on a grid counted exactly from the stream's
    // second frame (the first may be shortened by the encoder delay), so a
    // rounded timestamp is moved to the nearest grid point, when the
    // rounding is less than half a grid step.
    std::int64_t grid_samples = 0;
    std::optional<std::int64_t> grid_anchor;
    // PCM has no frame size of its own, but muxers mostly write its packets
    // at one size, with no encoder delay before the first. The grid is then
    // the size of the stream's first two frames, when they agree (else there
    // is none), and a timestamp moves to a grid point only when it lies
    // within its own rounding (half a tick, `tick_samples`) of it.
    bool learns_grid = false;
    bool grid_learnt = false;
    std::int64_t tick_samples = 0;
    // No demuxer seek has happened yet: the next frame is the stream's first.
    bool at_stream_start = true;
    // The stream's first frame is being placed (see place_first_frame).
    bool placing_stream_start = false;
    // Output frame where the sound starts, once a read from the stream's start
    // has placed it, and whether the reader still stands there with nothing
    // read. A timestamp seek that lands on the stream's first packet does not
    // always decode it as a read from the start does (AAC after a second such
    // seek), so targets that near the start restart from it instead.
    std::optional<std::int64_t> sound_start;
    bool at_sound_start = false;
    // Vorbis in Ogg: the demuxer times the packets of a page back from the
    // page's end, guessing that the block before a short block was short too,
    // so a short block after a long one is stamped late by the difference
    // (448 samples with blocks of 256 and 2048), and a seek landing there
    // would place the sound that much early. A long block states the size of
    // the block before it, and a short block after a short one is guessed
    // right, so of two consecutive frames one is always stamped right and
    // neither is stamped early: the first frame after opening or a seek is
    // placed by the earlier of its own start and the one the next frame's
    // timestamp implies. That next frame waits in `lookahead`.
    bool checks_first_stamp = false;
    ffmpeg::FramePtr lookahead;
    bool has_lookahead = false;
    // Ogg: the demuxer remembers every packet it has read under the byte
    // position of the page the packet starts on, and a later seek may start
    // at such a page while taking the time of a packet further into it. On
    // the last page of the stream, whose packets the demuxer cannot time by
    // itself, the packets then count on from that later time, and the sound
    // comes out early by up to a page. A demuxer opened afresh knows no such
    // times and never lands on the last page, so each seek starts from one.
    bool seeks_afresh = false;
    std::uint32_t out_rate = 0;
    bool eof_sent = false;
    bool drained = false;
    bool is_mp3 = false;
    bool index_attempted = false;
    ffmpeg::PacketPtr packet;
    ffmpeg::FramePtr frame;
    ffmpeg::FramePtr converted;
    ffmpeg::FramePtr trimmed;
    std::int64_t in_rate = 0;
    // Source sample (counted from the origin) of the next decoded sample,
    // when a byte seek knows it better than the frames' timestamps.
    std::optional<std::int64_t> sync_sample;
    // Source sample just after the last frame decoded, once `position` is
    // known: where the next frame starts.
    std::optional<std::int64_t> source_next;
    // After a byte seek the demuxer takes the first packet it reads for the
    // stream's first and asks the decoder to drop the encoder delay from it
    // again. Positions there come from the index, where the delay lies before
    // frame 0 and is dropped by position, so that request is cancelled.
    bool cancel_start_skip = false;
    // Damage in the file: refused packets skipped, missing frames made
    // silence (see DamageTolerance). Gaps are not looked for in MP3, whose
    // timestamps after a byte seek are unknown to the demuxer.
    DamageTolerance damage;
    bool checks_gaps = true;
    // Source samples of silence still to deliver before the frame waiting in
    // `lookahead`, whose gap is then settled.
    std::int64_t silence_owed = 0;
    bool gap_settled = false;

    std::int64_t container_start_ticks() const {
        return av_rescale_q(ffmpeg::container_start_us(*in.input), AV_TIME_BASE_Q, time_base);
    }

    // Decodes the stream's first frame before the first seek when the origin
    // or the frame grid depend on it; it stays pending for the next read.
    std::expected<void, DecodeError> ensure_started() {
        if (!at_stream_start || (origin_ticks && grid_samples == 0 && !learns_grid)) return {};
        auto more = refill_pending();
        if (!more) return std::unexpected(more.error());
        at_stream_start = false;
        // The second frame tells whether the first one's size is the grid.
        while (learns_grid && !grid_learnt && *more) {
            more = refill_pending();
            if (!more) return std::unexpected(more.error());
        }
        return {};
    }

    std::size_t available() const { return (pending.size() - pending_pos) / 2; }

    // The source sample (counted from the origin) where the sound ends, where
    // the reader knows it.
    std::optional<std::int64_t> sound_end() const {
        if (!mp3_index || !mp3_index->end_pts() || !origin_ticks) return std::nullopt;
        return samples_of_ticks(*mp3_index->end_pts());
    }

    std::expected<void, DecodeError> rebuild_resampler() {
        const AVChannelLayout out = stereo_layout();
        auto swr = make_resampler(*in.decoder, *in.source_layout->get(), out, static_cast<int>(out_rate));
        if (!swr) return std::unexpected(swr.error());
        resampler = std::move(*swr);
        return {};
    }

    std::expected<void, DecodeError> prepare_converted(int capacity) {
        av_frame_unref(converted.get());
        converted->format = AV_SAMPLE_FMT_FLT;
        converted->sample_rate = static_cast<int>(out_rate);
        const AVChannelLayout out = stereo_layout();
        if (int ret = av_channel_layout_copy(&converted->ch_layout, &out); ret < 0) {
            return std::unexpected(DecodeError::decode(ret));
        }
        if (capacity > 0) {
            converted->nb_samples = capacity;
            if (int ret = av_frame_get_buffer(converted.get(), 0); ret < 0) {
                return std::unexpected(DecodeError::decode(ret));
            }
        }
        return {};
    }

    // Source samples from the origin to a timestamp, rounded to the nearest.
    std::int64_t samples_of_ticks(std::int64_t ticks) const {
        const Int128 den = time_base.den >= 1 ? time_base.den : 1;
        const Int128 num = static_cast<Int128>(ticks - origin_ticks.value_or(ticks)) * time_base.num * in_rate;
        const Int128 q = num >= 0 ? (2 * num + den) / (2 * den) : -((-2 * num + den) / (2 * den));
        return static_cast<std::int64_t>(std::clamp<Int128>(q, std::numeric_limits<std::int64_t>::min() / 4,
                                                            std::numeric_limits<std::int64_t>::max() / 4));
    }

    // Fixes `position` from the first frame decoded after opening or a seek.
    // Resampling restarts at a source sample that falls exactly on an output
    // frame, so the output is the same, sample for sample, as when the file
    // is decoded from its start; the few source samples before that point
    // (and any before the origin) are dropped. Returns the frame to convert,
    // or null when the whole frame lies before that point.
    std::expected<AVFrame*, DecodeError> place_first_frame() {
        std::optional<std::int64_t> stamp = ffmpeg::frame_timestamp(*frame);
        if (checks_first_stamp && stamp && !sync_sample) {
            auto next = receive_into(*lookahead);
            if (!next) return std::unexpected(next.error());
            has_lookahead = *next;
            const std::optional<std::int64_t> next_stamp =
                has_lookahead ? ffmpeg::frame_timestamp(*lookahead) : std::nullopt;
            if (next_stamp) {
                const std::int64_t implied =
                    *next_stamp - av_rescale_q(frame->nb_samples, AVRational{1, static_cast<int>(in_rate)}, time_base);
                stamp = std::min(*stamp, implied);
            }
        }
        if (!origin_ticks) origin_ticks = stamp.value_or(container_start_ticks());
        const bool exact = sync_sample.has_value();
        std::int64_t first = exact ? *sync_sample : samples_of_ticks(stamp.value_or(*origin_ticks));
        sync_sample.reset();
        if (at_stream_start) {
            at_stream_start = false;
            placing_stream_start = true;
            if (learns_grid) grid_samples = frame->nb_samples > 2 * tick_samples ? frame->nb_samples : 0;
            if (grid_samples > 0) grid_anchor = first + frame->nb_samples;
            grid_learnt = learns_grid && grid_samples == 0;
        } else if (grid_anchor && grid_samples > 0 && !exact && (!learns_grid || grid_learnt)) {
            const std::int64_t off = first - *grid_anchor;
            const std::int64_t half = grid_samples / 2;
            const std::int64_t steps = off >= 0 ? (off + half) / grid_samples : -((-off + half) / grid_samples);
            const std::int64_t snapped = *grid_anchor + steps * grid_samples;
            if (!learns_grid || std::abs(snapped - first) <= tick_samples / 2 + 1) first = snapped;
        }
        const std::int64_t g = std::gcd(in_rate, static_cast<std::int64_t>(out_rate));
        const std::int64_t step_in = in_rate / g;
        const std::int64_t step_out = static_cast<std::int64_t>(out_rate) / g;
        std::int64_t start = std::max<std::int64_t>(first, 0);
        // With rates that share almost no common grid, dropping up to the
        // next common point would lose audible time; start where the frame
        // does and accept a fraction of a sample of offset.
        const bool align = step_in <= std::max<std::int64_t>(in_rate / 50, 1);
        if (align) start = (start + step_in - 1) / step_in * step_in;
        const std::int64_t drop = start - first;
        if (drop >= frame->nb_samples) {
            sync_sample = first + frame->nb_samples;
            return nullptr;
        }
        if (align) {
            position = start / step_in * step_out;
        } else {
            position = clamp_to_i64(static_cast<Int128>(start) * out_rate / in_rate);
        }
        source_next = first + frame->nb_samples;
        if (placing_stream_start) {
            placing_stream_start = false;
            sound_start = position;
            at_sound_start = true;
        }
        if (drop <= 0) return frame.get();

        av_frame_unref(trimmed.get());
        trimmed->format = frame->format;
        trimmed->sample_rate = frame->sample_rate;
        trimmed->nb_samples = frame->nb_samples - static_cast<int>(drop);
        int ret = av_channel_layout_copy(&trimmed->ch_layout, &frame->ch_layout);
        if (ret >= 0) ret = av_frame_get_buffer(trimmed.get(), 0);
        if (ret >= 0) {
            ret = av_samples_copy(trimmed->extended_data, frame->extended_data, 0, static_cast<int>(drop),
                                  trimmed->nb_samples, frame->ch_layout.nb_channels,
                                  static_cast<AVSampleFormat>(frame->format));
        }
        if (ret < 0) return std::unexpected(DecodeError::decode(ret));
        return trimmed.get();
    }

    void push_converted(const AVFrame& f) {
        if (f.data[0] == nullptr || f.nb_samples <= 0) return;
        const auto* samples = reinterpret_cast<const float*>(f.data[0]);
        pending.insert(pending.end(), samples, samples + 2 * static_cast<std::size_t>(f.nb_samples));
    }

    std::expected<bool, DecodeError> drain() {
        if (drained) return false;
        drained = true;
        if (!prepare_converted(kDrainSamples)) return false;
        converted->nb_samples = kDrainSamples;
        if (swr_convert_frame(resampler.get(), converted.get(), nullptr) < 0) return false;
        if (converted->nb_samples <= 0) return false;
        push_converted(*converted);
        return available() > 0;
    }

    // The decoder's next frame into `into`: false at the end of the stream.
    std::expected<bool, DecodeError> receive_into(AVFrame& into) {
        // After a byte seek the packets' requests to drop the encoder delay
        // are cancelled (see cancel_start_skip).
        auto before_send = [this](AVPacket& packet) {
            if (!cancel_start_skip) return;
            std::size_t size = 0;
            std::uint8_t* skip = av_packet_get_side_data(&packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
            if (skip != nullptr && size >= 4) AV_WL32(skip, 0);
        };
        while (true) {
            auto got =
                ffmpeg::receive_frame(*in.input, in.stream_index, *in.decoder, *packet, eof_sent, into, before_send);
            if (got) return *got;
            if (auto absorbed = damage.absorb(got.error(), *in.decoder, eof_sent); !absorbed) {
                return std::unexpected(absorbed.error());
            }
        }
    }

    // The next decoded frame into `frame`: the one looked at ahead, if any.
    std::expected<bool, DecodeError> next_frame() {
        if (!has_lookahead) return receive_into(*frame);
        has_lookahead = false;
        av_frame_unref(frame.get());
        av_frame_move_ref(frame.get(), lookahead.get());
        return true;
    }

    void drop_lookahead() {
        has_lookahead = false;
        av_frame_unref(lookahead.get());
        silence_owed = 0;
        gap_settled = false;
        damage.reset();
    }

    // Converts `samples` source samples of silence, as if decoded.
    std::expected<void, DecodeError> convert_silence(std::int64_t samples) {
        av_frame_unref(trimmed.get());
        trimmed->format = in.decoder->sample_fmt;
        trimmed->sample_rate = static_cast<int>(in_rate);
        trimmed->nb_samples = static_cast<int>(samples);
        int ret = av_channel_layout_copy(&trimmed->ch_layout, in.source_layout->get());
        if (ret >= 0) ret = av_frame_get_buffer(trimmed.get(), 0);
        if (ret >= 0) {
            ret = av_samples_set_silence(trimmed->extended_data, 0, trimmed->nb_samples, trimmed->ch_layout.nb_channels,
                                         in.decoder->sample_fmt);
        }
        if (ret >= 0) {
            if (auto prepared = prepare_converted(0); !prepared) ret = prepared.error().ffmpeg_error();
        }
        if (ret >= 0) ret = swr_convert_frame(resampler.get(), converted.get(), trimmed.get());
        av_frame_unref(trimmed.get());
        if (ret < 0) return std::unexpected(DecodeError::decode(ret));
        push_converted(*converted);
        return {};
    }

    // Whether the frame just decoded lies past a gap in the stream, which it
    // then waits out in `lookahead` while the gap's silence is delivered.
    bool defer_past_gap() {
        if (!checks_gaps || !position || !source_next || gap_settled) {
            gap_settled = false;
            return false;
        }
        const std::optional<std::int64_t> stamp = ffmpeg::frame_timestamp(*frame);
        if (!stamp) return false;
        const std::int64_t owed = damage.silence_before(samples_of_ticks(*stamp), *source_next, in_rate, grid_samples);
        if (owed <= 0) return false;
        log::debug(kTarget, "gap in the sound filled with silence", {log::field("samples", owed)});
        silence_owed = owed;
        gap_settled = true;
        av_frame_unref(lookahead.get());
        av_frame_move_ref(lookahead.get(), frame.get());
        has_lookahead = true;
        return true;
    }

    std::expected<bool, DecodeError> refill_pending() {
        if (pending_pos >= pending.size()) {
            pending.clear();
            pending_pos = 0;
        }
        while (true) {
            if (silence_owed > 0) {
                // At most a second at a time, so that a long gap never fills
                // memory.
                const std::int64_t chunk = std::min(silence_owed, in_rate);
                if (auto silent = convert_silence(chunk); !silent) return std::unexpected(silent.error());
                silence_owed -= chunk;
                *source_next += chunk;
                if (available() > 0) return true;
                continue;
            }
            auto got = next_frame();
            if (!got) return std::unexpected(got.error());
            if (!*got) return drain();
            if (defer_past_gap()) continue;
            damage.frame_received();
            if (!names_channels(frame->ch_layout)) {
                av_channel_layout_uninit(&frame->ch_layout);
                av_channel_layout_copy(&frame->ch_layout, in.source_layout->get());
            }
            AVFrame* source = frame.get();
            if (!position) {
                auto placed = place_first_frame();
                if (!placed) {
                    av_frame_unref(frame.get());
                    return std::unexpected(placed.error());
                }
                if (*placed == nullptr) {
                    av_frame_unref(frame.get());
                    continue;
                }
                source = *placed;
            } else if (source_next) {
                *source_next += frame->nb_samples;
                if (learns_grid && !grid_learnt) {
                    grid_learnt = true;
                    if (frame->nb_samples != grid_samples) {
                        grid_samples = 0;
                        grid_anchor.reset();
                    }
                }
            }
            // The part of the frame past the end of the sound, as a read from
            // the start ends it, is dropped: after a byte seek the decoder is
            // not asked to drop an MP3's padding (see Mp3SeekIndex::end_pts).
            if (const auto end = sound_end(); end && source_next && *source_next > *end) {
                const std::int64_t keep = source->nb_samples - (*source_next - *end);
                if (keep <= 0) {
                    av_frame_unref(frame.get());
                    av_frame_unref(trimmed.get());
                    continue;
                }
                source->nb_samples = static_cast<int>(keep);
            }
            auto prepared = prepare_converted(0);
            if (!prepared) {
                av_frame_unref(frame.get());
                return std::unexpected(prepared.error());
            }
            const int ret = swr_convert_frame(resampler.get(), converted.get(), source);
            av_frame_unref(frame.get());
            av_frame_unref(trimmed.get());
            if (ret < 0) return std::unexpected(DecodeError::decode(ret));
            push_converted(*converted);
            if (available() > 0) return true;
        }
    }

    std::expected<void, DecodeError> discard_until(std::int64_t target) {
        while (true) {
            if (position) {
                if (*position >= target) return {};
                const std::int64_t missing = target - *position;
                const auto skip = static_cast<std::int64_t>(
                    std::min<std::uint64_t>(available(), static_cast<std::uint64_t>(missing)));
                pending_pos += 2 * static_cast<std::size_t>(skip);
                *position += skip;
                if (skip > 0) at_sound_start = false;
                if (missing <= static_cast<std::int64_t>(available()) + skip) return {};
            }
            auto more = refill_pending();
            if (!more) return std::unexpected(more.error());
            if (!*more) return {};
        }
    }

    // Flushes the decoder and starts conversion afresh after the demuxer has
    // been repositioned.
    std::expected<void, DecodeError> restart_after_seek() {
        avcodec_flush_buffers(in.decoder.get());
        drop_lookahead();
        at_stream_start = false;
        placing_stream_start = false;
        at_sound_start = false;
        if (auto rebuilt = rebuild_resampler(); !rebuilt) return rebuilt;
        eof_sent = false;
        drained = false;
        pending.clear();
        pending_pos = 0;
        return {};
    }

    // Decodes from the stream's first packet again, as a fresh reader does,
    // with the decoder's state at its start (an Opus decoder's pre-skip among
    // it) renewed by opening the file afresh. A demuxer's seek to the start
    // cannot stand in for this: Matroska and WebM skip the blocks that lie
    // before the cue's time, and an Opus stream's first block lies there, by
    // the encoder delay, so the decoder would start a packet late and without
    // the pre-roll its output needs to match a sequential decode.
    std::expected<void, DecodeError> restart_from_stream_start(std::int64_t target) {
        auto reopened = open_audio_input(path);
        if (!reopened) return std::unexpected(reopened.error());
        in = std::move(*reopened);
        drop_lookahead();
        if (auto rebuilt = rebuild_resampler(); !rebuilt) return rebuilt;
        eof_sent = false;
        drained = false;
        pending.clear();
        pending_pos = 0;
        at_stream_start = true;
        position.reset();
        sync_sample.reset();
        cancel_start_skip = false;
        return discard_until(target);
    }

    // Seeks by byte offset to a known MP3 frame; false when the byte seek
    // cannot be used (then the timestamp seek takes over).
    std::expected<bool, DecodeError> try_mp3_seek(std::int64_t target) {
        if (!index_attempted) {
            index_attempted = true;
            auto built = Mp3SeekIndex::build(path);
            if (built) {
                mp3_index = std::move(*built);
            } else {
                log::debug(kTarget, "mp3 seek index unavailable; using pts seek",
                           {log::field("error", built.error().message())});
            }
        }
        if (!mp3_index || time_base.num < 1 || time_base.den < 1) return false;

        const Int128 wide =
            static_cast<Int128>(target) * time_base.den / (static_cast<Int128>(out_rate) * time_base.num);
        const std::int64_t target_ts = clamp_to_i64(wide + origin_ticks.value_or(0));
        // Start a quarter of a second early: the decoder needs a few frames
        // (bit reservoir, overlap) before its output is exact.
        const std::int64_t margin =
            std::max<std::int64_t>(time_base.den / (4 * static_cast<std::int64_t>(time_base.num)), 1);
        const std::int64_t key = std::max<std::int64_t>(target_ts - margin, 0);
        const Mp3IndexEntry& entry = mp3_index->entry_at_or_before(key);

        if (av_seek_frame(in.input.get(), in.stream_index, entry.pos, AVSEEK_FLAG_BYTE) < 0) {
            log::debug(kTarget, "mp3 byte seek rejected; using pts seek", {log::field("byte", entry.pos)});
            return false;
        }
        if (auto restarted = restart_after_seek(); !restarted) return std::unexpected(restarted.error());
        position.reset();
        sync_sample = samples_of_ticks(entry.pts);
        cancel_start_skip = true;
        if (auto discarded = discard_until(target); !discarded) return std::unexpected(discarded.error());
        return true;
    }

    std::expected<void, DecodeError> seek_to_frame(std::int64_t frame_index) {
        const std::int64_t target = std::max<std::int64_t>(frame_index, 0);
        if (auto started = ensure_started(); !started) return started;
        if (position && *position == target) return {};
        if (position && target > *position && target - *position <= kShortHopFrames) return discard_until(target);

        if (is_mp3) {
            auto done = try_mp3_seek(target);
            if (!done) return std::unexpected(done.error());
            if (*done) return {};
        }

        const Int128 target_us_wide = static_cast<Int128>(target) * 1000000 / out_rate;
        const Int128 sound_start_us = static_cast<Int128>(sound_start.value_or(0)) * 1000000 / out_rate;
        if (target_us_wide - kPreRollUs <= sound_start_us) {
            // Sound that starts after the target starts where it starts.
            if (at_sound_start && sound_start && target <= *sound_start) return {};
            return restart_from_stream_start(target);
        }
        const std::int64_t origin_us =
            av_rescale_q(origin_ticks.value_or(container_start_ticks()), time_base, AV_TIME_BASE_Q);
        const std::int64_t us = std::max<std::int64_t>(clamp_to_i64(target_us_wide) - kPreRollUs, 0) + origin_us;
        if (seeks_afresh) {
            auto reopened = open_audio_input(path);
            if (!reopened) return std::unexpected(reopened.error());
            in = std::move(*reopened);
        }
        // Ogg seeks by the granules of the stream it is told: by the sound's
        // own, a picture's pages (Theora) cannot land it where its packets'
        // times are still unknown.
        const int seek_stream = seeks_afresh ? in.stream_index : -1;
        const std::int64_t seek_ts = seek_stream < 0 ? us : av_rescale_q(us, AV_TIME_BASE_Q, time_base);
        if (avformat_seek_file(in.input.get(), seek_stream, std::numeric_limits<std::int64_t>::min(), seek_ts, seek_ts,
                               0) < 0) {
            log::debug(kTarget, "audio seek failed; decoding from current position",
                       {log::field("target", target), log::field("us", us)});
        }
        if (auto restarted = restart_after_seek(); !restarted) return restarted;
        position.reset();
        sync_sample.reset();
        // A frame shortened by the encoder delay would no longer start on the
        // grid; it is kept whole and the part before frame 0 dropped by
        // position instead.
        cancel_start_skip = grid_anchor.has_value();
        return discard_until(target);
    }

    std::expected<std::size_t, DecodeError> read(std::span<float> out) {
        const std::size_t wanted = out.size() / 2;
        std::size_t written = 0;
        while (written < wanted) {
            if (available() == 0) {
                auto more = refill_pending();
                if (!more) return std::unexpected(more.error());
                if (!*more) break;
                continue;
            }
            const std::size_t n = std::min(wanted - written, available());
            std::memcpy(out.data() + 2 * written, pending.data() + pending_pos, 2 * n * sizeof(float));
            pending_pos += 2 * n;
            written += n;
            if (n > 0) at_sound_start = false;
            if (position) *position += static_cast<std::int64_t>(n);
        }
        return written;
    }
};

std::expected<AudioReader, DecodeError> AudioReader::open(const std::filesystem::path& path, std::uint32_t out_rate) {
    if (auto init = ffmpeg::ensure_initialised(); !init) return std::unexpected(init.error());
    if (out_rate == 0) return std::unexpected(DecodeError::unsupported("zero output sample rate"));
    auto in = open_audio_input(path);
    if (!in) return std::unexpected(in.error());

    auto state = std::make_unique<State>();
    state->path = path;
    state->in = std::move(*in);
    state->out_rate = out_rate;
    const AVStream* stream = state->in.input->streams[state->in.stream_index];
    state->time_base = stream->time_base;
    state->is_mp3 = stream->codecpar->codec_id == AV_CODEC_ID_MP3;
    state->checks_gaps = !state->is_mp3;
    if (state->time_base.num >= 1 && state->time_base.den >= 1) {
        state->origin_ticks = media_origin(*state->in.input, state->time_base);
    } else {
        state->origin_ticks = 0;
    }
    state->packet = ffmpeg::make_packet();
    state->frame = ffmpeg::make_frame();
    state->converted = ffmpeg::make_frame();
    state->trimmed = ffmpeg::make_frame();
    state->lookahead = ffmpeg::make_frame();
    state->in_rate = state->in.decoder->sample_rate;
    const bool ogg = std::string_view(state->in.input->iformat->name) == "ogg";
    state->checks_first_stamp = stream->codecpar->codec_id == AV_CODEC_ID_VORBIS && ogg;
    state->seeks_afresh = ogg;
    // Snapping to the frame grid only where a tick is longer than a sample
    // and shorter than a grid step, so that rounding cannot reach the
    // neighbouring grid point.
    const std::int64_t grid = frame_grid(*stream->codecpar, state->in_rate);
    const Int128 tick_samples = static_cast<Int128>(state->in_rate) * state->time_base.num;
    if (grid > 0 && state->time_base.den >= 1 && tick_samples > state->time_base.den &&
        tick_samples < static_cast<Int128>(grid) * state->time_base.den) {
        state->grid_samples = grid;
    }
    const AVCodecID codec = stream->codecpar->codec_id;
    if (grid == 0 && codec >= AV_CODEC_ID_PCM_S16LE && codec < AV_CODEC_ID_ADPCM_IMA_QT && state->time_base.den >= 1 &&
        tick_samples > state->time_base.den) {
        state->learns_grid = true;
        state->tick_samples =
            static_cast<std::int64_t>((tick_samples + state->time_base.den - 1) / state->time_base.den);
    }
    if (!state->packet || !state->frame || !state->converted || !state->trimmed || !state->lookahead) {
        return std::unexpected(DecodeError::failed_to_open(AVERROR(ENOMEM)));
    }
    if (auto built = state->rebuild_resampler(); !built) return std::unexpected(built.error());
    return AudioReader(std::move(state));
}

AudioReader::AudioReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
AudioReader::AudioReader(AudioReader&&) noexcept = default;
AudioReader& AudioReader::operator=(AudioReader&&) noexcept = default;
AudioReader::~AudioReader() = default;

std::expected<std::size_t, DecodeError> AudioReader::read(std::span<float> out) { return state_->read(out); }

std::expected<void, DecodeError> AudioReader::seek_to_frame(std::int64_t frame) { return state_->seek_to_frame(frame); }

std::optional<std::int64_t> AudioReader::position() const { return state_->position; }
std::uint32_t AudioReader::out_rate() const { return state_->out_rate; }
bool AudioReader::is_mp3() const { return state_->is_mp3; }
const std::optional<Mp3SeekIndex>& AudioReader::mp3_index() const { return state_->mp3_index; }

std::expected<std::vector<float>, DecodeError> read_source_window(const std::filesystem::path& path, std::uint32_t rate,
                                                                  std::int64_t start, std::int64_t count,
                                                                  bool reversed) {
    const auto frames = static_cast<std::size_t>(std::max<std::int64_t>(count, 0));
    std::vector<float> buffer(2 * frames, 0.0F);
    auto reader = AudioReader::open(path, rate);
    if (!reader) return std::unexpected(reader.error());
    if (auto sought = reader->seek_to_frame(start); !sought) return std::unexpected(sought.error());

    // Sound that starts after the window's start stays at its true place.
    std::size_t lead = 0;
    if (auto pos = reader->position()) {
        lead = static_cast<std::size_t>(std::clamp<std::int64_t>(*pos - start, 0, static_cast<std::int64_t>(frames)));
    }
    while (lead < frames) {
        auto got = reader->read(std::span<float>(buffer).subspan(2 * lead));
        if (!got) return std::unexpected(got.error());
        if (*got == 0) break;
        lead += *got;
    }
    if (reversed) {
        for (std::size_t k = 0; k < frames / 2; ++k) {
            const std::size_t other = frames - 1 - k;
            std::swap(buffer[2 * k], buffer[2 * other]);
            std::swap(buffer[2 * k + 1], buffer[2 * other + 1]);
        }
    }
    return buffer;
}

}  // namespace morvane::decoder::audio
