#include "morvane/decoder/video/strip.hpp"

#include "ffmpeg.hpp"
#include "morvane/support/log.hpp"
#include "stoppable.hpp"
#include "video/thumbnail.hpp"

extern "C" {
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <compare>
#include <limits>
#include <utility>
#include <vector>

namespace morvane::decoder {
namespace {

constexpr const char* kTarget = "morvane_decoder::video::strip";
namespace log = support::log;

// Tiles at most this far ahead of the held frame are reached by decoding on
// instead of seeking.
constexpr double kWalkAheadSeconds = 3.0;
// No instant decodes more frames than this looking for its target.
constexpr std::size_t kMaxFramesPerInstant = 120;
// Instants keep this far from the container's end, where many files have no
// frame left.
constexpr double kEndMarginSeconds = 0.05;

}  // namespace

std::expected<void, DecodeError> video_strip(const std::filesystem::path& path, std::span<const double> instants_s,
                                             std::uint32_t tile_width, std::uint32_t tile_height, const StripSink& sink,
                                             std::stop_token stop) {
    return video_strip(path, instants_s, tile_width, tile_height, sink, stop_check(std::move(stop)));
}

std::expected<void, DecodeError> video_strip(const std::filesystem::path& path, std::span<const double> instants_s,
                                             std::uint32_t tile_width, std::uint32_t tile_height, const StripSink& sink,
                                             const StopCheck& asked) {
    if (auto init = ffmpeg::ensure_initialised(); !init) return std::unexpected(init.error());
    if (tile_width == 0 || tile_height == 0) return std::unexpected(DecodeError::unsupported("zero strip dimensions"));
    if (instants_s.empty()) return {};

    const StopCheck stopped = latched(asked);
    auto opened = open_video(path, "no video stream found", &stopped);
    if (!opened) return std::unexpected(opened.error());
    OpenedVideo& video = *opened;
    if (stopped) video.stopped = [&stopped] { return stopped(); };
    AVFormatContext* ctx = video.input.get();
    const AVStream& stream = *ctx->streams[video.stream_index];

    const double duration_s = static_cast<double>(std::max<std::int64_t>(ctx->duration, 0)) / 1000000.0;
    const double latest =
        duration_s > 0 ? std::max(duration_s - kEndMarginSeconds, 0.0) : std::numeric_limits<double>::max();
    const double seconds_per_tick = static_cast<double>(stream.time_base.num) / std::max(stream.time_base.den, 1);
    // Instants count from the media's origin, its first timestamp over all
    // its streams; MPEG-TS clocks start well above 0, and a picture may start
    // after the sound.
    const std::int64_t origin_ticks = ffmpeg::media_origin_ticks(*ctx, stream.time_base);
    const std::int64_t origin_us = av_rescale_q(origin_ticks, stream.time_base, AV_TIME_BASE_Q);
    auto seconds_of = [&](std::int64_t ticks) { return static_cast<double>(ticks - origin_ticks) * seconds_per_tick; };

    std::vector<std::pair<std::size_t, double>> order;
    order.reserve(instants_s.size());
    for (std::size_t i = 0; i < instants_s.size(); ++i) order.emplace_back(i, instants_s[i]);
    std::ranges::stable_sort(order, [](const auto& a, const auto& b) {
        return std::strong_order(a.second, b.second) == std::strong_ordering::less;
    });

    // An instant shows the last frame at or before it, as FFmpeg shows the
    // file (nothing before the first frame that decodes): `held`
    // is that frame so far, `ahead` the frame decoded after it, past the
    // instant, which a later instant may show.
    ffmpeg::FramePtr held = ffmpeg::make_frame();
    ffmpeg::FramePtr ahead = ffmpeg::make_frame();
    if (!held || !ahead) return std::unexpected(DecodeError::decode(AVERROR(ENOMEM)));
    bool holding = false;      // `held` holds a frame decoded since the last seek
    bool ahead_ready = false;  // `ahead` holds a frame not looked at yet
    bool drained = false;      // the stream ended after the last seek

    auto serve = [&](std::size_t position) -> std::expected<void, DecodeError> {
        auto picture = scale_to_rgba(*held, video.shape, tile_width, tile_height);
        if (!picture) return std::unexpected(picture.error());
        sink(position, std::move(*picture));
        return {};
    };
    // A frame without a timestamp counts as at the instant.
    auto at_or_before = [&](const AVFrame& frame, double t) {
        const auto ts = ffmpeg::frame_timestamp(frame);
        return !ts || seconds_of(*ts) <= t;
    };

    // Before the picture's first frame (a picture that starts after the
    // sound) the media shows no picture.
    const double picture_start = seconds_of(ffmpeg::stream_start_ticks(*ctx, stream));

    for (const auto& [position, requested] : order) {
        if (stopped && stopped()) return std::unexpected(DecodeError::stopped());
        const double t = std::isnan(requested) ? 0.0 : std::clamp(requested, 0.0, latest);
        if (t < picture_start) {
            log::debug(kTarget, "strip instant before the picture starts",
                       {log::field("path", path.string()), log::field("target", t)});
            continue;
        }

        bool seek = true;
        if (holding && at_or_before(*held, t)) {
            const auto held_ts = ffmpeg::frame_timestamp(*held);
            if (!held_ts || t - seconds_of(*held_ts) <= kWalkAheadSeconds) seek = false;
        }
        if (seek) {
            const auto target_us = static_cast<std::int64_t>(t * 1000000.0);
            const std::int64_t seek_us = origin_us + target_us;
            if (avformat_seek_file(ctx, -1, std::numeric_limits<std::int64_t>::min(), seek_us, seek_us, 0) < 0) {
                log::debug(kTarget, "strip seek failed; decoding from current position",
                           {log::field("path", path.string()), log::field("target_us", target_us)});
            }
            avcodec_flush_buffers(video.decoder.get());
            video.eof_sent = false;
            holding = false;
            ahead_ready = false;
            drained = false;
        }

        std::size_t decoded = 0;
        bool from_start = false;
        for (;;) {
            if (!ahead_ready && !drained) {
                auto got = video.receive(*ahead);
                if (!got) return std::unexpected(got.error());
                if (!*got && seek && decoded == 0 && !from_start) {
                    // A demuxer that seeks by timestamp over packets of any kind
                    // (MPEG-TS) can land past a long GOP's last keyframe, and
                    // nothing after it decodes: decode on from the start instead.
                    from_start = true;
                    if (avformat_seek_file(ctx, -1, std::numeric_limits<std::int64_t>::min(), origin_us, origin_us,
                                           0) >= 0) {
                        log::debug(kTarget, "no picture after the strip seek; decoding from start",
                                   {log::field("path", path.string()), log::field("target", t)});
                        avcodec_flush_buffers(video.decoder.get());
                        video.eof_sent = false;
                        continue;
                    }
                }
                ahead_ready = *got;
                drained = !*got;
                if (*got) ++decoded;
            }
            if (!ahead_ready) {
                // End of stream: the last frame holds.
                if (holding) {
                    if (auto done = serve(position); !done) return done;
                } else {
                    log::debug(kTarget, "strip target produced no frame",
                               {log::field("path", path.string()), log::field("target", t)});
                }
                break;
            }
            if (holding && !at_or_before(*ahead, t)) {
                if (auto done = serve(position); !done) return done;
                break;
            }
            std::swap(held, ahead);
            av_frame_unref(ahead.get());
            ahead_ready = false;
            const bool first = !holding;
            holding = true;
            // Nothing shows before the first frame that decodes (a cut that
            // starts on pictures needing an earlier keyframe).
            if (first && !at_or_before(*held, t)) {
                log::debug(kTarget, "strip instant before the first decodable frame",
                           {log::field("path", path.string()), log::field("target", t)});
                break;
            }
            if (decoded >= kMaxFramesPerInstant) {
                if (auto done = serve(position); !done) return done;
                break;
            }
        }
    }
    return {};
}

}  // namespace morvane::decoder
