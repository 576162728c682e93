/*
 * Computes a gain curve that drops while a signal is loud within a frequency band, then thins it
 * to fewer points. speech_band_energy filters the samples and gives one RMS value per hundredth of
 * a second; duck_gain turns such an envelope into one smoothed gain per value, and its time
 * constants assume that spacing; reduce_curve keeps the points that rdp marks in a shared bit
 * vector. Filter state lasts for one call, so a signal has to be passed whole to stay continuous.
 */
#include "morvane/decoder/audio/ducking.hpp"

#include <algorithm>
#include <cmath>

namespace morvane::decoder::audio {
namespace {

// Direct form I biquad; its state carries across analysis windows.
struct Biquad {
    // The filter builders fill these by position, with a0 last. It is left unnormalised, and step
    // divides by it.
    float b0, b1, b2, a1, a2, a0;
    float x1 = 0.0F, x2 = 0.0F, y1 = 0.0F, y2 = 0.0F;

    float step(float x) {
        const float y = (b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Butterworth (Q = 1/sqrt 2) sections of the audio-EQ-cookbook form.
Biquad high_pass(float omega) {
    const float alpha = std::sin(omega) / 1.4142135F;
    const float c = std::cos(omega);
    return Biquad{(1.0F + c) / 2.0F, -(1.0F + c), (1.0F + c) / 2.0F, -2.0F * c, 1.0F - alpha, 1.0F + alpha};
}

Biquad low_pass(float omega) {
    const float alpha = std::sin(omega) / 1.4142135F;
    const float c = std::cos(omega);
    return Biquad{(1.0F - c) / 2.0F, 1.0F - c, (1.0F - c) / 2.0F, -2.0F * c, 1.0F - alpha, 1.0F + alpha};
}

// A zero, negative or non-finite time constant means an instant change.
float smoothing_coefficient(float seconds) {
    if (!std::isfinite(seconds) || !(seconds > 0.0F)) return 0.0F;
    // The factor 100 is the envelope's values per second: 0.1 seconds gives exp(-1/10), so about
    // 0.905 of the remaining distance is left after each value.
    return std::exp(-1.0F / (seconds * 100.0F));
}

}  // namespace

std::vector<float> speech_band_energy(std::span<const float> samples, std::uint32_t rate) {
    std::vector<float> envelope;
    if (samples.empty() || rate == 0) return envelope;
    const auto fs = static_cast<float>(rate);
    Biquad hp = high_pass(1884.9557F / fs);
    Biquad lp = low_pass(21362.83F / fs);
    // At 44100 Hz a window is 441 samples; the minimum of 1 covers rates below 50, which would
    // round to 0.
    const auto window = std::max<std::size_t>(static_cast<std::size_t>(std::lround(fs / 100.0F)), 1);

    envelope.reserve((samples.size() + window - 1) / window);
    double sum = 0.0;
    std::size_t count = 0;
    for (float x : samples) {
        const float y = lp.step(hp.step(x));
        sum += static_cast<double>(y) * static_cast<double>(y);
        if (++count == window) {
            envelope.push_back(static_cast<float>(std::sqrt(sum / static_cast<double>(count))));
            sum = 0.0;
            count = 0;
        }
    }
    // The shorter last window divides by its own count, so it does not read as quieter: 1000
    // samples in windows of 441 leave 118.
    if (count > 0) envelope.push_back(static_cast<float>(std::sqrt(sum / static_cast<double>(count))));
    return envelope;
}

std::vector<float> duck_gain(std::span<const float> envelope, const DuckParams& params) {
    std::vector<float> curve;
    curve.reserve(envelope.size());
    const float ducked = std::clamp(1.0F - params.amount, 0.0F, 1.0F);
    const float c_attack = smoothing_coefficient(params.attack);
    const float c_release = smoothing_coefficient(params.release);
    float gain = 1.0F;
    for (float v : envelope) {
        const float target = v > params.threshold ? ducked : 1.0F;
        // A falling gain uses the attack, a rising one the release. With a target of 0.2 and a
        // coefficient of 0.5, the gain goes from 1 to 0.6, then 0.4.
        const float c = target < gain ? c_attack : c_release;
        gain = target + (gain - target) * c;
        curve.push_back(gain);
    }
    return curve;
}

std::vector<CurvePoint> reduce_curve(std::span<const float> curve, float tolerance) {
    const std::size_t n = curve.size();
    std::vector<CurvePoint> points;
    if (n < 3) {
        for (std::size_t i = 0; i < n; ++i) points.push_back({i, curve[i]});
        return points;
    }
    const float tol = std::isnan(tolerance) ? 0.0F : std::max(tolerance, 0.0F);
    std::vector<bool> keep(n, false);
    keep.front() = true;
    keep.back() = true;
    rdp(curve, 0, n - 1, keep, tol);
    for (std::size_t i = 0; i < n; ++i) {
        if (keep[i]) points.push_back({i, curve[i]});
    }
    return points;
}

void rdp(std::span<const float> curve, std::size_t first, std::size_t last, std::vector<bool>& keep, float tolerance) {
    // Recurse on the left part only and loop over the right part, so the
    // depth stays bounded by the number of left splits.
    while (last > first + 1) {
        const float v_first = curve[first];
        const float v_last = curve[last];
        const auto span_len = static_cast<float>(last - first);
        std::size_t split = first;
        float largest = 0.0F;
        for (std::size_t i = first + 1; i < last; ++i) {
            const float fraction = static_cast<float>(i - first) / span_len;
            const float line = v_first + (v_last - v_first) * fraction;
            const float deviation = std::fabs(curve[i] - line);
            if (deviation > largest) {
                largest = deviation;
                split = i;
            }
        }
        // For the curve 0, 0, 1, 0 the first pass splits at index 2. With tolerance 0.6 the left
        // part then ends, as index 1 lies only 0.5 off its line.
        if (split == first || largest <= tolerance) return;
        keep[split] = true;
        rdp(curve, first, split, keep, tolerance);
        first = split;
    }
}

}  // namespace morvane::decoder::audio
