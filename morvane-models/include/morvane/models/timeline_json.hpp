#pragma once
// JSON forms of the timeline, its markers and canvas settings.
//
// Timeline: {"frame_rate", "tracks" (pairs by track id), "order",
// "clip_index" (pairs by clip id), "markers" (left out when empty), "canvas"
// (left out when default)}. Marker: {"id", "tick", "name", "color"}, all
// required. Canvas: {"aspect" (left out when auto), "background" ([r, g, b],
// left out when black)}, both optional. Reading takes every value as it
// stands: nothing is re-sorted, resampled or checked against the tracks.

#include "morvane/models/pair_map.hpp"
#include "morvane/models/persist.hpp"
#include "morvane/models/timeline.hpp"
#include "morvane/models/track_json.hpp"

namespace morvane::models::json {

template <>
struct Codec<MarkerColor> {
    static inline const auto enumeration = unit_enum<MarkerColor>({
        {"teal", MarkerColor::Teal},
        {"blue", MarkerColor::Blue},
        {"purple", MarkerColor::Purple},
        {"pink", MarkerColor::Pink},
        {"red", MarkerColor::Red},
        {"orange", MarkerColor::Orange},
        {"yellow", MarkerColor::Yellow},
        {"green", MarkerColor::Green},
    });
};

template <>
struct Codec<CanvasAspect> {
    static inline const auto enumeration = unit_enum<CanvasAspect>({
        {"auto", CanvasAspect::Auto},
        {"16:9", CanvasAspect::Ratio16x9},
        {"9:16", CanvasAspect::Ratio9x16},
        {"1:1", CanvasAspect::Ratio1x1},
        {"4:5", CanvasAspect::Ratio4x5},
        {"21:9", CanvasAspect::Ratio21x9},
    });
};

template <>
struct Codec<Marker> {
    static inline const auto record =
        json::record<Marker>("Marker", field("id", &Marker::id), field("tick", &Marker::tick),
                             field("name", &Marker::name), field("color", &Marker::color));
};

// Exactly three integers 0..=255 (read with read_array).
void write_background(Writer& w, const std::array<std::uint8_t, 3>& rgb);

template <>
struct Codec<CanvasSettings> {
    static inline const auto record = json::record<CanvasSettings>(
        "CanvasSettings",
        field("aspect", &CanvasSettings::aspect).or_default(CanvasAspect::Auto).skip_if([](const CanvasAspect& a) {
            return a == CanvasAspect::Auto;
        }),
        field("background", &CanvasSettings::background)
            .or_default(std::array<std::uint8_t, 3>{0, 0, 0})
            .skip_if([](const std::array<std::uint8_t, 3>& rgb) { return rgb == std::array<std::uint8_t, 3>{}; })
            .read_with(read_array<std::uint8_t, 3>)
            .write_with(write_background));
};

template <>
struct Codec<Timeline> {
    static inline const auto record = json::record<Timeline>(
        "Timeline", field("frame_rate", &Timeline::frame_rate), field("tracks", &Timeline::tracks),
        field("order", &Timeline::order), field("clip_index", &Timeline::clip_index),
        field("markers", &Timeline::markers).or_default().skip_if_empty(),
        field("canvas", &Timeline::canvas).or_default().skip_if([](const CanvasSettings& c) {
            return c.is_default();
        }));
};

}  // namespace morvane::models::json
