#pragma once
// The soundtrack of an export: interleaved stereo 32-bit float samples at
// 48000 Hz, mixed from every audible clip and delivered block by block from
// any sample position of the export timeline.
//
// Sources are read directly where they play at their own speed; clips that
// are retimed, reversed or denoised are rendered whole once, on first use,
// and sliced from then on. Any failure names the file and ends the export.

#include "morvane/decoder/audio/playback.hpp"
#include "morvane/decoder/error.hpp"
#include "morvane/engine/error.hpp"
#include "morvane/models/param.hpp"
#include "morvane/models/project.hpp"
#include "morvane/models/time.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace morvane::engine::export_audio {

// The export mix rate.
inline constexpr std::uint32_t kExportSampleRate = 48000;

// Ticks at `rate` to sample frames at 48000 Hz: multiplied first and divided
// last in 128 bits, truncated toward zero and clamped to 64 bits; 0 when
// either part of the rate is below 1.
std::int64_t ticks_to_samples(std::int64_t ticks, models::Rational rate);

// EngineError::Export "{operation} {path}: {decoder error}".
EngineError audio_err(std::string_view operation, const std::filesystem::path& path, const decoder::DecodeError& error);

class ExportAudioMixer {
public:
    // One clip's sound on the export timeline. Positions and lengths are
    // sample frames at 48000 Hz.
    struct Span {
        std::optional<decoder::audio::AudioReader> reader;  // opened on first direct read
        std::filesystem::path path;
        models::ScalarParam volume{1.0f};  // keyframe times in samples from the clip start
        // The render the span plays from, made on first use and shared by
        // every span of the same render (the parts of one whole clip).
        std::shared_ptr<const std::vector<float>> rendered;
        std::optional<models::ScalarParam> speed_curve;
        std::int64_t start = 0;
        std::int64_t end = 0;
        std::int64_t source_start = 0;
        std::int64_t source_len = 0;
        // A part of a whole clip plays the whole's render from this frame
        // on; the render is `render_len` frames long (0: the span's own).
        std::int64_t render_from = 0;
        std::int64_t render_len = 0;
        std::int64_t fade_in = 0;
        std::int64_t fade_out = 0;
        std::int64_t fade_in_before = 0;  // of the fade-in's ramp, before the clip's start
        std::int64_t fade_out_after = 0;  // of the fade-out's ramp, after the clip's end
        float pitch = 1.0f;
        bool stretch = false;
        bool reversed = false;
        bool denoise = false;
        // A direct read came back short: the span stays silent from then on.
        bool exhausted = false;
    };

    // The mixer of every audible clip of the project, or nothing when no clip
    // can be heard.
    static std::optional<ExportAudioMixer> for_project(const models::Project& project);

    // Overwrites `out` (interleaved stereo, out.size() / 2 frames) with the
    // mix from sample frame `from` on, clamped to [-1, 1].
    std::expected<void, EngineError> mix_into(std::int64_t from, std::span<float> out);

    const std::vector<Span>& spans() const { return spans_; }

private:
    std::expected<void, EngineError> mix_rendered(Span& span, std::int64_t from, std::int64_t a, std::int64_t b,
                                                  std::span<float> out);
    std::expected<void, EngineError> mix_direct(Span& span, std::int64_t from, std::int64_t a, std::int64_t b,
                                                std::span<float> out);

    std::vector<Span> spans_;
    std::vector<float> scratch_;
};

// The whole clip played along its speed curve: `output_frames` frames from
// `source_frames` source frames of `path` starting at `source_start`, the
// source consumed as the curve says, transposed by `pitch`.
std::expected<std::vector<float>, decoder::DecodeError> render_varispeed(
    const std::filesystem::path& path, std::int64_t source_start, std::int64_t source_frames,
    std::int64_t output_frames, bool reversed, float pitch, const models::ScalarParam& speed_curve);

}  // namespace morvane::engine::export_audio
