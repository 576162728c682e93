#include "edit/fade_cut.hpp"

#include "edit/cut.hpp"
#include "morvane/models/edit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace morvane::models::edit_detail {

namespace {

// How far the gain a part plays may stray from the clip's, in units of full
// gain: well inside what anyone hears, and a few keyframes per ramp.
constexpr double kGainTolerance = 0.001;
// Points between two new keyframes at which the envelope is checked.
constexpr int kChecks = 32;

// The gain the clip's fades apply at a tick of the part that the part's own
// fades do not: a constant where a kept fade was cut short, times the ramps
// of the fades whose edge lies outside the part.
struct PartResidual {
    double scale = 1.0;
    double from = 0.0;          // the part's start, clip-relative
    double length = 0.0;        // the clip's length
    std::int64_t ramp_in = 0;   // a fade-in the part does not keep, else 0
    std::int64_t ramp_out = 0;  // a fade-out the part does not keep, else 0

    double at(double tick) const {
        double r = scale;
        const double x = from + tick;
        if (ramp_in > 0 && x < static_cast<double>(ramp_in)) r *= std::max(x, 0.0) / static_cast<double>(ramp_in);
        const double remaining = length - x;
        if (ramp_out > 0 && remaining < static_cast<double>(ramp_out))
            r *= std::max(remaining, 0.0) / static_cast<double>(ramp_out);
        return r;
    }
};

float volume_value(double v) { return static_cast<float>(std::clamp(v, 0.0, static_cast<double>(kMaxVolume))); }

void scale_volume(ScalarParam& volume, double scale) {
    if (scale == 1.0) return;
    if (const float* c = volume.constant_value()) {
        volume.set_constant(volume_value(*c * scale));
        return;
    }
    ScalarParam::KeyframeList keys = *volume.keyframes();
    for (Keyframe<float>& k : keys) k.v = volume_value(k.v * scale);
    volume = ScalarParam::keyframed(std::move(keys));
}

// The envelope `volume` times `residual`, as keyframes over the stations
// (the clip's ends, the ramps' ends) and wherever `volume` has keyframes.
// Between two neighbouring stations or keyframes a segment takes the first easing that plays the product
// closely (the envelope's own over that stretch, a straight line, or the
// cubic meeting the product's slopes at both ends), or is split at whole
// ticks until one does.
template <class Residual>
ScalarParam ramped(const ScalarParam& volume, const Residual& residual, std::vector<std::int64_t> stations) {
    const ScalarParam::KeyframeList* keys = volume.keyframes();
    if (keys != nullptr)
        for (const Keyframe<float>& k : *keys) stations.push_back(k.t);
    std::ranges::sort(stations);
    stations.erase(std::unique(stations.begin(), stations.end()), stations.end());

    const auto target = [&](double t) { return static_cast<double>(volume.sample_at(t)) * residual(t); };
    // The keyframe of `volume` starting the segment that holds [a, b]; none
    // where the envelope holds one value.
    const auto segment = [&](std::int64_t a, std::int64_t b) -> std::optional<std::size_t> {
        if (keys == nullptr) return std::nullopt;
        for (std::size_t i = 0; i + 1 < keys->size(); ++i) {
            if ((*keys)[i].t <= a && b <= (*keys)[i + 1].t) return i;
        }
        return std::nullopt;
    };

    ScalarParam::KeyframeList out;
    // The largest difference between the product and a segment from p to q
    // with `easing`.
    const auto error = [&](std::int64_t p, std::int64_t q, double vp, double vq, const Easing& easing) {
        double worst = 0.0;
        for (int j = 1; j < kChecks; ++j) {
            const double u = static_cast<double>(j) / kChecks;
            const double x = static_cast<double>(p) + u * static_cast<double>(q - p);
            const double played = vp + (vq - vp) * static_cast<double>(easing.apply(static_cast<float>(u)));
            worst = std::max(worst, std::fabs(played - target(x)));
        }
        return worst;
    };
    const auto fill = [&](auto& self, std::int64_t p, std::int64_t q, std::optional<std::size_t> seg) -> void {
        const double vp = target(static_cast<double>(p));
        const double vq = target(static_cast<double>(q));
        // The envelope's own easing over the stretch, a straight line (where
        // the ramp outweighs the envelope's bend), and the cubic that meets
        // the product's slope at both ends.
        std::vector<Easing> candidates;
        if (seg) {
            const Keyframe<float>& k0 = (*keys)[*seg];
            const double width = static_cast<double>((*keys)[*seg + 1].t - k0.t);
            candidates.push_back(
                sub_easing(k0.e, static_cast<double>(p - k0.t) / width, static_cast<double>(q - k0.t) / width));
        }
        candidates.push_back(Easing::linear());
        if (const double rise = vq - vp; std::fabs(rise) > 1e-9) {
            const double d = 1e-4 * static_cast<double>(q - p);
            const double pd = static_cast<double>(p);
            const double qd = static_cast<double>(q);
            const double start_slope = (target(pd + d) - vp) / d * (qd - pd) / rise;
            const double end_slope = (vq - target(qd - d)) / d * (qd - pd) / rise;
            if (std::isfinite(start_slope) && std::isfinite(end_slope))
                candidates.push_back(Easing::bezier(1.0f / 3.0f, static_cast<float>(start_slope / 3.0), 2.0f / 3.0f,
                                                    static_cast<float>(1.0 - end_slope / 3.0)));
        }
        std::size_t best = 0;
        double best_error = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < candidates.size() && best_error > kGainTolerance; ++i) {
            const double e = error(p, q, vp, vq, candidates[i]);
            if (e < best_error) {
                best = i;
                best_error = e;
            }
        }
        if (best_error <= kGainTolerance || q - p < 2) {
            out.push_back(Keyframe<float>{p, volume_value(vp), candidates[best]});
            return;
        }
        const std::int64_t mid = p + (q - p) / 2;
        self(self, p, mid, seg);
        self(self, mid, q, seg);
    };
    for (std::size_t n = 0; n + 1 < stations.size(); ++n)
        fill(fill, stations[n], stations[n + 1], segment(stations[n], stations[n + 1]));

