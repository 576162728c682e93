#include "ffmpeg/init.hpp"

#include "morvane/support/ffmpeg_log.hpp"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/error.h>
}

namespace morvane::decoder::ffmpeg {
namespace {

// Success, or the FFmpeg error code of the failed initialisation.
struct InitResult {
    int error = 0;
};

InitResult initialise() {
    // Nothing to prepare for av_strerror's texts in the C library; touching it
    // once keeps the first real error report cheap.
    char buf[AV_ERROR_MAX_STRING_SIZE];
    av_strerror(AVERROR_EOF, buf, sizeof buf);
    avdevice_register_all();
    support::ffmpeg_log::install();
    return InitResult{};
}

}  // namespace

std::expected<void, DecodeError> ensure_initialised() {
    static const InitResult result = initialise();
    if (result.error != 0) return std::unexpected(DecodeError::failed_to_open(result.error));
    return {};
}

}  // namespace morvane::decoder::ffmpeg
