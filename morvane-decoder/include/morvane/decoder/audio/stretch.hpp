#pragma once
// Time-stretching and pitch-shifting of interleaved float audio.
//
// `Stretcher` is the interface the renderers and mixers use; the implementation
// behind `make_default_stretcher` is Rubber Band (its R3 "finer" engine).
//
// Streaming use, for renders whose speed changes along the way:
//   1. seek() with the first input_latency() source frames and the starting
//      playback rate;
//   2. process() the source from frame input_latency() on, in steps of any
//      size; each step plays its input at the rate input frames / output frames;
//   3. the output runs output_latency() frames late: drop the first
//      output_latency() frames of it (compensate_output_latency) and take the
//      last output_latency() frames from flush().
// For a constant speed over a whole block, exact() does all of that at once.

#include "morvane/decoder/error.hpp"
#include "morvane/models/param.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <limits>
#include <memory>
#include <span>
#include <vector>

namespace morvane::decoder::audio {

class Stretcher {
public:
    virtual ~Stretcher() = default;

    virtual std::uint32_t channels() const = 0;
    virtual std::uint32_t sample_rate() const = 0;

    // Pitch multiplier applied from the next seek, process or exact render on
    // (2.0 is an octave up); 1 leaves the pitch alone.
    virtual void set_transpose_factor(float factor) = 0;

    // Source frames seek() wants ahead of the output position.
    virtual std::size_t input_latency() const = 0;
    // Frames by which streamed output (process, then flush) runs late.
    virtual std::size_t output_latency() const = 0;

    // Starts a new stream: forgets all earlier input and takes `input`
    // (interleaved, whole frames) as its first source frames, played at
    // `playback_rate` (source frames per output frame). Produces no output.
    virtual void seek(std::span<const float> input, double playback_rate) = 0;

    // Consumes all of `input` and writes exactly output.size() / channels
    // frames; the step plays at the rate input frames / output frames. Once
    // the input given so far is used up (the end of a source), silence
    // follows it.
    virtual void process(std::span<const float> input, std::span<float> output) = 0;

    // Writes the output still owed for the input given so far (the last
    // output_latency() frames of a stream).
    virtual void flush(std::span<float> output) = 0;

    // Renders the whole of `input` into exactly output.size() / channels
    // frames (speed = input frames / output frames), with the stretcher's own
    // latency compensated. Independent of any stream in progress. Returns
    // whether the engine produced the full length by itself (a short tail is
    // filled with silence).
    virtual bool exact(std::span<const float> input, std::span<float> output) = 0;

    // Output frames the engine failed to deliver since the last seek (filled
    // with silence); 0 unless the engine misbehaves.
    virtual std::size_t underrun_frames() const = 0;
};

// A stretcher with the default configuration for `channels` channels at
// `sample_rate` Hz (both non-zero).
std::unique_ptr<Stretcher> make_default_stretcher(std::uint32_t channels, std::uint32_t sample_rate);

// How much output a render that starts inside its source is given of the
// source before it (its lead-in, at the render's own speed and pitch): the
// stretcher's analysis windows fill well within it, so a part of a split clip
// or a piece of a long render starts at the level the whole clip has there
// instead of rising out of an empty stretcher.
inline constexpr std::int64_t kStretchLeadInMs = 250;

// kStretchLeadInMs of output in frames at `rate`.
std::int64_t stretch_lead_in_frames(std::uint32_t rate);

// Reads `source_frames` frames of `path` from source frame `start` at `rate`
// (optionally reversed) and renders them into exactly `output_frames` frames:
// played at speed source / output and transposed by `pitch`, after the
// lead-in of the source before them in play order (none at the file's start).
// Equal counts without transposing give the frames unchanged. Non-positive
// counts give silence of max(output_frames, 0) frames without opening the
// file.
std::expected<std::vector<float>, DecodeError> render_stretched(const std::filesystem::path& path, std::uint32_t rate,
                                                                std::int64_t start, std::int64_t source_frames,
                                                                std::int64_t output_frames, bool reversed, float pitch);

// Output frames [from, to) of a render, clamped to the render's length; the
// default is all of it.
struct FrameWindow {
    std::int64_t from = 0;
    std::int64_t to = std::numeric_limits<std::int64_t>::max();
};

// A clip played along a speed curve: `output_frames` frames made from
// `source_frames` frames of `path` from source frame `start` at `rate`
// (optionally reversed), the source consumed as `curve` says
// (models::speed_curve_source_fraction, in steps of 1024 output frames) and
// transposed by `pitch`. Only the frames of `window` are rendered and
// returned, reading only the source they need, so a long clip can be made in
// pieces; a piece that ends before the clip does renders on past its end to
// fill the stretcher's latency with real sound. A render from the clip's
// start is preceded by the lead-in of the source before the clip, played at
// the curve's starting speed. Silence when either count is
// not positive (without opening the file).
std::expected<std::vector<float>, DecodeError> render_curve_stretched(
    const std::filesystem::path& path, std::uint32_t rate, std::int64_t start, std::int64_t source_frames,
    std::int64_t output_frames, bool reversed, float pitch, const models::ScalarParam& curve, FrameWindow window = {});

// Removes a streamed render's output latency of `latency_frames` from an
// interleaved stereo buffer in place: the latency region is mirrored and
// subtracted from the start of the real output, then everything moves
// `latency_frames` earlier. The last `latency_frames` frames keep their old
// values for the caller to overwrite (with flush). No change when the latency
// is 0 or not below the frame count.
void compensate_output_latency(std::span<float> buffer, std::size_t latency_frames);

}  // namespace morvane::decoder::audio
