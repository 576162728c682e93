// The project digest the model reads, built in one pass over the project.

#include "morvane/ai/describe.hpp"

#include "morvane/support/utf8.hpp"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace morvane::ai::describe {

namespace {

using models::Rational;

// Ticks at `rate` in seconds. A rate whose numerator is 0 counts nothing.
double seconds(std::int64_t ticks, Rational rate) {
    // Without this check the division below would be by zero; a clip or medium with such a rate
    // reports 0.0 seconds instead of infinity or NaN.
    if (rate.num == 0) {
        return 0.0;
    }
    // Both factors are widened to double before the multiplication, so a large tick count cannot
    // overflow an integer. With a rate of 30000/1001, 30 ticks give 30 * 1001 / 30000 = 1.001
    // seconds.
    return static_cast<double>(ticks) * static_cast<double>(rate.den) / static_cast<double>(rate.num);
}

// A rate (or speed) as a number; 0 when the denominator is 0.
double ratio(Rational rate) {
    if (rate.den == 0) {
        return 0.0;
    }
    return static_cast<double>(rate.num) / static_cast<double>(rate.den);
}

std::string lower_kind(models::TrackKind kind) {
    switch (kind) {
        case models::TrackKind::Video: return "video";
        case models::TrackKind::Audio: return "audio";
        case models::TrackKind::Text: return "text";
        case models::TrackKind::Sticker: return "sticker";
        case models::TrackKind::Effect: return "effect";
        case models::TrackKind::Filter: return "filter";
        case models::TrackKind::Adjustment: return "adjustment";
    }
    // Reached only by a value that matches no enumerator. The switch has no default label, which
    // lets a compiler warn when a new track kind is added and not handled here.
    return "video";
}

// `rate` must be the timeline's frame rate, because the clip's position and length are counted in
// timeline ticks. At 24/1, a start of 48 and a duration of 36 become 2.0 and 1.5 seconds, with 48
// and 36 kept beside them as frames. Fields that are set conditionally stay at their defaults when
// the clip has nothing unusual to report.
ClipSummary clip_summary(const models::Project& project, const models::Track& track, const models::Clip& clip,
                         Rational rate) {
    ClipSummary s;
    s.id = clip.id.value();
    s.start_seconds = seconds(clip.timeline.start.value, rate);
    s.duration_seconds = seconds(clip.timeline.duration.value, rate);
    s.start_frames = clip.timeline.start.value;
    s.duration_frames = clip.timeline.duration.value;
    s.content = clip_content(project, clip.content);
    if (clip.link) {
        s.link = clip.link->value();
    }
    // Numerator and denominator are compared without dividing, so 2/2 counts as normal speed and
    // leaves the field unset, while 3/2 is reported as 1.5.
    if (clip.speed.num != clip.speed.den) {
        s.speed = ratio(clip.speed);
    }
    s.reversed = clip.reversed;
    // A curve without a single constant value counts as a ramp, and so does a constant other than
    // exactly 1.0.
    const float* curve_constant = clip.speed_curve.constant_value();
    s.speed_ramp = curve_constant == nullptr || *curve_constant != 1.0f;
    // The summary states the opposite of the clip's flag, hence the negation.
    s.pitch_follows_speed = !clip.preserve_pitch;
    // The field stays unset both for a constant of exactly 1.0 and for a volume that has no
    // constant value, so a missing volume does not prove an unchanged level.
    if (const float* volume = clip.volume.constant_value(); volume != nullptr && *volume != 1.0f) {
        s.volume = static_cast<double>(*volume);
    }
    // The fades as the clip plays them from its edges.
    if (const std::int64_t fade_in = clip.fade_in_ramp().shown(); fade_in > 0) {
        s.fade_in = seconds(fade_in, rate);
    }
    if (const std::int64_t fade_out = clip.fade_out_ramp().shown(); fade_out > 0) {
        s.fade_out = seconds(fade_out, rate);
    }
    if (!clip.crop.is_full_frame()) {
        // The margins are computed in the crop's own 32-bit arithmetic, then
        // widened.
        const models::CropRect& c = clip.crop;
        const float right = 1.0f - c.x - c.w;
        const float bottom = 1.0f - c.y - c.h;
        // The order is left, top, right, bottom, each a margin and not a size. A crop with x 0.25,
        // y 0, w 0.5 and h 0.75 gives 0.25, 0, 0.25, 0.25.
        s.crop = std::array<double, 4>{static_cast<double>(c.x), static_cast<double>(c.y), static_cast<double>(right),
                                       static_cast<double>(bottom)};
    }
    s.flip_h = clip.flip_h;
    s.flip_v = clip.flip_v;
    for (const models::EffectInstance& effect : clip.effects) {
        EffectSummary e;
        e.effect = effect.effect_id;
        // An effect whose spec is not found is still listed by its id, just without parameters.
        if (const auto spec = effect.spec()) {
            for (const models::EffectParamSpec& param : (*spec)->params) {
                // Parameters are read at position 0.0, so one that changes over time shows a
                // single value here. One that yields no value is left out.
                if (const auto value = effect.sample_param(param.id, 0.0)) {
                    e.params.emplace(std::string(param.id), static_cast<double>(*value));
                }
            }
        }
        s.effects.push_back(std::move(e));
    }
    // Transitions belong to the track and are looked up by clip id, which is why this function
    // needs the track as well as the clip.
    if (const models::Transition* transition = track.transition_at(clip.id)) {
        s.transition = transition->transition_id;
    }
    return s;
}

}  // namespace

