#pragma once
// Opening a media file for probing. Paths come from imports, relinks,
// project files and the editing agent, so they are opened as local regular
// files only: "file:" with the absolute path, through the file protocol
// alone, and the demuxer may open no further URL (playlists, concat lists,
// references to external media).

#include "ffmpeg/handles.hpp"
#include "morvane/probe/error.hpp"

#include <expected>
#include <filesystem>

namespace morvane::probe::ffmpeg {

// Opens the file and reads its stream information. A path that does not name
// a regular file (missing, a directory, a FIFO, a device) and every FFmpeg
// failure give FailedToOpen. The path must hold no NUL character.
std::expected<FormatContextPtr, ProbeError> open_local_file(const std::filesystem::path& path);

}  // namespace morvane::probe::ffmpeg
