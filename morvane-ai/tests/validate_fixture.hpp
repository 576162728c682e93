#pragma once
// A small in-memory project at 30 fps for the validation tests:
//   track 1 video:   clip 10 (media 100, 0..2 s, link 7), clip 11 (media 100,
//                    2..3 s) butting against it with a crossfade between them,
//                    clip 12 (media 100, 5..6 s, no link, one vignette and one
//                    unknown effect)
//   track 2 audio:   clip 20 (media 100, 0..2 s, link 7: plays clip 10's sound)
//   track 3 sticker: clip 30 (an ellipse 300 × 100, 0..1 s)
//   track 4 text:    clip 40 (text with a bold 60 px style, 0..1 s)
//   marker 500 at 1 s "intro" blue; media 100 (30 fps, 10 s) and 101
//   (25 fps, 2 s); canvas 16:9 on dark grey.

#include "morvane/models/clip.hpp"
#include "morvane/models/project.hpp"

#include <stdexcept>

namespace morvane::ai::validate::testing {

namespace m = morvane::models;

inline constexpr m::Rational kRate{30, 1};

inline m::TimeRange ticks(std::int64_t start, std::int64_t duration, m::Rational rate = kRate) {
    return {m::RationalTime{start, rate}, m::RationalTime{duration, rate}};
}

inline void must(bool ok) {
    if (!ok) throw std::logic_error("fixture set-up failed");
}

inline m::Project small_project() {
    m::Project project("P", kRate);
    m::MediaSource footage;
    footage.id = m::MediaId(100);
    footage.frame_rate = kRate;
    footage.duration = m::RationalTime{300, kRate};
    footage.has_audio = true;
    project.add_media(footage);
    m::MediaSource other;
    other.id = m::MediaId(101);
    other.frame_rate = {25, 1};
    other.duration = m::RationalTime{50, {25, 1}};
    project.add_media(other);

    m::Timeline& t = project.timeline;
    must(t.add_track(m::Track(m::TrackId(1), m::TrackKind::Video, "V")).has_value());
    must(t.add_track(m::Track(m::TrackId(2), m::TrackKind::Audio, "A")).has_value());
    must(t.add_track(m::Track(m::TrackId(3), m::TrackKind::Sticker, "S")).has_value());
    must(t.add_track(m::Track(m::TrackId(4), m::TrackKind::Text, "T")).has_value());

    m::Clip c10(m::ClipId(10), m::ClipSource::media(m::MediaId(100), ticks(0, 60)), ticks(0, 60));
    c10.link = m::LinkId(7);
    m::Clip c11(m::ClipId(11), m::ClipSource::media(m::MediaId(100), ticks(60, 30)), ticks(60, 30));
    m::Clip c12(m::ClipId(12), m::ClipSource::media(m::MediaId(100), ticks(0, 30)), ticks(150, 30));
    c12.effects.emplace_back("vignette");
    c12.effects.emplace_back("retired_effect");
    m::Clip c20(m::ClipId(20), m::ClipSource::media(m::MediaId(100), ticks(0, 60)), ticks(0, 60));
    c20.link = m::LinkId(7);
    m::Clip c30(m::ClipId(30),
                m::ClipSource::generated(m::Generator::Shape{m::Shape::Ellipse, {1, 2, 3, 4}, 300.0f, 100.0f}),
                ticks(0, 30));
    m::TextStyle style;
    style.size = 60.0f;
    style.bold = true;
    m::Clip c40(m::ClipId(40), m::ClipSource::generated(m::Generator::Text{"hello", style}), ticks(0, 30));
    must(t.add_clip(m::TrackId(1), c10).has_value());
    must(t.add_clip(m::TrackId(1), c11).has_value());
    must(t.add_clip(m::TrackId(1), c12).has_value());
    must(t.add_clip(m::TrackId(2), c20).has_value());
    must(t.add_clip(m::TrackId(3), c30).has_value());
    must(t.add_clip(m::TrackId(4), c40).has_value());
    t.track_mut(m::TrackId(1))->transitions.push_back(m::Transition{m::ClipId(10), m::ClipId(11), "crossfade", 10});

    must(t.add_marker(m::Marker{m::MarkerId(500), m::RationalTime{30, kRate}, "intro", m::MarkerColor::Blue})
             .has_value());
    t.canvas = m::CanvasSettings{m::CanvasAspect::Ratio16x9, {20, 20, 20}};
    return project;
}

}  // namespace morvane::ai::validate::testing
