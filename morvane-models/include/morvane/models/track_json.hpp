#pragma once
// JSON form of a track: {"id", "kind", "name", "enabled", "muted", "locked",
// "duck_source", "clips", "transitions"}. The flags are always written,
// "clips" as [[clip id, clip], ...] by ascending id (also when empty), and
// "transitions" only when there are any. Reading: "locked", "duck_source"
// and "transitions" may be absent; the positional form needs the first eight
// values. Reading checks no invariant of the track.

#include "morvane/models/clip_json.hpp"
#include "morvane/models/pair_map.hpp"
#include "morvane/models/persist.hpp"
#include "morvane/models/track.hpp"
#include "morvane/models/transition_json.hpp"

namespace morvane::models::json {

template <>
struct Codec<Track> {
    static inline const auto record = json::record<Track>(
        "Track", field("id", &Track::id), field("kind", &Track::kind), field("name", &Track::name),
        field("enabled", &Track::enabled), field("muted", &Track::muted),
        field("locked", &Track::locked).or_default(false), field("duck_source", &Track::duck_source).or_default(false),
        field("clips", &Track::clips), field("transitions", &Track::transitions).or_default().skip_if_empty());

    static Result<Track> read(const Value& v);
};

}  // namespace morvane::models::json
