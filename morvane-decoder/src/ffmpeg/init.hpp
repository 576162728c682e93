#pragma once
// The process-wide FFmpeg initialisation guard. Every public entry point of
// the component checks it first.

#include "morvane/decoder/error.hpp"

#include <expected>

namespace morvane::decoder::ffmpeg {

// Initialises FFmpeg exactly once per process (concurrent first callers wait
// for the one initialisation); the result is kept and never retried.
// FailedToOpen carrying FFmpeg's error when initialisation failed.
std::expected<void, DecodeError> ensure_initialised();

}  // namespace morvane::decoder::ffmpeg
