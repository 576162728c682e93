#pragma once
// Opening media files for demuxing. Paths come from project files, imports,
// relinks and the editing agent, so they are opened as local regular files
// only: "file:" with the absolute path through the file protocol alone, and
// the demuxer may open no further URL (playlists, concat lists, manifests).

#include "ffmpeg/handles.hpp"
#include "morvane/decoder/error.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace morvane::decoder::ffmpeg {

bool is_valid_utf8(std::string_view text);

// Checks that the path is valid UTF-8 (else Unsupported "path is not valid
// UTF-8") and names a regular file (else FailedToOpen), opens it and reads
// its stream information (failures: FailedToOpen).
std::expected<FormatContextPtr, DecodeError> open_local_input(const std::filesystem::path& path);

// The first timestamp of `stream` in its own time base: the stream's start
// time, else the container's, else 0.
std::int64_t stream_start_ticks(const AVFormatContext& input, const AVStream& stream);

// The container's start time in microseconds, or 0 when unknown.
std::int64_t container_start_us(const AVFormatContext& input);

}  // namespace morvane::decoder::ffmpeg
