#pragma once
// Describing a media file with FFmpeg: picture size, frame rate, duration,
// audio, codec and whether it is a still image.
//
// Files are opened as local regular files only. Nothing is logged; every
// failure comes back as a ProbeError, and no file stays open after a call.
// Safe to call from any thread.

#include "morvane/probe/error.hpp"
#include "morvane/probe/media.hpp"

#include <expected>
#include <filesystem>

namespace morvane::probe {

// Probes the file. Still images are recognised by their name (is_image_path)
// and described with a five-second duration at 1000/1 (an animated WebP,
// which FFmpeg cannot decode, as its first picture: see
// support::webp); audio-only files
// (cover art included) get their duration in milliseconds. An MPEG program
// stream's duration also counts the pictures without a timestamp at either
// end, which the container's estimate leaves out.
std::expected<MediaProbe, ProbeError> probe(const std::filesystem::path& path);

// True when the extension is "jpg", "jpeg", "png" or "webp" in any ASCII
// letter case; false without an extension or with one that is not UTF-8.
bool is_image_path(const std::filesystem::path& path);

}  // namespace morvane::probe
