#include "ffmpeg/init.hpp"

#include "ffmpeg/handles.hpp"
#include "morvane/support/ffmpeg_log.hpp"
#include "morvane/support/log.hpp"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/error.h>
}

namespace morvane::encoder::ffmpeg {
namespace {

// Success, or the FFmpeg error code of the failed initialisation.
struct InitResult {
    int error = 0;
};

// The libraries are loaded at run time; one of another major version than the
// headers we were built against has a different ABI, and using it would
// corrupt memory instead of failing cleanly.
bool same_major(unsigned runtime_version, int built_major) {
    return static_cast<int>(runtime_version >> 16) == built_major;
}

InitResult initialise() {
    if (!same_major(avutil_version(), LIBAVUTIL_VERSION_MAJOR) ||
        !same_major(avcodec_version(), LIBAVCODEC_VERSION_MAJOR) ||
        !same_major(avformat_version(), LIBAVFORMAT_VERSION_MAJOR) ||
        !same_major(swscale_version(), LIBSWSCALE_VERSION_MAJOR)) {
        support::log::error(
            "morvane_encoder::ffmpeg", "FFmpeg libraries do not match the build",
            {support::log::field("avcodec", avcodec_version()), support::log::field("avformat", avformat_version())});
        return InitResult{AVERROR(ENOSYS)};
    }
    support::ffmpeg_log::install();
    return InitResult{};
}

}  // namespace

std::expected<void, EncodeError> ensure_initialised() {
    static const InitResult result = initialise();
    if (result.error != 0) return std::unexpected(EncodeError::failed_to_open(result.error));
    return {};
}

}  // namespace morvane::encoder::ffmpeg