    const std::int64_t end = stations.back();
    Easing end_easing = Easing::linear();
    if (keys != nullptr && keys->back().t == end) end_easing = keys->back().e;
    out.push_back(Keyframe<float>{end, volume_value(target(static_cast<double>(end))), end_easing});
    return ScalarParam::keyframed(std::move(out));
}

}  // namespace

void cut_fades(const Clip& whole, Clip& part, std::int64_t from, std::int64_t to) {
    const std::int64_t length = whole.timeline.duration.value;
    const std::int64_t span = to - from;
    if (span < 1) return;
    const std::int64_t fade_in = std::max<std::int64_t>(whole.fade_in, 0);
    const std::int64_t fade_out = std::max<std::int64_t>(whole.fade_out, 0);
    const bool keeps_in = from <= 0;
    const bool keeps_out = to >= length;

    PartResidual residual;
    residual.from = static_cast<double>(from);
    residual.length = static_cast<double>(length);
    part.fade_in = keeps_in ? std::min(fade_in, span) : 0;
    part.fade_out = keeps_out ? std::min(fade_out, span) : 0;
    // A kept fade cut short plays its ramp from 0 up to the level the clip's
    // fade reached at the part's far end.
    if (keeps_in && fade_in > span) residual.scale *= static_cast<double>(span) / static_cast<double>(fade_in);
    if (keeps_out && fade_out > span) residual.scale *= static_cast<double>(span) / static_cast<double>(fade_out);

    std::vector<std::int64_t> ramp_ends;
    if (!keeps_in && from < fade_in) {
        residual.ramp_in = fade_in;
        ramp_ends.push_back(std::min(fade_in - from, span));
    }
    if (!keeps_out && to > length - fade_out) {
        residual.ramp_out = fade_out;
        ramp_ends.push_back(std::max<std::int64_t>(length - fade_out - from, 0));
    }
    if (ramp_ends.empty()) {
        scale_volume(part.volume, residual.scale);
        return;
    }
    // Past the part's ends (keyframes a later trim may bring back) the gain
    // at the nearest end goes on.
    const double last = static_cast<double>(span);
    ramp_ends.push_back(0);
    ramp_ends.push_back(span);
    part.volume = ramped(
        part.volume, [&](double t) { return residual.at(std::clamp(t, 0.0, last)); }, std::move(ramp_ends));
}

void fit_fades(Clip& clip) {
    const std::int64_t length = clip.timeline.duration.value;
    const std::int64_t fade_in = clip.fade_in;
    const std::int64_t fade_out = clip.fade_out;
    if (length < 1 || (fade_in <= length && fade_out <= length)) return;

    // Each fade stays on its edge. Inside the clip, a fade shortened to the
    // clip plays its ramp up to the level the fade reached at the other
    // edge, the envelope scaled to that level; past that edge (where a trim
    // taken back out shows it again) the envelope goes on with the rest of
    // the fade's ramp.
    const double l = static_cast<double>(length);
    std::vector<std::int64_t> stations = {0, length};
    if (fade_in > length) {
        stations.push_back(fade_in);
        clip.fade_in = length;
    }
    if (fade_out > length) {
        stations.push_back(length - fade_out);
        clip.fade_out = length;
    }
    const auto residual = [&](double t) {
        double r = 1.0;
        if (fade_in > length) r *= std::clamp(t, l, static_cast<double>(fade_in)) / static_cast<double>(fade_in);
        if (fade_out > length) r *= std::clamp(l - t, l, static_cast<double>(fade_out)) / static_cast<double>(fade_out);
        return r;
    };
    clip.volume = ramped(clip.volume, residual, std::move(stations));
}

}  // namespace morvane::models::edit_detail
