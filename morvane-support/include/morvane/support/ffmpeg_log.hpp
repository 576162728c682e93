#pragma once
// FFmpeg's messages (its own and those of the codecs it wraps, libx264's
// settings and statistics among them) routed to our log instead of stderr.
// The hook is process-wide, so every component that opens FFmpeg installs it
// before its first call.

namespace morvane::support::ffmpeg_log {

// Installs the bridge; only the first call does anything.
void install();

}  // namespace morvane::support::ffmpeg_log
