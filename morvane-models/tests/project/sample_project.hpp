/*
 * Builds one project through the ordinary add calls, for tests that need wide coverage in a single
 * value. The order matters: tracks go in before the clips that need them, and a transition is
 * pushed once both of its clips have been added. The results of adding tracks, clips and markers
 * are discarded, so a refused one would be missing without notice; ranges, rates and track kinds
 * have to fit.
 */
#pragma once
// A project holding every kind of record the file carries: all seven track
// kinds, media (a video and a still image), clips with keyframes, effects,
// crop, flips, speed curves, fades, beats and links, every generator,
// transitions, markers, a canvas, metadata and schema extensions.

#include "builders.hpp"

namespace morvane::models::testing {

// Ids are base plus a fixed offset: with 1000 the media are 1001 and 1002, the tracks 1010 to
// 1016, the clips 1100 to 1109, the markers 1200 and 1201. Two bases more than 500 apart share
// none of these ids, as 500 is the largest offset. The project's own id is still drawn afresh.
inline Project rich_project(std::uint64_t base = 1000) {
    auto id = [base](std::uint64_t n) { return base + n; };
    // Quotes, a newline and, in the metadata, an accented letter and a backslash put the string
    // escaping to work.
    Project p("Rich \"project\"\n", fps(30000, 1001));
    p.schema.extensions = {"beta", "x.y"};
    p.metadata = {"A description with é and \\", "Ana"};
    // Timeline ranges below use this rate, since add_clip refuses a clip in another rate; source
    // ranges use the rate of their media.
    const Rational rate = p.timeline.frame_rate;

    p.add_media(MediaSource{MediaId(id(1)), "/media/clip one.mp4", 1920, 1080, fps(30000, 1001),
                            RationalTime{9000, fps(30000, 1001)}, true, false});
    p.add_media(
        MediaSource{MediaId(id(2)), "/media/still.png", 640, 480, fps(25), RationalTime{1, fps(25)}, false, true});

    const TrackKind kinds[] = {TrackKind::Video,  TrackKind::Audio,  TrackKind::Text,      TrackKind::Sticker,
                               TrackKind::Effect, TrackKind::Filter, TrackKind::Adjustment};
    // Track offsets follow the array: Video 10, Audio 11, Text 12, Sticker 13, Effect 14, Filter
    // 15, Adjustment 16. The clips below rely on this, so a new kind belongs at the end, with the
    // bound raised to match.
    for (std::uint64_t i = 0; i < 7; ++i) {
        Track t(TrackId(id(10 + i)), kinds[i], std::string(name(kinds[i])) + " track");
        if (kinds[i] == TrackKind::Audio) {
            t.muted = true;
            t.duck_source = true;
        }
        if (kinds[i] == TrackKind::Filter) {
            t.locked = true;
            t.enabled = false;
        }
        (void)p.timeline.add_track(std::move(t));
    }

    // Video: a keyframed, cropped, retimed clip abutting a still image.
    Clip a(ClipId(id(100)),
           ClipSource::media(MediaId(id(1)), TimeRange{{30, fps(30000, 1001)}, {300, fps(30000, 1001)}}),
           TimeRange{{0, rate}, {150, rate}});
    a.link = LinkId(id(500));
    a.transform.position.set_keyframe(0, Vec2{0.0f, 0.0f}, Easing::ease_in_out());
    a.transform.position.set_keyframe(60, Vec2{0.25f, -0.1f}, Easing::bezier(0.25f, 0.1f, 0.25f, 1.0f));
    a.transform.scale.set_keyframe(0, 1.0f, Easing::ease_out());
    a.transform.scale.set_keyframe(90, 1.5f, Easing::linear());
    a.transform.rotation.set_constant(12.5f);
    a.transform.opacity.set_constant(0.75f);
    a.transform.anchor_point.set_constant(Vec2{0.0f, 1.0f});
    // 300 source ticks played at twice the speed fill the 150 timeline ticks.
    a.speed = Rational{2, 1};
    a.speed_curve.set_keyframe(0, 0.5f, Easing::linear());
    a.speed_curve.set_keyframe(1000, 2.0f, Easing::ease_in());
    a.preserve_pitch = false;
    a.volume.set_keyframe(0, 0.0f, Easing::linear());
    a.volume.set_keyframe(30, 1.0f, Easing::linear());
    a.fade_in = 5;
    a.fade_out = 7;
    a.denoise = true;
    a.crop = CropRect{0.1f, 0.2f, 0.5f, 0.6f};
    a.flip_h = true;
    a.flip_v = true;
    EffectInstance blur("blur");
    blur.params.emplace("radius", ScalarParam(3.5f));
    EffectInstance glow("glow");
    glow.params.emplace("threshold", ScalarParam(0.6f));
    ScalarParam intensity;
    intensity.set_keyframe(0, 1.0f, Easing::linear());
    // Very small here, and 1e13 in the shape below: values a float writer tends to put in exponent
    // form.
    intensity.set_keyframe(40, 2.5e-7f, Easing::linear());
    glow.params.emplace("intensity", intensity);
    a.effects = {blur, glow};
    a.beats = {3, 33, 63};
    // Starts at 150, where a ends, so the two touch and the crossfade between them stays valid.
    Clip b(ClipId(id(101)), ClipSource::media(MediaId(id(2)), TimeRange{{0, fps(25)}, {40, fps(25)}}),
           TimeRange{{150, rate}, {100, rate}});
    b.reversed = true;
    (void)p.timeline.add_clip(TrackId(id(10)), a);
    (void)p.timeline.add_clip(TrackId(id(10)), b);
    p.timeline.track_mut(TrackId(id(10)))->transitions.push_back({a.id, b.id, "crossfade", 12});

    // Linked to a through id(500), so the sound of a comes from this clip on the audio track.
    Clip audio(ClipId(id(102)),
               ClipSource::media(MediaId(id(1)), TimeRange{{30, fps(30000, 1001)}, {300, fps(30000, 1001)}}),
               TimeRange{{0, rate}, {150, rate}});
    audio.link = LinkId(id(500));
    audio.volume.set_constant(0.5f);
    (void)p.timeline.add_clip(TrackId(id(11)), audio);

    // JSON has a short escape for the tab, but U+0001 needs the numeric form.
    Generator::Text text{"Hello\tworld \u0001", TextStyle{}};
    text.style.font = "DejaVu Sans";
    text.style.size = 72.0f;
    text.style.stroke = TextStroke{{0, 0, 0, 255}, 0.05f};
    text.style.shadow = TextShadow{{0, 0, 0, 128}, 0.1f, 0.02f};
    (void)p.timeline.add_clip(TrackId(id(12)), generated_clip(id(103), text, 10, 60, rate));
    (void)p.timeline.add_clip(TrackId(id(13)),
                              generated_clip(id(104), Generator::SolidColor{{10, 20, 30, 255}}, 0, 30, rate));
    (void)p.timeline.add_clip(
        TrackId(id(13)),
        generated_clip(id(105), Generator::Shape{Shape::Ellipse, {255, 0, 0, 200}, 100.0f, 1e13f}, 30, 30, rate));
    (void)p.timeline.add_clip(TrackId(id(13)), generated_clip(id(106), Generator::Sticker{}, 60, 30, rate));
    (void)p.timeline.add_clip(TrackId(id(14)), generated_clip(id(107), Generator::Effect{}, 0, 30, rate));
    (void)p.timeline.add_clip(TrackId(id(15)), generated_clip(id(108), Generator::Filter{}, 0, 30, rate));
    (void)p.timeline.add_clip(TrackId(id(16)), generated_clip(id(109), Generator::Adjustment{}, 0, 30, rate));
    // The clips run from 0 to 30 and from 30 to 60, so they touch at 30.
    p.timeline.track_mut(TrackId(id(13)))->transitions.push_back({ClipId(id(104)), ClipId(id(105)), "wipe_left", 6});

    (void)p.timeline.add_marker(Marker{MarkerId(id(200)), RationalTime{10, rate}, "intro", MarkerColor::Purple});
    (void)p.timeline.add_marker(Marker{MarkerId(id(201)), RationalTime{90, rate}, "", MarkerColor::Green});
    p.timeline.canvas = CanvasSettings{CanvasAspect::Ratio9x16, {12, 34, 56}};
    return p;
}

}  // namespace morvane::models::testing
