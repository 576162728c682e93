// The checks and conversions that several tools share.

#include "morvane/ai/validate.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>
#include <variant>

namespace morvane::ai::validate {

namespace m = morvane::models;

namespace {

// Ticks beyond this lose integer precision in a double, so every conversion
// refuses them instead of producing a time that is silently off.
constexpr double kMaxTicks = 9007199254740992.0;  // 2^53

// Upper bound on the ids that list_ids writes out, so a large project does not flood the message.
constexpr std::size_t kListedIds = 32;

// Wraps the text so that a function can return it whatever value type its Checked result has.
std::unexpected<Rejection> reject(std::string text) { return std::unexpected(std::move(text)); }

}  // namespace

// ---------------------------------------------------------------- number forms

std::string number_text(double value) {
    // NaN and the infinities are spelled out here, so the conversion below deals with finite
    // values only.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // The largest doubles need a little over 300 digits in fixed notation.
    char buffer[400];
    // Without a precision, to_chars writes the shortest digits that read back as the same double,
    // so 0.1 stays "0.1". It adds no terminating zero; `end` marks the length.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (error != std::errc{}) return fmt::format("{}", value);
    return std::string(buffer, end);
}

// Casting a double outside the float range is undefined behaviour, so such values become infinity
// by hand: 1e39 gives inf. Callers then need only one isfinite test. NaN fails both comparisons
// and stays NaN through the cast.
float narrow(double value) {
    constexpr double kFloatMax = std::numeric_limits<float>::max();
    if (value > kFloatMax) return std::numeric_limits<float>::infinity();
    if (value < -kFloatMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// Three decimals for messages only; 1.23456 becomes "1.235", so the text must not be converted
// back into a position.
std::string seconds_text(double seconds) { return fmt::format("{:.3f}", seconds); }

// The rate is ticks per second as num/den, so 48 ticks at 24/1 are 2 s and 30000 ticks at
// 30000/1001 are 1001 s. A zero numerator gives 0 instead of a division by zero.
double ticks_to_seconds(std::int64_t ticks, m::Rational rate) {
    if (rate.num == 0) return 0.0;
    return static_cast<double>(ticks) * static_cast<double>(rate.den) / static_cast<double>(rate.num);
}

// ---------------------------------------------------------------- references

std::string list_ids(std::vector<std::uint64_t> ids) {
    // The list is taken by value because it is sorted in place. Sorting makes the message
    // independent of the order in which the caller collected the ids.
    if (ids.empty()) return "none";
    std::sort(ids.begin(), ids.end());
    std::string text;
    const std::size_t shown = std::min(ids.size(), kListedIds);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(ids[i]);
    }
    // With 40 ids, 32 are written and the text ends in " (and 8 more)".
    if (ids.size() > kListedIds) text += fmt::format(" (and {} more)", ids.size() - kListedIds);
    return text;
}

// The ids are collected only after the lookup failed, so a valid reference costs no walk over the
// timeline. The list in the message names the ids that would have worked, across all tracks.
Checked<const m::Clip*> clip_ref(const m::Project& project, std::uint64_t id) {
    if (const m::Clip* clip = project.clip(m::ClipId(id))) return clip;
    std::vector<std::uint64_t> ids;
    for (const auto& [track_id, track] : project.timeline.tracks)
        for (const auto& [clip_id, clip] : track.clips) ids.push_back(clip_id.value());
    return reject(fmt::format("clip {} does not exist; clips on the timeline: {}", id, list_ids(std::move(ids))));
}

Checked<const m::Track*> track_ref(const m::Project& project, std::uint64_t id) {
    if (const m::Track* track = project.timeline.track(m::TrackId(id))) return track;
    std::vector<std::uint64_t> ids;
    // The ids come from the lane order, but list_ids sorts them by number, so the message says
    // nothing about how the tracks are stacked.
    for (m::TrackId track_id : project.timeline.order) ids.push_back(track_id.value());
    return reject(fmt::format("track {} does not exist; tracks on the timeline: {}", id, list_ids(std::move(ids))));
}

Checked<const m::MediaSource*> media_ref(const m::Project& project, std::uint64_t id) {
    if (const m::MediaSource* media = project.media(m::MediaId(id))) return media;
    std::vector<std::uint64_t> ids;
    for (const auto& [media_id, source] : project.media_pool) ids.push_back(media_id.value());
    return reject(fmt::format("media {} does not exist; media in the pool: {}", id, list_ids(std::move(ids))));
}

Checked<const m::Marker*> marker_ref(const m::Project& project, std::uint64_t id) {
    if (const m::Marker* marker = project.timeline.marker(m::MarkerId(id))) return marker;
    std::vector<std::uint64_t> ids;
    for (const m::Marker& marker : project.timeline.markers) ids.push_back(marker.id.value());
    return reject(fmt::format("marker {} does not exist; markers on the timeline: {}", id, list_ids(std::move(ids))));
}

// ---------------------------------------------------------------- seconds to ticks

Checked<m::RationalTime> timeline_time(m::Rational rate, std::string_view field, double seconds) {
    // Refuses NaN and both infinities, which the sign checks of the callers may let through.
    if (!std::isfinite(seconds)) return reject(fmt::format("{} must be a finite number", field));
    // Ticks are seconds * num / den: 2 s at 30000/1001 is 60000 / 1001, about 59.94, which rounds
    // to tick 60. For huge input the product may become infinite, which the range check below
    // catches.
    const double product = seconds * static_cast<double>(rate.num);
    const double ticks = product / static_cast<double>(rate.den);
    // NaN can still arise from 0/0 when the denominator is zero. The bound also keeps the later
    // cast to a 64-bit integer within its range.
    if (std::isnan(ticks) || std::fabs(ticks) > kMaxTicks)
        return reject(fmt::format("{} of {}s is out of range", field, number_text(seconds)));
    // std::round takes halves away from zero.
    return m::RationalTime{static_cast<std::int64_t>(std::round(ticks)), rate};
}

// timeline_time does not look at the sign, so a negative delta comes through as negative ticks.
// Callers that cannot accept that have to check the sign themselves first.
Checked<m::RationalTime> timeline_time_signed(m::Rational rate, double seconds) {
    return timeline_time(rate, "delta", seconds);
}

// Returns the bare tick count. Unlike timeline_range it neither checks the sign nor raises a tiny
// duration to one tick, so 0 is a possible result.
Checked<std::int64_t> seconds_to_ticks(m::Rational rate, double seconds) {
    auto time = timeline_time(rate, "duration", seconds);
    if (!time) return std::unexpected(std::move(time.error()));
    return time->value;
}

Checked<void> require_non_negative(std::string_view field, double seconds) {
    // NaN passes here: the conversion that follows refuses it as not finite.
    if (seconds < 0) return reject(fmt::format("{} must not be negative (got {}s)", field, number_text(seconds)));
    return {};
}

namespace {

// Zero is refused here, in contrast to require_non_negative. NaN compares false and passes, so
// timeline_time has to follow and refuse it.
Checked<void> require_positive(std::string_view field, double seconds) {
    if (seconds <= 0) return reject(fmt::format("{} must be positive (got {}s)", field, number_text(seconds)));
    return {};
}

// A positive duration shorter than half a tick still covers one tick.
m::RationalTime at_least_one_tick(m::RationalTime time) {
    // At 24 ticks per second, 0.01 s is 0.24 ticks and rounds to 0; this raises it to 1. Callers
    // have already refused zero and negative durations, so only rounding can bring the value below
    // 1.
    time.value = std::max<std::int64_t>(time.value, 1);
    return time;
}

}  // namespace

// Start and duration are rounded separately, so the end may differ from the rounded sum. At 10
// ticks per second, 0.14 s + 0.14 s gives 1 + 1 = 2 ticks, while 0.28 s alone would round to 3.
Checked<m::TimeRange> timeline_range(m::Rational rate, double start, double duration) {
    if (auto ok = require_non_negative("start", start); !ok) return std::unexpected(ok.error());
    if (auto ok = require_positive("duration", duration); !ok) return std::unexpected(ok.error());
    auto start_time = timeline_time(rate, "start", start);
    if (!start_time) return std::unexpected(start_time.error());
    auto duration_time = timeline_time(rate, "duration", duration);
    if (!duration_time) return std::unexpected(duration_time.error());
    return m::TimeRange{*start_time, at_least_one_tick(*duration_time)};
}

Checked<MediaPlacement> media_placement(m::Rational timeline_rate, const m::MediaSource& media,
                                        std::string_view start_field, double source_start, double source_duration,
                                        double start) {
    // The signs of all three values are checked before any conversion, so a negative number is
    // reported as such and not as a range problem. The first check that fails decides the message.
    if (auto ok = require_non_negative("source_start", source_start); !ok) return std::unexpected(ok.error());
    if (auto ok = require_positive("source_duration", source_duration); !ok) return std::unexpected(ok.error());
    if (auto ok = require_non_negative(start_field, start); !ok) return std::unexpected(ok.error());
    // The source range is counted in the media's own frame rate and the placement in the
    // timeline's rate; the two tick counts must not be mixed or compared.
    auto source_start_time = timeline_time(media.frame_rate, "source_start", source_start);
    if (!source_start_time) return std::unexpected(source_start_time.error());
    auto source_duration_time = timeline_time(media.frame_rate, "source_duration", source_duration);
    if (!source_duration_time) return std::unexpected(source_duration_time.error());
    // The duration is raised to one tick before the comparison with the media length, so the extra
    // tick counts too. In media of 100 ticks, a tiny range starting at 99 fits, and one starting
    // at 100 is refused.
    const m::RationalTime duration = at_least_one_tick(*source_duration_time);
    // Both are at most 2^53, so the sum cannot overflow.
    if (source_start_time->value + duration.value > media.duration.value)
        return reject(fmt::format("source range {}s + {}s exceeds media {} which is {}s long",
                                  seconds_text(source_start), seconds_text(source_duration), media.id.value(),
                                  seconds_text(ticks_to_seconds(media.duration.value, media.frame_rate))));
    auto start_time = timeline_time(timeline_rate, start_field, start);
    if (!start_time) return std::unexpected(start_time.error());
    return MediaPlacement{m::TimeRange{*source_start_time, duration}, *start_time};
}

// ---------------------------------------------------------------- values

Checked<m::Rational> rational_speed(double speed) {
    // Both limits are allowed values. The finite test is needed because NaN would pass the two
    // comparisons.
    if (!std::isfinite(speed) || speed < 0.05 || speed > 100.0)
        return reject(fmt::format("speed must be between 0.05 and 100 (got {})", number_text(speed)));
    // A resolution of 0.01 keeps the fraction small and exact.
    const auto n = static_cast<std::int32_t>(std::round(speed * 100.0));
    // Euclid's algorithm finds the common divisor for reducing n/100. Speed 1.5 gives n = 150, a
    // divisor of 50 and the fraction 3/2; 1.25 gives 125, 25 and 5/4.
    std::int32_t a = n;
    std::int32_t b = 100;
    while (b != 0) {
        const std::int32_t r = a % b;
        a = b;
        b = r;
    }
    // The smallest speed gives n = 5, so the divisor is at least 1 already; the max merely rules
    // out a division by zero should the limits change.
    const std::int32_t g = std::max(a, 1);
    return m::Rational{n / g, 100 / g};
}

// `at` is a position on the timeline, not an offset from the clip's start. Ticks are compared as
// bare numbers, so `rate` has to be the one that clip.timeline is counted in.
Checked<m::RationalTime> keyframe_position(m::Rational rate, const m::Clip& clip, double at) {
    auto time = timeline_time(rate, "at", at);
    if (!time) return std::unexpected(time.error());
    const std::int64_t start = clip.timeline.start.value;
    const std::int64_t end = m::end_ticks(clip.timeline);
    // The end is exclusive and the rounded tick is what counts. For a clip covering ticks 48 to 96
    // at 24 per second, 2 s is accepted; 3.99 s rounds to tick 96 and is refused.
    if (time->value < start || time->value >= end)
        return reject(fmt::format("keyframe position {}s is outside clip {} ({}s to {}s)", seconds_text(at),
                                  clip.id.value(), seconds_text(ticks_to_seconds(start, rate)),
                                  seconds_text(ticks_to_seconds(end, rate))));
    return *time;
}

namespace {

// Changes ASCII letters only and does not depend on the locale, so the bytes of other UTF-8
// characters stay as they are.
std::string lower_case(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

// Position reads only `position` and the other parameters read only `value`; an argument of the
// other kind is ignored. Only presence and finiteness are checked here, not the range that suits a
// parameter.
Checked<commands::ParamValue> param_value(wire::WireClipParam param, std::optional<double> value,
                                          std::optional<std::array<double, 2>> position) {
    if (param == wire::WireClipParam::Position) {
        if (!position) return reject("param 'position' needs the 'position' argument as [x, y]");
        const float x = narrow((*position)[0]);
        const float y = narrow((*position)[1]);
        // A number beyond the float range would reach the model as infinity.
        if (!std::isfinite(x) || !std::isfinite(y)) return reject("position must be a finite number");
        return commands::ParamValue::vec2(x, y);
    }
    // The whole message is lower-cased, but only the inserted parameter name can change, as the
    // rest has no capitals.
    if (!value)
        return reject(
            lower_case(fmt::format("param '{}' needs the 'value' argument (a number)", wire::debug_name(param))));
    // narrow turns a number beyond the float range into infinity, so the next test refuses it
    // together with NaN and real infinities.
    const float scalar = narrow(*value);
    if (!std::isfinite(scalar)) return reject("value must be a finite number");
    return commands::ParamValue::scalar(scalar);
}

// Indices count from 0: a chain of 3 effects accepts 0 to 2, and an empty chain refuses every
// index.
Checked<std::uint32_t> effect_index(std::size_t effect_count, std::uint32_t index, std::uint64_t clip_id) {
    if (index < effect_count) return index;
    return reject(fmt::format("clip {} has no effect at index {} ({} on the chain)", clip_id, index, effect_count));
}

// The view refers to a string literal, so it stays valid for the whole run of the program.
std::string_view effect_ids() {
    return "gaussian_blur, vignette, sharpen, pixelate, glitch, chromatic_aberration, grain, glow, zoom_blur, mirror";
}

std::string_view transition_ids() {
    return "crossfade, dip_to_black, dip_to_white, wipe_left, wipe_right, wipe_up, wipe_down, slide";
}

// `current` is the generator being replaced, or null when there is none. It fills in what the wire
// form leaves open: text keeps its style, and a shape keeps any size that was not given. If it is
// of another kind, the defaults apply.
Checked<m::Generator> lower_generator(const wire::WireGenerator& generator, const m::Generator* current) {
    if (const auto* text = std::get_if<wire::WireGenerator::Text>(&generator.value)) {
        m::Generator::Text lowered{text->content, m::TextStyle{}};
        if (current)
            if (const auto* current_text = current->get_if<m::Generator::Text>()) lowered.style = current_text->style;
        return m::Generator(std::move(lowered));
    }
    if (const auto* solid = std::get_if<wire::WireGenerator::Solid>(&generator.value))
        return m::Generator(m::Generator::SolidColor{solid->rgba});
    // Shape is the remaining alternative. Were another one added without a branch above, std::get
    // would throw here.
    const auto& shape = std::get<wire::WireGenerator::Shape>(generator.value);
    const auto* current_shape = current ? current->get_if<m::Generator::Shape>() : nullptr;
    // Width and height are resolved independently. When a shape of 300 by 100 gets only a width of
    // 50, the result is 50 by 100; with no earlier shape it would be 50 by 200.
    const float width = shape.width ? *shape.width : current_shape ? current_shape->width : 200.0f;
    const float height = shape.height ? *shape.height : current_shape ? current_shape->height : 200.0f;
    // The reader narrows sizes to 32 bits; a huge number arrives as infinity.
    if (!std::isfinite(width)) return reject("width must be a finite number");
    if (!std::isfinite(height)) return reject("height must be a finite number");
    return m::Generator(m::Generator::Shape{lower(shape.shape), shape.rgba, width, height});
}

// ---------------------------------------------------------------- lanes

std::string_view kind_name(m::TrackKind kind) {
    // There is no default case, so a compiler can warn when a new kind is missing. The return
    // after the switch covers values outside the enumeration.
    switch (kind) {
        case m::TrackKind::Video: return "video";
        case m::TrackKind::Audio: return "audio";
        case m::TrackKind::Text: return "text";
        case m::TrackKind::Sticker: return "sticker";
        case m::TrackKind::Effect: return "effect";
        case m::TrackKind::Filter: return "filter";
        case m::TrackKind::Adjustment: return "adjustment";
    }
    return "video";
}

// accepts_content alone decides; the code below it only words the refusal. Any generator that is
// not text is told to use a sticker track.
Checked<void> require_generator_lane(std::uint64_t track_id, m::TrackKind kind, const m::Generator& generator) {
    if (m::accepts_content(kind, m::ClipSource::generated(generator))) return {};
    const std::string_view needs = generator.holds<m::Generator::Text>() ? "a text track" : "a sticker (overlay) track";
    return reject(fmt::format("track {} is a {} lane; this generator needs {}", track_id, kind_name(kind), needs));
}

// Looks at the kind of lane only, not at what the media contains.
Checked<void> require_media_lane(m::TrackKind kind, std::uint64_t track_id) {
    if (kind == m::TrackKind::Video || kind == m::TrackKind::Audio) return {};
    return reject(
        fmt::format("track {} is a {} lane; media clips need a video or audio track", track_id, kind_name(kind)));
}

Checked<void> reject_audio_lane(const m::Project& project, m::ClipId clip, std::string_view reason,
                                std::uint64_t clip_id) {
    // A clip that lies on no track passes, since nothing shows it to be on an audio lane.
    const auto track_id = project.timeline.track_of(clip);
    const m::Track* track = track_id ? project.timeline.track(*track_id) : nullptr;
    if (track && track->kind == m::TrackKind::Audio)
        return reject(fmt::format("clip {} is on an audio lane; {}", clip_id, reason));
    return {};
}

// A neighbour has to start on exactly the tick where this clip ends. After a clip covering 48 to
// 96, one that starts at 96 counts, and one at 97 leaves a gap and does not.
bool has_right_neighbor(const m::Project& project, const m::Clip& clip) {
    const auto track_id = project.timeline.track_of(clip.id);
    const m::Track* track = track_id ? project.timeline.track(*track_id) : nullptr;
    if (!track) return false;
    const std::int64_t end = m::end_ticks(clip.timeline);
    return std::ranges::any_of(track->clips, [&](const auto& entry) {
        // Excluding the clip itself matters only if it has zero length, because its end then
        // equals its own start.
        return entry.first != clip.id && entry.second.timeline.start.value == end;
    });
}

// A transition is looked up by the clip on the left of the cut. A clip that is on no track is
// refused with the same message.
Checked<void> require_transition(const m::Project& project, m::ClipId clip, std::uint64_t clip_id) {
    const auto track_id = project.timeline.track_of(clip);
    const m::Track* track = track_id ? project.timeline.track(*track_id) : nullptr;
    if (track && track->transition_at(clip)) return {};
    return reject(fmt::format("clip {} has no transition at its right cut", clip_id));
}

std::optional<m::ClipId> linked_audio_companion(const m::Project& project, std::optional<m::LinkId> link) {
    // This return is more than a shortcut: two empty optionals compare equal, so without it every
    // unlinked audio clip would match in the loop below.
    if (!link) return std::nullopt;
    for (const m::Track* track : project.timeline.tracks_ordered()) {
        if (track->kind != m::TrackKind::Audio) continue;
        // By start, then id: the earliest clip of the link on the lowest
        // audio track is named, the same one on every call.
        for (const m::Clip* clip : track->clips_ordered())
            if (clip->link == link) return clip->id;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- enumerations

m::TrackKind lower(wire::WireTrackKind kind) {
    // Effect, Filter and Adjustment lanes have no case here, so this conversion never produces
    // them. A value outside the listed cases becomes Video.
    switch (kind) {
        case wire::WireTrackKind::Video: return m::TrackKind::Video;
        case wire::WireTrackKind::Audio: return m::TrackKind::Audio;
        case wire::WireTrackKind::Text: return m::TrackKind::Text;
        case wire::WireTrackKind::Sticker: return m::TrackKind::Sticker;
    }
    return m::TrackKind::Video;
}

m::ClipParam lower(wire::WireClipParam param) {
    switch (param) {
        case wire::WireClipParam::Position: return m::ClipParam::Position;
        case wire::WireClipParam::Scale: return m::ClipParam::Scale;
        case wire::WireClipParam::Rotation: return m::ClipParam::Rotation;
        case wire::WireClipParam::Opacity: return m::ClipParam::Opacity;
        case wire::WireClipParam::Volume: return m::ClipParam::Volume;
    }
    return m::ClipParam::Position;
}

m::Easing lower(std::optional<wire::WireEasing> easing) {
    // Easing is optional on the wire, and leaving it out means linear.
    if (!easing) return m::Easing::linear();
    switch (*easing) {
        case wire::WireEasing::Linear: return m::Easing::linear();
        case wire::WireEasing::EaseIn: return m::Easing::ease_in();
        case wire::WireEasing::EaseOut: return m::Easing::ease_out();
        case wire::WireEasing::EaseInOut: return m::Easing::ease_in_out();
    }
    return m::Easing::linear();
}

m::MarkerColor lower(wire::WireMarkerColor color) {
    // Converts by number, not by name, so both enumerations must give each colour the same value.
    // Inserting or reordering a member in only one of them would silently change colours.
    return static_cast<m::MarkerColor>(static_cast<std::uint8_t>(color));
}

m::CanvasAspect lower(wire::WireCanvasAspect aspect) {
    // As with the marker colours, the numeric values of both enumerations have to stay in step.
    return static_cast<m::CanvasAspect>(static_cast<std::uint8_t>(aspect));
}

m::Shape lower(wire::WireShape shape) {
    // Everything except Ellipse becomes a rectangle, so a further wire shape needs its own branch
    // here or it is drawn as one without an error.
    return shape == wire::WireShape::Ellipse ? m::Shape::Ellipse : m::Shape::Rectangle;
}

}  // namespace morvane::ai::validate
