#pragma once
// Speech noise reduction of interleaved stereo float audio.
//
// The suppressor learns the noise from what it has heard, so a render that
// starts inside its file is fed the sound that plays before it first (its
// lead-in): a part of a split clip then sounds as the same stretch of the
// whole clip does, instead of letting the noise through while it learns.

#include "morvane/decoder/error.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <vector>

namespace morvane::decoder::audio {

// How much sound ahead of a render the suppressor hears: it has settled on
// steady noise well within this.
inline constexpr std::int64_t kDenoiseLeadInMs = 2000;

// kDenoiseLeadInMs in frames at `rate`.
std::int64_t denoise_lead_in_frames(std::uint32_t rate);

// Suppresses noise in place, each channel on its own, in blocks of 480
// samples. Length and timing are kept: the result lines up with the input
// sample for sample. Samples are processed at whatever rate they come in.
void denoise_interleaved(std::span<float> buffer);

// The same, as the continuation of `lead_in` (interleaved stereo, the sound
// that plays right before `buffer`): the suppressor hears `lead_in` first and
// what it answers for it is dropped. An empty lead-in is the call above.
void denoise_interleaved(std::span<float> buffer, std::span<const float> lead_in);

// The sound of `path` at `rate` that plays right before the source range
// [start, start + source_frames) (the frames before `start`, or those after
// the range when reversed, then in reversed order): at most `wanted_frames`
// frames, fewer where the file's start (reversed: the end of its sound) comes
// sooner, none for a range at the file's start.
std::expected<std::vector<float>, DecodeError> read_lead_in(const std::filesystem::path& path, std::uint32_t rate,
                                                            std::int64_t start, std::int64_t source_frames,
                                                            bool reversed, std::int64_t wanted_frames);

// Reads `source_frames` frames of `path` from source frame `start` at `rate`
// (optionally reversed), suppresses noise in them after their lead-in, and
// pads the result with silence to `output_frames` frames when it is shorter.
// Non-positive counts give silence of max(output_frames, 0) frames without
// opening the file.
std::expected<std::vector<float>, DecodeError> render_denoised(const std::filesystem::path& path, std::uint32_t rate,
                                                               std::int64_t start, std::int64_t source_frames,
                                                               std::int64_t output_frames, bool reversed);

// Suppresses noise in place in a retimed render of the source range [start,
// start + source_frames) of `path` at `rate` (`reversed` as rendered), after
// a lead-in retimed alike: the source before the range played at
// `speed_ratio` source frames per output frame and transposed by `pitch`.
std::expected<void, DecodeError> denoise_retimed(std::span<float> rendered, const std::filesystem::path& path,
                                                 std::uint32_t rate, std::int64_t start, std::int64_t source_frames,
                                                 bool reversed, double speed_ratio, float pitch);

}  // namespace morvane::decoder::audio
