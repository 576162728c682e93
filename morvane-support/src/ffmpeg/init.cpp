/*
 * Refuses FFmpeg libraries whose major versions differ from the headers compiled against, and
 * routes FFmpeg's messages to our log once they match. ensure_initialised passes what the loaded
 * libraries report at run time to check_majors, which compares it with the constants built in.
 */
#include "morvane/support/ffmpeg/init.hpp"

#include "morvane/support/ffmpeg_log.hpp"
#include "morvane/support/log.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cerrno>

namespace morvane::support::ffmpeg {

LibraryMajors built_majors() {
    return LibraryMajors{
        .avutil = LIBAVUTIL_VERSION_MAJOR,
        .avcodec = LIBAVCODEC_VERSION_MAJOR,
        .avformat = LIBAVFORMAT_VERSION_MAJOR,
        .swscale = LIBSWSCALE_VERSION_MAJOR,
        .swresample = LIBSWRESAMPLE_VERSION_MAJOR,
    };
}

LibraryMajors loaded_majors() {
    // Each library packs its version into one integer, major above the low 16 bits: 59.37.100
    // yields 59.
    return LibraryMajors{
        .avutil = AV_VERSION_MAJOR(avutil_version()),
        .avcodec = AV_VERSION_MAJOR(avcodec_version()),
        .avformat = AV_VERSION_MAJOR(avformat_version()),
        .swscale = AV_VERSION_MAJOR(swscale_version()),
        .swresample = AV_VERSION_MAJOR(swresample_version()),
    };
}

// Majors must be equal, newer ones being refused too, since a major step may change struct
// layouts; minor differences pass.
std::expected<void, int> check_majors(const LibraryMajors& loaded) {
    const LibraryMajors built = built_majors();
    if (loaded == built) return {};
    namespace log = support::log;
    // Each field reads "loaded/built".
    auto pair = [](unsigned loaded_major, unsigned built_major) {
        return fmt::format("{}/{}", loaded_major, built_major);
    };
    // All five pairs are logged, matching ones included; avcodec 60 loaded against 59 reads
    // "60/59".
    log::error("morvane_support::ffmpeg", "FFmpeg libraries of another major version than the build's",
               {log::field("avutil", pair(loaded.avutil, built.avutil)),
                log::field("avcodec", pair(loaded.avcodec, built.avcodec)),
                log::field("avformat", pair(loaded.avformat, built.avformat)),
                log::field("swscale", pair(loaded.swscale, built.swscale)),
                log::field("swresample", pair(loaded.swresample, built.swresample))});
    return std::unexpected(AVERROR(ENOSYS));
}

// The static's initialiser runs once, with concurrent first callers waiting for it; a refusal is
// kept as well, so later calls return it without checking or logging again.
std::expected<void, int> ensure_initialised() {
    // FFmpeg needs no registration since version 4; what is left is refusing
    // libraries we cannot read and taking over its messages.
    static const std::expected<void, int> result = [] {
        auto checked = check_majors(loaded_majors());
        // Only after the check, so mismatched libraries never get our log hook.
        if (checked) ffmpeg_log::install();
        return checked;
    }();
    return result;
}

}  // namespace morvane::support::ffmpeg
