#pragma once
// Speech ducking analysis, three pure stages: a speech-band loudness envelope
// (100 values per second), a gain curve with threshold, depth and
// attack/release smoothing, and a reduction of that curve to the few points a
// keyframed volume needs.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace morvane::decoder::audio {

struct DuckParams {
    float threshold = 0.0F;  // envelope RMS (full scale 1.0) above which a window counts as speech
    float amount = 0.0F;     // depth: the ducked gain is 1 - amount, clamped to 0 ... 1
    float attack = 0.0F;     // seconds, time constant of the gain going down
    float release = 0.0F;    // seconds, time constant of the gain coming back up
};

struct CurvePoint {
    std::size_t index = 0;
    float value = 0.0F;
    friend bool operator==(const CurvePoint&, const CurvePoint&) = default;
};

// RMS per 10 ms window of the signal band-limited to 300 ... 3400 Hz.
std::vector<float> speech_band_energy(std::span<const float> samples, std::uint32_t rate);

// One gain per envelope value (the envelope runs at 100 values per second).
std::vector<float> duck_gain(std::span<const float> envelope, const DuckParams& params);

// Ramer-Douglas-Peucker thinning by vertical distance; keeps both ends.
std::vector<CurvePoint> reduce_curve(std::span<const float> curve, float tolerance);

// The recursive step of reduce_curve: marks the indices to keep between first
// and last (exclusive).
void rdp(std::span<const float> curve, std::size_t first, std::size_t last, std::vector<bool>& keep, float tolerance);

}  // namespace morvane::decoder::audio
