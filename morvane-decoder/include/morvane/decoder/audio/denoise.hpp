#pragma once
// Speech noise reduction of interleaved stereo float audio.

#include "morvane/decoder/error.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <vector>

namespace morvane::decoder::audio {

// Suppresses noise in place, each channel on its own, in blocks of 480
// samples. Length and timing are kept: the result lines up with the input
// sample for sample. Samples are processed at whatever rate they come in.
void denoise_interleaved(std::span<float> buffer);

// Reads `source_frames` frames of `path` from source frame `start` at `rate`
// (optionally reversed), suppresses noise in them, and pads the result with
// silence to `output_frames` frames when it is shorter. Non-positive counts
// give silence of max(output_frames, 0) frames without opening the file.
std::expected<std::vector<float>, DecodeError> render_denoised(const std::filesystem::path& path, std::uint32_t rate,
                                                               std::int64_t start, std::int64_t source_frames,
                                                               std::int64_t output_frames, bool reversed);

}  // namespace morvane::decoder::audio
