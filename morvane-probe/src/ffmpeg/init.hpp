#pragma once
// The process-wide FFmpeg set-up, done once and shared by every thread.

#include "morvane/probe/error.hpp"

#include <expected>

namespace morvane::probe::ffmpeg {

// Sets FFmpeg up on the first call (concurrent first callers wait for it);
// the outcome is kept, so a failed set-up fails every later call the same
// way (FailedToOpen) without being retried.
std::expected<void, ProbeError> ensure_initialised();

}  // namespace morvane::probe::ffmpeg
