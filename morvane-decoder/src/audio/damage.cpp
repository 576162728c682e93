#include "audio/damage.hpp"

#include "morvane/support/log.hpp"

#include <cerrno>
#include <string_view>

namespace morvane::decoder::audio {
namespace log = support::log;

namespace {

constexpr std::string_view kTarget = "morvane_decoder::audio::damage";
// A decoder refusing this many packets in a row is broken, not reading
// damage: a damaged stretch of an hour-long file is far fewer packets.
constexpr int kMostRefusedInRow = 10000;

}  // namespace

std::expected<void, DecodeError> DamageTolerance::absorb(const ffmpeg::PullError& error, AVCodecContext& decoder,
                                                         bool& eof_sent) {
    if (error.code == AVERROR(ENOMEM) || error.code == AVERROR_EXIT) return std::unexpected(ffmpeg::pull_error(error));
    if (error.step == ffmpeg::PullError::Step::Read) {
        log::debug(kTarget, "unreadable packet ends the sound", {log::field("code", error.code)});
        eof_sent = true;
        // The frames the decoder still holds come out as at a normal end.
        avcodec_send_packet(&decoder, nullptr);
        return {};
    }
    if (++refused_in_row_ > kMostRefusedInRow) return std::unexpected(ffmpeg::pull_error(error));
    if (!refused_since_frame_)
        log::debug(kTarget, "decoder refused a packet; skipped", {log::field("code", error.code)});
    refused_since_frame_ = true;
    return {};
}

std::int64_t DamageTolerance::silence_before(std::int64_t at, std::int64_t expected, std::int64_t rate,
                                             std::int64_t grid) const {
    const std::int64_t gap = at - expected;
    const std::int64_t tolerance = refused_since_frame_ ? rate / 200 : rate / 10;
    if (gap <= tolerance) return 0;
    if (grid <= 0) return gap;
    return (gap + grid / 2) / grid * grid;
}

}  // namespace morvane::decoder::audio
