#pragma once
// The process-wide FFmpeg initialisation guard, checked first by every export.

#include "morvane/encoder/error.hpp"

#include <expected>

namespace morvane::encoder::ffmpeg {

// Initialises FFmpeg exactly once per process (concurrent first callers wait
// for the one initialisation); the outcome is kept and never retried.
// FailedToOpen carrying FFmpeg's error when initialisation failed.
std::expected<void, EncodeError> ensure_initialised();

}  // namespace morvane::encoder::ffmpeg
