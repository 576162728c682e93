/*
 * Builds test values from plain integers: span turns a start and a duration into a TimeRange, the
 * clip builders use it to place a clip on the timeline, and track_with stores copies of finished
 * clips under their own ids. Spans and clips run at 24/1 unless told otherwise.
 */
#pragma once
// Small constructors for tracks, clips and projects used across the tests.

#include "morvane/models/project.hpp"

#include <cstdint>
#include <string>

namespace morvane::models::testing {

inline Rational fps(std::int32_t num, std::int32_t den = 1) { return Rational{num, den}; }

inline TimeRange span(std::int64_t start, std::int64_t duration, Rational rate = {24, 1}) {
    return TimeRange{RationalTime{start, rate}, RationalTime{duration, rate}};
}

inline Clip media_clip(std::uint64_t id, std::int64_t start, std::int64_t duration, Rational rate = {24, 1},
                       std::uint64_t media = 1) {
    // The source range starts at 0 whatever the start is: media_clip(5, 10, 20) covers source
    // ticks 0 to 19 and timeline ticks 10 to 29.
    return Clip(ClipId(id), ClipSource::media(MediaId(media), span(0, duration, rate)), span(start, duration, rate));
}

inline Clip generated_clip(std::uint64_t id, Generator generator, std::int64_t start, std::int64_t duration,
                           Rational rate = {24, 1}) {
    return Clip(ClipId(id), ClipSource::generated(std::move(generator)), span(start, duration, rate));
}

inline Track track_with(std::uint64_t id, TrackKind kind, std::initializer_list<Clip> clips = {}) {
    Track t(TrackId(id), kind, std::string(name(kind)) + " " + std::to_string(id));
    for (const Clip& c : clips) t.clips.emplace(c.id, c);
    return t;
}

}  // namespace morvane::models::testing
