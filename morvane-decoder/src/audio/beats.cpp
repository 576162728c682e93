#include "morvane/decoder/audio/beats.hpp"

#include <kiss_fft.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>

namespace morvane::decoder::audio {
namespace {

constexpr std::size_t kFrame = 1024;
constexpr std::size_t kHop = 512;
constexpr std::size_t kBins = kFrame / 2 + 1;
constexpr float kLowest = std::numeric_limits<float>::lowest();
// The tempo score compares each onset with the envelope one to four beats
// later. With the next beat alone, linear interpolation of a spiky envelope
// makes the score piecewise linear in the lag with its peaks at whole
// envelope frames, so tempos snap to 60 * rate / 512 / k beats per minute
// (120 BPM at 22050 Hz comes out as 117.9, and the grid drifts off the
// beats). Later beats multiply any lag error and pull the peak to the true
// period.
constexpr int kCombTeeth = 4;
// Onsets are envelope peaks above this share of the highest one.
constexpr float kOnsetFloor = 0.2F;
// An onset belongs to a beat when it lies within this share of a beat period
// of the grid.
constexpr double kOnTheGrid = 0.2;
// The fit starts at one of the first onsets, the one best supported by the
// onsets of the beats that follow it.
constexpr std::size_t kStartCandidates = 16;
constexpr double kStartBeats = 8.0;
// How far the fitted lag may move from the searched one before the fit is
// distrusted (the search's steps are a quarter frame, about 1 to 2 %).
constexpr double kRefineRange = 0.05;

struct KissCfgDeleter {
    void operator()(kiss_fft_state* cfg) const { kiss_fft_free(cfg); }
};
using KissCfg = std::unique_ptr<kiss_fft_state, KissCfgDeleter>;

// Linear interpolation into the smoothed envelope; out of range reads as 0.
float at(const std::vector<float>& s, double x) {
    const auto n = s.size();
    if (x < 0.0) return 0.0F;
    const double fl = std::floor(x);
    const auto i = static_cast<std::size_t>(fl);
    if (i + 1 >= n) return 0.0F;
    const auto f = static_cast<float>(x - fl);
    return (1.0F - f) * s[i] + f * s[i + 1];
}

std::int64_t round_half_away(double v) { return static_cast<std::int64_t>(std::round(v)); }

// An onset: a local maximum of the smoothed envelope, placed between frames
// by a parabola through it and its neighbours, with its height.
struct Onset {
    double frame;
    float height;
};

std::vector<Onset> onsets_of(const std::vector<float>& s) {
    std::vector<Onset> peaks;
    float highest = 0.0F;
    for (float v : s) highest = std::max(highest, v);
    // Quiet ripples between the beats are not onsets.
    const float floor = kOnsetFloor * highest;
    for (std::size_t k = 1; k + 1 < s.size(); ++k) {
        if (!(s[k] > floor && s[k] > s[k - 1] && s[k] >= s[k + 1])) continue;
        const double a = s[k - 1], b = s[k], c = s[k + 1];
        const double den = a - 2.0 * b + c;
        const double shift = den < 0.0 ? std::clamp(0.5 * (a - c) / den, -0.5, 0.5) : 0.0;
        peaks.push_back({static_cast<double>(k) + shift, s[k]});
    }
    return peaks;
}

struct Grid {
    double lag;
    double phase;
};

// Least-squares fit of beat = phase + index * lag to the onsets that lie
// near the grid, over a window that doubles each round: the first rounds see
// too few beats for the lag error to move an onset to a neighbouring beat,
// and each round's fit keeps the next, longer window's onsets on their beats.
// The grid's first beat is the first onset on it (its index 0).
Grid fit_to_onsets(const std::vector<float>& s, double lag, double phase) {
    const std::vector<Onset> onsets = onsets_of(s);
    if (onsets.empty()) return {lag, phase};
    const double end = onsets.back().frame;
    // The searched phase suits the whole track on average, and a lag a
    // fraction of a frame off moves it away from the beats at the start; the
    // fit starts instead at the early onset that the most onsets of the next
    // few beats line up with.
    Grid grid{lag, phase};
    double best = -1.0;
    for (std::size_t c = 0; c < std::min<std::size_t>(onsets.size(), kStartCandidates); ++c) {
        double support = 0.0;
        for (std::size_t j = c; j < onsets.size(); ++j) {
            const double k = std::round((onsets[j].frame - onsets[c].frame) / lag);
            if (k >= kStartBeats) break;
            if (std::fabs(onsets[j].frame - (onsets[c].frame + k * lag)) <= kOnTheGrid * lag) {
                support += onsets[j].height;
            }
        }
        if (support > best) {
            best = support;
            grid.phase = onsets[c].frame;
        }
    }
    for (double span = 8.0 * lag;; span *= 2.0) {
        double sw = 0, sk = 0, st = 0, skk = 0, skt = 0;
        std::optional<double> first;
        for (const Onset& o : onsets) {
            if (o.frame > grid.phase + span) break;
            const double k = std::round((o.frame - grid.phase) / grid.lag);
            if (std::fabs(o.frame - (grid.phase + k * grid.lag)) > kOnTheGrid * grid.lag) continue;
            if (!first) first = k;
            const double w = o.height;
            sw += w;
            sk += w * k;
            st += w * o.frame;
            skk += w * k * k;
            skt += w * k * o.frame;
        }
        if (!first) return grid;
        const double det = sw * skk - sk * sk;
        Grid fitted = grid;
        if (det > 1e-9 * sw * sw) {
            fitted.lag = (sw * skt - sk * st) / det;
            fitted.phase = (st - fitted.lag * sk) / sw;
        } else {
            fitted.phase = st / sw - grid.lag * sk / sw;
        }
        // A fit far off the searched tempo found other onsets than the beats.
        if (!(std::fabs(fitted.lag - lag) <= kRefineRange * lag)) return grid;
        fitted.phase += *first * fitted.lag;
        grid = fitted;
        if (grid.phase + span >= end) return grid;
    }
}

}  // namespace

std::vector<float> onset_envelope(std::span<const float> samples, std::uint32_t rate) {
    std::vector<float> envelope;
    if (samples.size() < kFrame || rate == 0) return envelope;

    std::vector<float> window(kFrame);
    for (std::size_t i = 0; i < kFrame; ++i) {
        const float arg = (static_cast<float>(i) * std::numbers::pi_v<float>) / 1023.0F;
        const float s = std::sin(arg);
        window[i] = s * s;
    }

    KissCfg cfg(kiss_fft_alloc(static_cast<int>(kFrame), 0, nullptr, nullptr));
    if (!cfg) return envelope;
    std::vector<kiss_fft_cpx> in(kFrame);
    std::vector<kiss_fft_cpx> out(kFrame);
    std::vector<float> previous(kBins, 0.0F);
    std::vector<float> magnitude(kBins);

    envelope.reserve((samples.size() - kFrame) / kHop + 1);
    for (std::size_t off = 0; off + kFrame <= samples.size(); off += kHop) {
        for (std::size_t i = 0; i < kFrame; ++i) {
            in[i].r = samples[off + i] * window[i];
            in[i].i = 0.0F;
        }
        kiss_fft(cfg.get(), in.data(), out.data());
        float flux = 0.0F;
        for (std::size_t b = 0; b < kBins; ++b) {
            magnitude[b] = std::hypot(out[b].r, out[b].i);
            flux += std::max(magnitude[b] - previous[b], 0.0F);
        }
        previous.swap(magnitude);
        envelope.push_back(flux);
    }
    return envelope;
}

std::vector<double> detect_beats(std::span<const float> samples, std::uint32_t rate) {
    std::vector<double> beats;
    const std::vector<float> envelope = onset_envelope(samples, rate);
    const float r = static_cast<float>(rate) * (1.0F / 512.0F);
    if (!(r > 0.0F) || envelope.size() < 8) return beats;
    const std::size_t n = envelope.size();

    // Only rises above the average flux count as onsets.
    float sum = 0.0F;
    for (float v : envelope) sum += v;
    const float mean = sum / static_cast<float>(n);
    std::vector<float> d(n);
    for (std::size_t k = 0; k < n; ++k) d[k] = std::max(envelope[k] - mean, 0.0F);

    const auto clamped = [&](std::ptrdiff_t k) {
        return d[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(k, 0, static_cast<std::ptrdiff_t>(n) - 1))];
    };
    std::vector<float> s(n);
    for (std::size_t k = 0; k < n; ++k) {
        const auto kk = static_cast<std::ptrdiff_t>(k);
        float v = 0.06F * clamped(kk - 2);
        v += 0.24F * clamped(kk - 1);
        v += 0.4F * clamped(kk);
        v += 0.24F * clamped(kk + 1);
        v += 0.06F * clamped(kk + 2);
        s[k] = v;
    }

