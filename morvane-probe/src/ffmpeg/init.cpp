#include "ffmpeg/init.hpp"

#include "morvane/support/ffmpeg_log.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/error.h>
}

#include <cerrno>

namespace morvane::probe::ffmpeg {
namespace {

// FFmpeg needs no registration since version 4. What can go wrong at run
// time is a shared library of another major version than the headers we
// were built with (a bundle shipping the wrong build): the structures we read
// (AVStream, AVCodecParameters) would then have another layout, so such
// libraries are refused instead of read.
int initialise() {
    const bool same_majors = AV_VERSION_MAJOR(avformat_version()) == LIBAVFORMAT_VERSION_MAJOR &&
                             AV_VERSION_MAJOR(avcodec_version()) == LIBAVCODEC_VERSION_MAJOR &&
                             AV_VERSION_MAJOR(avutil_version()) == LIBAVUTIL_VERSION_MAJOR;
    if (!same_majors) return AVERROR(ENOSYS);
    support::ffmpeg_log::install();
    return 0;
}

}  // namespace

std::expected<void, ProbeError> ensure_initialised() {
    static const int error = initialise();
    if (error != 0) return std::unexpected(ProbeError::failed_to_open(error));
    return {};
}

}  // namespace morvane::probe::ffmpeg
