#include "morvane/decoder/video/keyframe_indexer.hpp"

#include "ffmpeg.hpp"
#include "morvane/support/log.hpp"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>

namespace morvane::decoder {
namespace {

constexpr const char* kTarget = "morvane_decoder::video::keyframe_indexer";

std::filesystem::path normalised_absolute(const std::filesystem::path& path) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(path, ec);
    if (ec) return path.lexically_normal();
    return absolute.lexically_normal();
}

// The time of a program stream's first frame as the decoder gives it (its
// picture may carry no timestamp of its own), found on an input opened
// afresh, as the decoder's is, rather than on the one the index was read
// from.
std::optional<std::int64_t> program_stream_start_ticks(const std::filesystem::path& path) {
    auto input = ffmpeg::open_local_input(path);
    if (!input) return std::nullopt;
    const int stream_index = av_find_best_stream(input->get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream_index < 0) return std::nullopt;
    return ffmpeg::program_stream_start_ticks(**input, stream_index);
}

}  // namespace

std::expected<KeyframeIndex, DecodeError> KeyframeIndex::build(const std::filesystem::path& path) {
    if (auto init = ffmpeg::ensure_initialised(); !init) return std::unexpected(init.error());
    auto input = ffmpeg::open_local_input(path);
    if (!input) return std::unexpected(input.error());
    AVFormatContext* ctx = input->get();

    int stream_index = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream_index < 0) return std::unexpected(DecodeError::unsupported("no video stream found"));
    const AVStream& stream = *ctx->streams[stream_index];

    ffmpeg::PacketPtr packet = ffmpeg::make_packet();
    if (!packet) return std::unexpected(DecodeError::demux(AVERROR(ENOMEM)));
    // (timestamp, byte position)
    std::vector<std::pair<std::int64_t, std::int64_t>> found;
    std::size_t dts_fallbacks = 0;
    // Program streams give a byte position only to the first picture that
    // starts in each of their packets, and small pictures share packets: a
    // keyframe without one starts in the packet of the last picture before it
    // that has one, and decoding from there reaches the keyframe.
    std::int64_t last_position = -1;
    for (;;) {
        int ret = av_read_frame(ctx, packet.get());
        if (ret == AVERROR_EOF) break;
        if (ret < 0) return std::unexpected(DecodeError::demux(ret));
        if (packet->stream_index == stream_index) {
            if (packet->pos >= 0) last_position = packet->pos;
            if ((packet->flags & AV_PKT_FLAG_KEY) != 0) {
                // Without a PTS the decoding time stands in; it never lies
                // after the picture's presentation time, and the decoder goes
                // back a keyframe when a seek lands past its target.
                if (packet->pts != AV_NOPTS_VALUE) {
                    found.emplace_back(packet->pts, last_position);
                } else if (packet->dts != AV_NOPTS_VALUE) {
                    found.emplace_back(packet->dts, last_position);
                    ++dts_fallbacks;
                }
            }
        }
        av_packet_unref(packet.get());
    }

    // Repeated timestamps keep the first packet in file order.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::int64_t> keyframes;
    std::vector<std::int64_t> positions;
    for (const auto& [ts, pos] : found) {
        if (!keyframes.empty() && keyframes.back() == ts) continue;
        keyframes.push_back(ts);
        positions.push_back(pos);
    }
    if (keyframes.empty()) return std::unexpected(DecodeError::unsupported("no keyframes found in stream"));

    namespace log = support::log;
    if (dts_fallbacks > 0) {
        log::warn(kTarget, "some keyframes lacked PTS; fell back to DTS", {log::field("dts_fallbacks", dts_fallbacks)});
    }
    log::debug(kTarget, "built keyframe index",
               {log::field("count", keyframes.size()), log::field("tb_num", stream.time_base.num),
                log::field("tb_den", stream.time_base.den)});

    KeyframeIndex index;
    index.keyframes = std::move(keyframes);
    index.positions = std::move(positions);
    index.time_base = models::Rational{stream.time_base.num, stream.time_base.den};
    index.start_ticks = ffmpeg::stream_start_ticks(*ctx, stream);
    if (ffmpeg::is_program_stream(*ctx)) {
        if (auto start = program_stream_start_ticks(path)) index.start_ticks = *start;
    }
    index.origin_ticks = std::min(ffmpeg::media_origin_ticks(*ctx, stream.time_base), index.start_ticks);
    index.path = normalised_absolute(path);
    return index;
}

std::int64_t KeyframeIndex::rate_ticks_to_stream_ticks(std::int64_t ticks, models::Rational rate) const {
    if (rate.num <= 0 || rate.den <= 0) return 0;
    return seconds_to_stream_ticks(static_cast<WideTicks>(ticks) * rate.den, rate.num);
}

std::int64_t KeyframeIndex::seconds_to_stream_ticks(WideTicks numerator, WideTicks denominator) const {
    if (denominator <= 0 || time_base.num <= 0 || time_base.den <= 0) return 0;
    using i128 = WideTicks;
    constexpr auto lo = std::numeric_limits<std::int64_t>::min();
    constexpr auto hi = std::numeric_limits<std::int64_t>::max();
    // Positions come from 64-bit ticks and rates; beyond what 128 bits hold
    // after the time base's factor they lie past either end anyway.
    constexpr i128 kLimit = static_cast<i128>(1) << 95;
    if (numerator > kLimit) return hi;
    if (numerator < -kLimit) return lo;
    const i128 scaled = numerator * time_base.den;
    const i128 divisor = denominator * time_base.num;
    i128 quotient = scaled / divisor;
    if (quotient * divisor < scaled) ++quotient;  // division truncates toward zero; this rounds up
    const i128 result = static_cast<i128>(origin_ticks) + quotient;
    if (result < lo) return lo;
    if (result > hi) return hi;
    return static_cast<std::int64_t>(result);
}

std::size_t KeyframeIndex::keyframes_at_or_before(std::int64_t ticks) const {
    return static_cast<std::size_t>(std::upper_bound(keyframes.begin(), keyframes.end(), ticks) - keyframes.begin());
}

bool KeyframeIndex::belongs_to(const std::filesystem::path& other) const {
    return !path.empty() && path == normalised_absolute(other);
}

}  // namespace morvane::decoder
