/*
 * Maps MP3 timestamps to byte offsets, so that a reader can seek by byte to a known frame. build
 * reads every packet of the file once without decoding, collects timestamp and position pairs, and
 * hands them to from_entries, which sorts them and removes duplicates. Lookups then use binary
 * search on that sorted, non-empty list. Timestamps stay in the stream's time base throughout.
 */
#include "morvane/decoder/audio/mp3_index.hpp"

#include "ffmpeg.hpp"
#include "morvane/support/log.hpp"

extern "C" {
#include <libavutil/intreadwrite.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>

namespace morvane::decoder::audio {
namespace log = support::log;

namespace {
constexpr std::string_view kTarget = "morvane_decoder::audio::mp3_index";
}

std::optional<Mp3SeekIndex> Mp3SeekIndex::from_entries(std::vector<Mp3IndexEntry> entries,
                                                       std::optional<std::int64_t> end_pts) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Mp3IndexEntry& a, const Mp3IndexEntry& b) { return a.pts < b.pts; });
    // The stable sort keeps read order among equal timestamps, so the
    // earliest-read entry of each timestamp stays.
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const Mp3IndexEntry& a, const Mp3IndexEntry& b) { return a.pts == b.pts; }),
                  entries.end());
    // An index is never made empty, which lets entry_at_or_before return a reference without a
    // failure case.
    if (entries.empty()) return std::nullopt;
    return Mp3SeekIndex(std::move(entries), end_pts);
}

const Mp3IndexEntry& Mp3SeekIndex::entry_at_or_before(std::int64_t key) const {
    auto after = std::upper_bound(entries_.begin(), entries_.end(), key,
                                  [](std::int64_t k, const Mp3IndexEntry& e) { return k < e.pts; });
    // A key before the first entry gets the first entry, whose timestamp is then later than the
    // key. With entries at 0, 100 and 200, key 150 gives 100.
    if (after == entries_.begin()) return entries_.front();
    return *(after - 1);
}

std::expected<Mp3SeekIndex, DecodeError> Mp3SeekIndex::build(const std::filesystem::path& path) {
    if (auto init = ffmpeg::ensure_initialised(); !init) return std::unexpected(init.error());
    auto input = ffmpeg::open_local_input(path);
    if (!input) return std::unexpected(input.error());
    AVFormatContext* ctx = input->get();

    const int stream_index = av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream_index < 0) return std::unexpected(DecodeError::unsupported("no audio stream found"));
    if (ctx->streams[stream_index]->codecpar->codec_id != AV_CODEC_ID_MP3) {
        return std::unexpected(DecodeError::unsupported("stream is not MP3"));
    }

    // FFmpeg's MP3 demuxer hands out one packet per MP3 frame, each with its
    // byte position; where a packet lacks a timestamp, the durations so far
    // stand in for it.
    ffmpeg::PacketPtr packet = ffmpeg::make_packet();
    if (!packet) return std::unexpected(DecodeError::demux(AVERROR(ENOMEM)));
    std::vector<Mp3IndexEntry> entries;
    std::int64_t running = 0;
    std::optional<std::int64_t> end_pts;
    const AVStream& stream = *ctx->streams[stream_index];
    const int sample_rate = stream.codecpar->sample_rate;
    while (true) {
        const int ret = av_read_frame(ctx, packet.get());
        if (ret == AVERROR_EOF) break;
        // A read error discards the whole index instead of keeping a partial one; AudioReader then
        // falls back to a timestamp seek.
        if (ret < 0) return std::unexpected(DecodeError::demux(ret));
        if (packet->stream_index == stream_index) {
            if (packet->pts != AV_NOPTS_VALUE) running = packet->pts;
            // A packet without a byte position gets no entry, but its duration still advances the
            // running time below.
            if (packet->pos >= 0) entries.push_back({running, packet->pos});
            const std::int64_t duration = std::max<std::int64_t>(packet->duration, 0);
            // The samples to drop at the packet's end: the encoder's padding.
            std::size_t size = 0;
            const std::uint8_t* skip = av_packet_get_side_data(packet.get(), AV_PKT_DATA_SKIP_SAMPLES, &size);
            // The end count is the second little-endian 32-bit word, hence the 8 bytes needed.
            // Only the first packet that carries one sets the end.
            if (skip != nullptr && size >= 8 && AV_RL32(skip + 4) > 0 && sample_rate > 0 && !end_pts) {
                const std::int64_t padding =
                    av_rescale_q(AV_RL32(skip + 4), AVRational{1, sample_rate}, stream.time_base);
                // With one tick per sample, a packet at 10000 lasting 1152 with 500 of padding
                // ends the sound at 10652. Padding longer than the packet ends it at the packet's
                // start.
                end_pts = running + std::max<std::int64_t>(duration - padding, 0);
            }
            running += duration;
        }
        av_packet_unref(packet.get());
    }

    auto index = from_entries(std::move(entries), end_pts);
    if (!index) return std::unexpected(DecodeError::unsupported("no byte-positioned MP3 frames found"));
    log::debug(kTarget, "built mp3 seek index", {log::field("frames", index->entries().size())});
    return std::move(*index);
}

}  // namespace morvane::decoder::audio
