#pragma once
// Beat detection: one global tempo (60 to 200 beats per minute, favouring
// tempos near 120) and one phase found in the spectral flux of a mono signal.
// Pure and deterministic; callers read the audio themselves (the engine reads
// at 22050 Hz and mixes each frame to mono as (left + right) * 0.5).

#include <cstdint>
#include <span>
#include <vector>

namespace morvane::decoder::audio {

// Spectral-flux onset envelope: one value per 1024-sample frame, frames every
// 512 samples. Empty for fewer than 1024 samples or a zero rate.
std::vector<float> onset_envelope(std::span<const float> samples, std::uint32_t rate);

// Beat times in seconds from the first sample, strictly increasing; empty when
// no beat grid is found (too short, silent, zero rate, no positive score).
std::vector<double> detect_beats(std::span<const float> samples, std::uint32_t rate);

}  // namespace morvane::decoder::audio
