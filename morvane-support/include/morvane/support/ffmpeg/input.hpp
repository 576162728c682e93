#pragma once
// Opening media files for demuxing. Paths come from project files, imports,
// relinks and the editing agent, so they are opened as local regular files
// only: "file:" with the absolute path, through the file protocol alone, and
// the demuxer may open no further URL (playlists, concat lists, manifests,
// references to external media).

#include "morvane/support/ffmpeg/handles.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>

namespace morvane::support::ffmpeg {

// Opens the file and reads its stream information. Refused before FFmpeg sees
// the path: one holding a NUL character, which would end FFmpeg's C string
// early and name another file (AVERROR(EINVAL)); an empty or missing one
// (AVERROR(ENOENT)); one that names no regular file (a directory, a FIFO, a
// device: AVERROR(EINVAL)). Every FFmpeg failure gives FFmpeg's code.
// Whether the path is valid text is the caller's rule. With `interrupt`,
// FFmpeg asks it while it reads the file, from the opening (a long file's
// index can take a while) to the last packet; a yes ends the read with
// AVERROR_EXIT. It must outlive the context.
std::expected<FormatContextPtr, int> open_local_input(const std::filesystem::path& path,
                                                      const AVIOInterruptCB* interrupt = nullptr);

// The first timestamp of `stream` in its own time base: the stream's start
// time, else the container's, else 0.
std::int64_t stream_start_ticks(const AVFormatContext& input, const AVStream& stream);

// The container's start time in microseconds, or 0 when unknown.
std::int64_t container_start_us(const AVFormatContext& input);

// The media's time origin, FFmpeg's start of the file: the earliest first
// timestamp over its audio and video streams (cover art left out), else the
// container's start, else 0, in `time_base` and rounded down so that no
// stream starts before it. A source position counts from here, for the
// picture and the sound alike, with or without a picture: a stream that
// starts after another starts that much into the media, and a sound whose
// first packet decodes to nothing or to the codec's delay (Vorbis, Opus in
// Matroska and WebM, whose first timestamp lies before that delay) starts
// where its first sample comes out, as FFmpeg plays it. Sound before the
// origin (what a stream-copy cut of Ogg Vorbis keeps before the cut) is not
// heard.
std::int64_t media_origin_ticks(const AVFormatContext& input, AVRational time_base);

}  // namespace morvane::support::ffmpeg
