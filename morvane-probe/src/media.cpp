/*
 * Builds a pool entry in two steps: identity and picture size first, then timing and flags
 * according to is_image.
 */
#include "morvane/probe/media.hpp"

#include <algorithm>

namespace morvane::probe {

models::MediaSource MediaProbe::to_media_source(const std::filesystem::path& path) const {
    models::MediaSource source{
        .id = models::MediaId::next(),
        .path = path,
        .width = width,
        .height = height,
    };
    if (is_image) {
        // A still has no end of its own; five seconds is its default length.
        constexpr models::Rational kMilliseconds{1000, 1};
        source.frame_rate = kMilliseconds;
        // 5000 ticks at 1000 per second; the probe's own duration_ticks and frame_rate are ignored
        // here.
        source.duration = models::RationalTime{5000, kMilliseconds};
        source.has_audio = false;
        source.is_image = true;
    } else {
        source.frame_rate = frame_rate;
        // A count of -3 becomes 0 ticks, still at the probed rate.
        source.duration = models::RationalTime{std::max<std::int64_t>(duration_ticks, 0), frame_rate};
        source.has_audio = has_audio;
        source.is_image = false;
    }
    return source;
}

}  // namespace morvane::probe