    float energy = 0.0F;
    for (float v : s) energy += v * v;
    if (energy <= 1.1920929e-7F) return beats;

    const double frames_per_minute = static_cast<double>(r) * 60.0;
    const double lag_min = std::max(frames_per_minute / 200.0, 1.0);
    const double lag_max = std::max(frames_per_minute / 60.0, lag_min + 1.0);
    if (lag_min > lag_max || lag_max + 2.0 >= static_cast<double>(n)) return beats;

    double best_lag = lag_min;
    float best_score = kLowest;
    for (std::size_t step = 0;; ++step) {
        const double lag = lag_min + 0.25 * static_cast<double>(step);
        if (!(lag <= lag_max)) break;
        float score = 0.0F;
        for (std::size_t k = 0; k < n; ++k) {
            if (s[k] == 0.0F) continue;
            float comb = 0.0F;
            for (int m = 1; m <= kCombTeeth; ++m) comb += at(s, static_cast<double>(k) + m * lag);
            score += s[k] * comb;
        }
        const double x = std::log(frames_per_minute / lag / 120.0) / 0.9;
        const auto weight = static_cast<float>(std::exp(-0.5 * x * x));
        score *= weight;
        if (score > best_score) {
            best_score = score;
            best_lag = lag;
        }
    }
    if (best_score <= 0.0F) return beats;

    const std::int64_t phases = std::max<std::int64_t>(round_half_away(best_lag), 1);
    std::int64_t best_phase = 0;
    float best_total = kLowest;
    for (std::int64_t i = 0; i < phases; ++i) {
        float total = 0.0F;
        for (std::int64_t m = 0;; ++m) {
            const double x = static_cast<double>(i) + static_cast<double>(m) * best_lag;
            if (!(x < static_cast<double>(n))) break;
            total += at(s, x);
        }
        if (total > best_total) {
            best_total = total;
            best_phase = i;
        }
    }

    // The search grid's lag is only a quarter frame fine and its phase a whole
    // frame: over minutes the grid drifts by beats. Fit both to the onsets
    // themselves, and start the grid at the first onset, so that leading
    // silence or noise carries no beats.
    const Grid grid = fit_to_onsets(s, best_lag, static_cast<double>(best_phase));
    // A click raises the flux most when it reaches the middle of the window,
    // one hop after the frame's start.
    const auto wide_r = static_cast<double>(r);
    for (double t = grid.phase; t + 1.0 < static_cast<double>(n); t += grid.lag) {
        if (t + 1.0 < 0.0) continue;
        beats.push_back((t + 1.0) / wide_r);
    }
    return beats;
}

}  // namespace morvane::decoder::audio
