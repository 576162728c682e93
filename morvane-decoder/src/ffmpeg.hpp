#pragma once
// The FFmpeg layer of morvane-support as the decoder uses it: its handles and
// helpers under the decoder's `ffmpeg::`, and its set-up and local-file opener
// with their failures as DecodeError.

#include "morvane/decoder/error.hpp"
#include "morvane/support/ffmpeg/decode.hpp"
#include "morvane/support/ffmpeg/handles.hpp"
#include "morvane/support/ffmpeg/init.hpp"
#include "morvane/support/ffmpeg/input.hpp"
#include "morvane/support/ffmpeg/program_stream.hpp"

#include <expected>
#include <filesystem>
#include <functional>

namespace morvane::decoder::ffmpeg {

using namespace support::ffmpeg;

// The process-wide set-up; FailedToOpen with FFmpeg's code when it failed
// (libraries of another major version than the build's).
std::expected<void, DecodeError> ensure_initialised();

// Unsupported "path is not valid UTF-8" for such a path; otherwise the shared
// opener, its refusals and FFmpeg's failures as FailedToOpen. With `stopped`
// (which must outlive the context), FFmpeg asks it while it reads, the
// opening included: a yes ends the read, and an opening so ended is Stopped.
std::expected<FormatContextPtr, DecodeError> open_local_input(const std::filesystem::path& path,
                                                              const std::function<bool()>* stopped = nullptr);

// Demux for a failed packet read, Decode for the decoder's failures.
DecodeError pull_error(const PullError& error);

}  // namespace morvane::decoder::ffmpeg
