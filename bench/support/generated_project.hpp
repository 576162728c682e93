/*
 * Builds the same in-memory project on each call with equal arguments, with no random input. One
 * lambda makes each audio and video track, and a separate loop makes the titles. Both draw on two
 * shared counters, so track and clip ids are unique and run in creation order. The finished tracks
 * are then moved into the timeline, and its clip index is filled from ids saved beforehand.
 */
#pragma once
// The 500-clip project the projection and publish benchmarks share: 50
// media files, three video and two audio tracks of 80 clips each and a text
// track of 100 titles, 20 markers.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "morvane/models/project.hpp"

namespace morvane::bench {

using namespace morvane::models;

constexpr int kMedia = 50;
constexpr int kVideoTracks = 3;
constexpr int kAudioTracks = 2;
constexpr int kClipsPerMediaTrack = 80;
constexpr int kTextClips = 100;
constexpr Rational kRate{30, 1};

// Both numbers are ticks of `rate`: at the default 30 per second, span(90, 90) starts at 3 s and
// lasts 3 s.
inline TimeRange span(std::int64_t start, std::int64_t duration, Rational rate = kRate) {
    return {{start, rate}, {duration, rate}};
}

// Every clip carries what makes rows expensive: keyframed transforms and
// volume (a 49-point path each), effects, and on every fourth clip a speed
// curve (49 more samples); abutting clips get transitions.
// The media are named take_0.mp4 .. take_49.mp4 in `media_dir`; nothing
// reads them.
inline Project generated_project(const std::filesystem::path& media_dir = "/media") {
    Project p("bench", kRate);
    for (int m = 0; m < kMedia; ++m) {
        p.add_media(MediaSource{MediaId(static_cast<std::uint64_t>(m + 1)),
                                media_dir / ("take_" + std::to_string(m) + ".mp4"), 1920, 1080, Rational{30000, 1001},
                                RationalTime{100'000, Rational{30000, 1001}}, true, false});
    }

    std::uint64_t next_clip = 1;
    std::uint64_t next_track = 1;
    const auto media_track = [&](TrackKind kind) {
        Track track(TrackId(next_track++), kind, std::string(name(kind)));
        for (int c = 0; c < kClipsPerMediaTrack; ++c) {
            const ClipId id(next_clip++);
            // The step equals the clip length, so clips abut: clip 0 covers ticks 0 to 89 and clip
            // 1 starts at 90. The last one ends at 7200, or 240 s.
            const std::int64_t start = c * 90;
            // Media ids start at 1, so the remainder is shifted by one: clip 49 uses media 50 and
            // clip 50 wraps round to media 1.
            const MediaId media(static_cast<std::uint64_t>(c % kMedia + 1));
            // The source range counts in 30000/1001 ticks but the timeline range in 30/1, so the
            // two rates differ in each media clip.
            Clip clip(id, ClipSource::media(media, span(300 + c, 90, {30000, 1001})), span(start, 90));
            // The id depends only on the position, so the clips at position c on all five media
            // tracks share one link.
            clip.link = LinkId(static_cast<std::uint64_t>(c + 1));
            clip.transform.scale.set_keyframe(0, 1.0f, Easing::ease_in_out());
            clip.transform.scale.set_keyframe(89, 1.2f, Easing::linear());
            clip.transform.position.set_keyframe(0, Vec2{0.0f, 0.0f}, Easing::bezier(0.2f, 0.0f, 0.8f, 1.0f));
            clip.transform.position.set_keyframe(45, Vec2{0.1f, -0.05f}, Easing::linear());
            clip.volume.set_keyframe(0, 0.0f, Easing::linear());
            clip.volume.set_keyframe(15, 1.0f, Easing::linear());
            clip.volume.set_keyframe(75, 1.0f, Easing::ease_out());
            clip.volume.set_keyframe(89, 0.0f, Easing::linear());
            clip.fade_in = 3;
            clip.beats = {310, 330, 350};
            if (c % 4 == 0) clip.speed_curve = *speed_preset("montage");
            EffectInstance blur("gaussian_blur");
            (void)blur.set_param_keyframe(0, 0, Easing::linear(), 2.0f);
            (void)blur.set_param_keyframe(0, 60, Easing::linear(), 8.0f);
            clip.effects.push_back(std::move(blur));
            clip.effects.emplace_back("vignette");
            // Ids are consecutive within a track, so id - 1 is the left neighbour. The first clip
            // is skipped because its predecessor, if any, is on another track: clip 81 opens the
            // second track while 80 ends the first.
            if (c > 0) track.transitions.push_back({ClipId(id.value() - 1), id, "crossfade", 10});
            track.clips.emplace(id, std::move(clip));
        }
        return track;
    };
    std::vector<Track> tracks;
    // Creation order fixes the ids: audio tracks take 1 and 2 with clips 1 to 160, video tracks 3
    // to 5 with clips 161 to 400.
    for (int t = 0; t < kAudioTracks; ++t) tracks.push_back(media_track(TrackKind::Audio));
    for (int t = 0; t < kVideoTracks; ++t) tracks.push_back(media_track(TrackKind::Video));

    Track text(TrackId(next_track++), TrackKind::Text, "Titles");
    TextStyle style;
    style.shadow = TextShadow{{0, 0, 0, 200}, 0.2f, 4.0f};
    style.stroke = TextStroke{{0, 0, 0, 255}, 5.0f};
    for (int c = 0; c < kTextClips; ++c) {
        const ClipId id(next_clip++);
        // Titles start every 72 ticks and last 60, leaving gaps of 12. The last ends at 7188, just
        // before the media clips do.
        Clip clip(id, ClipSource::generated(Generator::Text{"Title " + std::to_string(c), style}), span(c * 72, 60));
        clip.transform.opacity.set_keyframe(0, 0.0f, Easing::linear());
        clip.transform.opacity.set_keyframe(10, 1.0f, Easing::linear());
        text.clips.emplace(id, std::move(clip));
    }
    tracks.push_back(std::move(text));

    for (Track& track : tracks) {
        // The track's id and its clip ids are copied out first, because the track is moved from
        // before the index is filled.
        const TrackId id = track.id;
        std::vector<ClipId> ids;
        for (const auto& [key, clip] : track.clips) ids.push_back(key);
        (void)p.timeline.add_track(std::move(track));
        for (ClipId c : ids) p.timeline.clip_index.emplace(c, id);
    }
    for (int m = 0; m < 20; ++m)
        (void)p.timeline.add_marker(
            Marker{MarkerId(static_cast<std::uint64_t>(m + 1)), {m * 300, kRate}, "Beat", MarkerColor::Blue});
    return p;
}

}  // namespace morvane::bench
