/*
 * Decides which content a kind of track takes and answers questions about the clips on one track:
 * what lies at a tick, what overlaps, where the content ends. Clip ranges are half open, with
 * end_ticks giving the first tick after the clip, so clips that touch do not overlap. Transitions
 * refer to clips by id and stay alive only while clips_abut holds for their pair, which
 * prune_dead_transitions enforces when called.
 */
#include "morvane/models/track.hpp"
#include "morvane/models/track_json.hpp"

#include <algorithm>
#include <limits>

namespace morvane::models {

bool accepts_content(TrackKind kind, const ClipSource& content) {
    if (content.is_media()) return kind == TrackKind::Video || kind == TrackKind::Audio;
    // Content that isn't media must be generated for this dereference to hold.
    const Generator& generator = *content.as_generated();
    switch (kind) {
        case TrackKind::Video:
        case TrackKind::Audio: return false;
        case TrackKind::Text: return generator.holds<Generator::Text>();
        // Sticker tracks take solid colors and shapes as well as stickers.
        case TrackKind::Sticker:
            return generator.holds<Generator::SolidColor>() || generator.holds<Generator::Shape>() ||
                   generator.holds<Generator::Sticker>();
        case TrackKind::Effect: return generator.holds<Generator::Effect>();
        case TrackKind::Filter: return generator.holds<Generator::Filter>();
        case TrackKind::Adjustment: return generator.holds<Generator::Adjustment>();
    }
    return false;
}

std::int64_t end_ticks(const TimeRange& range) {
    std::int64_t end = 0;
    // The builtin reports overflow instead of running into undefined signed arithmetic. A sum can
    // only overflow when both parts have the same sign, so the sign of the duration tells which
    // limit to clamp to: a start 5 below the maximum with duration 10 gives the maximum.
    if (!__builtin_add_overflow(range.start.value, range.duration.value, &end)) return end;
    return range.duration.value > 0 ? std::numeric_limits<std::int64_t>::max()
                                    : std::numeric_limits<std::int64_t>::min();
}

const Clip* Track::clip(ClipId clip_id) const {
    auto it = clips.find(clip_id);
    return it == clips.end() ? nullptr : &it->second;
}

Clip* Track::clip(ClipId clip_id) {
    auto it = clips.find(clip_id);
    return it == clips.end() ? nullptr : &it->second;
}

std::vector<const Clip*> Track::clips_ordered() const {
    std::vector<const Clip*> out;
    out.reserve(clips.size());
    for (const auto& [key, clip] : clips) out.push_back(&clip);
    // The id breaks ties between equal starts, so the result doesn't depend on the order of the
    // map. Starts are compared as raw values, without regard to their rates.
    std::stable_sort(out.begin(), out.end(), [](const Clip* a, const Clip* b) {
        if (a->timeline.start.value != b->timeline.start.value)
            return a->timeline.start.value < b->timeline.start.value;
        return a->id < b->id;
    });
    return out;
}

// A null pointer inside a successful result means that no clip covers the tick; an error means
// that rates differ. The search stops at the first hit, so clips after it are not checked for
// their rate.
std::expected<const Clip*, ModelError> Track::clip_at(const RationalTime& tick) const {
    for (const auto& [key, clip] : clips) {
        if (clip.timeline.start.rate != tick.rate)
            return std::unexpected(ModelError::rate_mismatch(tick.rate, clip.timeline.start.rate));
        // A clip at 10 with duration 5 covers ticks 10 to 14, and tick 15 already belongs to a
        // clip that follows it. A clip of zero duration covers nothing.
        if (clip.timeline.start.value <= tick.value && tick.value < end_ticks(clip.timeline)) return &clip;
    }
    return nullptr;
}

std::expected<bool, ModelError> Track::has_overlap(const TimeRange& range, std::optional<ClipId> excluded) const {
    const std::int64_t range_end = end_ticks(range);
    for (const auto& [key, clip] : clips) {
        // Leaving out one clip lets a caller test a new range for a clip already on the track
        // without it colliding with itself. Its rate isn't checked either.
        if (excluded && clip.id == *excluded) continue;
        if (clip.timeline.start.rate != range.start.rate)
            return std::unexpected(ModelError::rate_mismatch(range.start.rate, clip.timeline.start.rate));
        // Ranges of 0 to 10 and 10 to 20 don't overlap, since 10 < 10 fails. Ranges shorter than
        // one tick never overlap anything, though their rates must still match.
        if (range.duration.value >= 1 && clip.timeline.duration.value >= 1 && clip.timeline.start.value < range_end &&
            range.start.value < end_ticks(clip.timeline))
            return true;
    }
    return false;
}

bool Track::clips_abut(ClipId left, ClipId right) const {
    const Clip* l = clip(left);
    const Clip* r = clip(right);
    // The end must equal the next start exactly; a gap of one tick, or a missing clip, gives
    // false.
    return l && r && end_ticks(l->timeline) == r->timeline.start.value;
}

std::int64_t Track::content_end() const {
    std::int64_t end = 0;
    bool any = false;
    for (const auto& [key, clip] : clips) {
        const std::int64_t e = end_ticks(clip.timeline);
        // Taking the first end as it is lets a track whose clips all end below 0 report a negative
        // end. A track without clips gives 0.
        end = any ? std::max(end, e) : e;
        any = true;
    }
    return end;
}

// Finds a transition by its left clip only, so asking with the id of the right clip doesn't find
// it.
Transition* Track::transition_at_mut(ClipId clip_id) {
    for (Transition& t : transitions)
        if (t.left == clip_id) return &t;
    return nullptr;
}

const Transition* Track::transition_at(ClipId clip_id) const {
    for (const Transition& t : transitions)
        if (t.left == clip_id) return &t;
    return nullptr;
}

bool Track::prune_dead_transitions() {
    std::vector<Transition> kept;
    kept.reserve(transitions.size());
    for (const Transition& t : transitions)
        if (clips_abut(t.left, t.right)) kept.push_back(t);
    // With nothing dropped the vector is left untouched, so pointers from transition_at stay
    // valid. A true result means that they no longer are.
    if (kept.size() == transitions.size()) return false;
    transitions = std::move(kept);
    return true;
}

}  // namespace morvane::models

namespace morvane::models::json {

// The positional form needs every value up to "clips": the flags that
// default in the keyed form are required there.
Result<Track> Codec<Track>::read(const Value& v) {
    constexpr std::size_t kRequiredPositional = 8;
    auto track = record.read(v);
    // Keyed input skips this check and returns what the record reader made of it, as does an array
    // of 8 or more values.
    if (v.is_array() && v.size() < kRequiredPositional) {
        // "clips" is required in both forms, so a short array always fails
        // here; a bad value among the present ones is reported first.
        if (!track && !track.error().message.starts_with("invalid length")) return track;
        return std::unexpected(invalid_length(v.size(), struct_with_elements("Track", 9)));
    }
    return track;
}

}  // namespace morvane::models::json