// Splits on '/' and remembers the last part that counts. For "/a/b/./" the parts are "", "a", "b",
// "." and "", so the result is "b".
std::string file_name(const std::filesystem::path& path) {
    const std::string& text = path.native();
    // The last component that names something: empty components (repeated
    // or trailing separators) and "." are not components of their own.
    std::string_view last;
    std::size_t pos = 0;
    // The bound is inclusive so that the position just past a trailing '/' is still visited as an
    // empty part. When no further '/' is found, `end` is clamped to the size and the next `pos`
    // lies beyond it, which ends the loop.
    while (pos <= text.size()) {
        const std::size_t end = std::min(text.find('/', pos), text.size());
        const std::string_view part(text.data() + pos, end - pos);
        if (!part.empty() && part != ".") {
            last = part;
        }
        pos = end + 1;
    }
    // With nothing usable as a name, the whole path is returned: "/" stays "/", and "a/.." comes
    // back complete because ".." names no file.
    if (last.empty() || last == "..") {
        return support::utf8_lossy(text);
    }
    return support::utf8_lossy(last);
}

ClipContent clip_content(const models::Project& project, const models::ClipSource& source) {
    if (const models::ClipSource::Media* media = source.as_media()) {
        ClipContent::Media out;
        out.media = media->media.value();
        // Stands in when the project has no medium with this id, so the source range can still be
        // given in seconds: 48 ticks then read as 2.0.
        Rational rate{24, 1};
        if (const models::MediaSource* found = project.media(media->media)) {
            out.file = file_name(found->path);
            // Source ranges are counted in the medium's own frame rate, which may differ from the
            // timeline's.
            rate = found->frame_rate;
        } else {
            out.file = "<missing>";
        }
        out.source_start_seconds = seconds(media->source.start.value, rate);
        out.source_duration_seconds = seconds(media->source.duration.value, rate);
        return ClipContent{out};
    }
    // Relies on a source being generated whenever it is not media; the pointer is used without a
    // check.
    const models::Generator& generator = *source.as_generated();
    // There is no catch-all overload, so a new generator alternative fails to compile here until
    // it is given a summary.
    struct Visitor {
        ClipContent operator()(const models::Generator::Text& g) const { return {ClipContent::Text{g.content}}; }
        ClipContent operator()(const models::Generator::SolidColor& g) const { return {ClipContent::Solid{g.rgba}}; }
        ClipContent operator()(const models::Generator::Shape& g) const {
            // Any shape other than an ellipse is reported as a rectangle, so a new shape needs its
            // own case.
            return {ClipContent::Shape{g.shape == models::Shape::Ellipse ? "ellipse" : "rectangle", g.rgba,
                                       static_cast<double>(g.width), static_cast<double>(g.height)}};
        }
        ClipContent operator()(const models::Generator::Sticker&) const { return {ClipContent::Other{"sticker"}}; }
        ClipContent operator()(const models::Generator::Effect&) const { return {ClipContent::Other{"effect"}}; }
        ClipContent operator()(const models::Generator::Filter&) const { return {ClipContent::Other{"filter"}}; }
        ClipContent operator()(const models::Generator::Adjustment&) const {
            return {ClipContent::Other{"adjustment"}};
        }
    };
    return std::visit(Visitor{}, generator.value);
}

// Tracks follow the timeline's order and media are sorted by id. Timeline positions are converted
// with the timeline's rate, media durations with each medium's own.
ProjectSummary summarize(const models::Project& project) {
    const models::Timeline& timeline = project.timeline;
    const Rational rate = timeline.frame_rate;
    ProjectSummary s;

    std::optional<std::int64_t> end_ticks;
    for (const models::TrackId track_id : timeline.order) {
        const models::Track* track = timeline.track(track_id);
        // An id in the order list without a matching track is skipped, and so adds nothing to the
        // project's length.
        if (track == nullptr) {
            continue;
        }
        TrackSummary t;
        t.id = track->id.value();
        t.kind = lower_kind(track->kind);
        t.name = track->name;
        t.enabled = track->enabled;
        t.muted = track->muted;
        t.locked = track->locked;
        for (const models::Clip* clip : track->clips_ordered()) {
            t.clips.push_back(clip_summary(project, *track, *clip, rate));
        }
        s.tracks.push_back(std::move(t));
        const std::int64_t end = track->content_end();
        // The project lasts as long as its furthest track: ends of 120 and 240 ticks at 24/1 give
        // 10 seconds. If no track was found the value stays empty and is read as 0 below.
        end_ticks = end_ticks ? std::max(*end_ticks, end) : end;
    }

    for (const models::MediaSource& media : project.media_iter()) {
        MediaSummary m;
        m.id = media.id.value();
        m.file = file_name(media.path);
        m.duration_seconds = seconds(media.duration.value, media.frame_rate);
        m.width = media.width;
        m.height = media.height;
        m.fps = ratio(media.frame_rate);
        m.has_audio = media.has_audio;
        s.media.push_back(std::move(m));
    }
    // Sorting by id keeps the digest independent of the order in which the project iterates over
    // its media.
    std::stable_sort(s.media.begin(), s.media.end(),
                     [](const MediaSummary& a, const MediaSummary& b) { return a.id < b.id; });

    for (const models::Marker& marker : timeline.markers) {
        s.markers.push_back(MarkerSummary{marker.id.value(), seconds(marker.tick.value, rate), marker.tick.value,
                                          marker.name, std::string(models::name(marker.color))});
    }

    // The canvas is mentioned only when it differs from the default, like the optional clip
    // fields.
    if (!timeline.canvas.is_default()) {
        s.canvas = CanvasSummary{std::string(models::name(timeline.canvas.aspect)), timeline.canvas.background};
    }

    s.name = project.name;
    s.frame_rate_fps = ratio(rate);
    s.duration_seconds = seconds(end_ticks.value_or(0), rate);
    return s;
}

}  // namespace morvane::ai::describe
