#pragma once
// The process-wide FFmpeg set-up, done once and shared by every component
// and thread that uses FFmpeg.

#include <expected>

namespace morvane::support::ffmpeg {

// The major versions of the FFmpeg libraries we use.
struct LibraryMajors {
    unsigned avutil = 0;
    unsigned avcodec = 0;
    unsigned avformat = 0;
    unsigned swscale = 0;
    unsigned swresample = 0;

    friend bool operator==(const LibraryMajors&, const LibraryMajors&) = default;
};

// Those of the headers this program was built against.
LibraryMajors built_majors();
// Those of the libraries loaded into this process.
LibraryMajors loaded_majors();

// AVERROR(ENOSYS), logged, unless `loaded` equals built_majors(): a library of
// another major version lays out the structures we read (AVStream,
// AVCodecParameters, AVFrame) differently, so it is refused instead of used.
std::expected<void, int> check_majors(const LibraryMajors& loaded);

// Checks the loaded libraries (check_majors) and routes FFmpeg's messages to
// our log, on the first call (concurrent first callers wait for it). The
// outcome is kept: a failed set-up fails every later call the same way,
// without being retried. Every entry point checks it before using FFmpeg;
// the error is FFmpeg's code.
std::expected<void, int> ensure_initialised();

}  // namespace morvane::support::ffmpeg
