// Placing clips: add, move, trim, split, remove, shift and ripple delete.

#include "morvane/models/edit.hpp"

#include "edit/cut.hpp"
#include "edit/fade_cut.hpp"
#include "edit/lookup.hpp"
#include "edit/values.hpp"

#include <algorithm>

namespace morvane::models {

using namespace edit_detail;

namespace {

std::unexpected<ModelError> rate_mismatch(Rational expected, Rational got) {
    return std::unexpected(ModelError::rate_mismatch(expected, got));
}

std::unexpected<ModelError> invalid_time_range() { return std::unexpected(ModelError::invalid_time_range()); }

std::unexpected<ModelError> time_overflow() { return std::unexpected(ModelError::time_overflow()); }

// A clip id that no clip of the project uses. The counter is moved past the
// ids of a loaded project, but a project put together in memory (a test, a
// pasted copy) may already hold the next value; a new clip must never take
// over an existing clip's id.
ClipId fresh_clip_id(const Project& project, TrackId track) {
    const Track* target = project.timeline.track(track);
    for (;;) {
        const ClipId id = ClipId::next();
        if (project.timeline.clip_index.contains(id)) continue;
        if (target && target->clips.contains(id)) continue;
        return id;
    }
}

// A clip with the properties every new clip starts with.
Clip new_clip(ClipId id, ClipSource content, const TimeRange& range) { return Clip(id, std::move(content), range); }

// Speeds with a zero or negative part come only from a damaged file; the
// source arithmetic below divides by the denominator.
std::expected<void, ModelError> check_stored_speed(const Clip& clip) {
    if (clip.speed.num <= 0 || clip.speed.den <= 0) return invalid_parameter("speed must be positive");
    return {};
}

// `ticks` (at `from`) converted to `to` and scaled by the speed num/den,
// truncating toward zero. The input must fit 64 bits to be resampled.
std::expected<i128, ModelError> source_ticks(i128 ticks, Rational from, Rational to, Rational speed) {
    if (!fits_i64(ticks)) return time_overflow();
    const RationalTime converted = resample(RationalTime{static_cast<std::int64_t>(ticks), from}, to);
    return static_cast<i128>(converted.value) * speed.num / speed.den;
}

// The largest count of ticks, from 0, whose source `needed` gives still
// fits `available` source ticks; `needed` grows with its argument.
template <class Needed>
std::expected<std::int64_t, ModelError> largest_fitting(i128 available, Needed needed) {
    // Far beyond any media; only keeps the search finite for a damaged clip.
    constexpr std::int64_t kLimit = std::int64_t{1} << 40;
    const auto fits = [&](std::int64_t n) -> std::expected<bool, ModelError> {
        auto ticks = needed(n);
        if (!ticks) return std::unexpected(ticks.error());
        return *ticks <= available;
    };
    auto at_zero = fits(0);
    if (!at_zero) return std::unexpected(at_zero.error());
    if (!*at_zero) return 0;
    std::int64_t lo = 0;
    std::int64_t hi = 1;
    for (;;) {
        auto ok = fits(hi);
        if (!ok) return std::unexpected(ok.error());
        if (!*ok) break;
        lo = hi;
        if (hi >= kLimit) return kLimit;
        hi *= 2;
    }
    while (hi - lo > 1) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        auto ok = fits(mid);
        if (!ok) return std::unexpected(ok.error());
        (*ok ? lo : hi) = mid;
    }
    return lo;
}

// The room of each edge of a media clip without a speed curve. Its head is
// tied to the source tick it plays first (forward: the source's start,
// reversed: its end), so the head may go out while the source moved by the
// trimmed ticks stays within the media; the tail, whose source edge follows
// the clip's length, while the length's source does.
std::expected<TrimRoom, ModelError> plain_trim_room(const Clip& clip, const MediaSource& media,
                                                    Rational timeline_rate) {
    const ClipSource::Media& m = *clip.content.as_media();
    if (auto ok = check_stored_speed(clip); !ok) return std::unexpected(std::move(ok.error()));
    const Rational media_rate = media.frame_rate;
    const i128 s = m.source.start.value;
    const i128 end = s + m.source.duration.value;
    const i128 length = clip.timeline.duration.value;
    const auto of = [&](i128 ticks) { return source_ticks(ticks, timeline_rate, media_rate, clip.speed); };
    auto head = largest_fitting(clip.reversed ? media.duration.value - end : s, [&](std::int64_t n) { return of(n); });
    if (!head) return std::unexpected(std::move(head.error()));
    auto tail =
        largest_fitting(clip.reversed ? end : media.duration.value - s, [&](std::int64_t n) { return of(length + n); });
    if (!tail) return std::unexpected(std::move(tail.error()));
    return TrimRoom{*head, *tail};
}

// True when a media clip plays its source through a window into its whole:
// every media clip but a picture, which has no source instants to keep.
bool windowed(const Clip& clip, const MediaSource* pool_entry) {
    return clip.content.as_media() != nullptr && pool_entry != nullptr && !pool_entry->is_image;
}

// The clip with its window opened: itself as its whole when it has none.
Clip opened_window(const Clip& clip) {
    Clip out = clip;
    if (!out.window) out.window = out.whole();
    return out;
}

// The source range, at the whole's source rate, that ticks [offset, offset +
// length) of the whole play: from the first tick's source to where the tick
// after them starts, as the whole's own range ends, and at least one tick.
std::expected<TimeRange, ModelError> window_source(const Clip& clip, std::int64_t offset, std::int64_t length) {
    const ClipWindow w = clip.whole();
    const i128 end = static_cast<i128>(offset) + length;
    if (length < 1 || !fits_i64(end)) return time_overflow();
    auto first = clip.whole_played_ticks(offset);
    auto after = clip.whole_played_ticks(static_cast<std::int64_t>(end));
    if (!first) return std::unexpected(std::move(first.error()));
    if (!after) return std::unexpected(std::move(after.error()));
    const i128 lo = *first;
    // A part that ends where the whole does keeps the whole's source edge.
    const i128 after_whole = end == w.duration ? static_cast<i128>(w.source.duration.value) : static_cast<i128>(*after);
    const i128 hi = std::max<i128>(after_whole, lo + 1);
    const i128 whole_first = w.source.start.value;
    const i128 whole_end = whole_first + w.source.duration.value;
    const i128 from = clip.reversed ? whole_end - hi : whole_first + lo;
    if (!fits_i64(from) || !fits_i64(hi - lo)) return time_overflow();
    const Rational rate = w.source.start.rate;
    return TimeRange{RationalTime{static_cast<std::int64_t>(from), rate},
                     RationalTime{static_cast<std::int64_t>(hi - lo), rate}};
}

// How far each edge of a windowed clip goes out before its source passes the
// media's edge. Where several ticks still end the source on the media's
// first (or last) tick, the edge stops where the whole's own edge is, so a
// part or a trimmed clip dragged out all the way is the whole again.
std::expected<TrimRoom, ModelError> window_trim_room(const Clip& windowed_clip, const MediaSource& media) {
    const Clip clip = opened_window(windowed_clip);
    const ClipWindow& w = *clip.window;
    const i128 whole_first = w.source.start.value;
    const i128 whole_end = whole_first + w.source.duration.value;
    const i128 media_end = media.duration.value;
    const std::int64_t u0 = w.offset;
    const i128 u_end = static_cast<i128>(u0) + clip.timeline.duration.value;
    if (!fits_i64(u_end)) return time_overflow();
    // Source ticks the head (or tail) taken out by n ticks needs beyond the
    // whole's first (or past its last) played tick, and how many there are.
    const auto head_needed = [&](std::int64_t n) -> std::expected<i128, ModelError> {
        auto p = clip.whole_played_ticks(static_cast<std::int64_t>(std::max<i128>(static_cast<i128>(u0) - n, kI64Min)));
        if (!p) return std::unexpected(std::move(p.error()));
        return -static_cast<i128>(*p);
    };
    const i128 head_available = clip.reversed ? media_end - whole_end : whole_first;
    const auto tail_needed = [&](std::int64_t n) -> std::expected<i128, ModelError> {
        const i128 e = std::min<i128>(u_end + n, kI64Max);
        auto after = clip.whole_played_ticks(static_cast<std::int64_t>(e));
        if (!after) return std::unexpected(std::move(after.error()));
        return static_cast<i128>(*after);
    };
    const i128 tail_available = clip.reversed ? whole_end : media_end - whole_first;
    auto head = largest_fitting(head_available, head_needed);
    if (!head) return std::unexpected(std::move(head.error()));
    auto tail = largest_fitting(tail_available, tail_needed);
    if (!tail) return std::unexpected(std::move(tail.error()));
    std::int64_t head_room = *head;
    std::int64_t tail_room = *tail;
    if (u0 > 0 && head_room > u0) {
        auto at_whole = head_needed(u0);
        if (!at_whole) return std::unexpected(std::move(at_whole.error()));
        if (*at_whole == head_available) head_room = u0;
    }
    const i128 to_whole_end = static_cast<i128>(w.duration) - u_end;
    if (to_whole_end > 0 && tail_room > to_whole_end) {
        auto at_whole = tail_needed(static_cast<std::int64_t>(to_whole_end));
        if (!at_whole) return std::unexpected(std::move(at_whole.error()));
        if (*at_whole == tail_available) tail_room = static_cast<std::int64_t>(to_whole_end);
    }
    return TrimRoom{head_room, tail_room};
}

}  // namespace

// ---------------------------------------------------------------- room

std::expected<TrimRoom, ModelError> trim_room(const Project& project, const Clip& clip) {
    const ClipSource::Media* m = clip.content.as_media();
    if (m == nullptr) return TrimRoom{};
    const MediaSource* pool_entry = project.media(m->media);
    if (!pool_entry) return std::unexpected(ModelError::unknown_media(m->media));
    if (pool_entry->is_image) return TrimRoom{};
    // Only a damaged file holds a rate with a part below 1; its source
    // cannot be counted, so nothing more of it is offered.
    const Rational media_rate = pool_entry->frame_rate;
    const Rational timeline_rate = project.timeline.frame_rate;
    if (media_rate.num < 1 || media_rate.den < 1 || timeline_rate.num < 1 || timeline_rate.den < 1)
        return TrimRoom{0, 0};
    if (auto ok = check_stored_speed(clip); !ok) return std::unexpected(std::move(ok.error()));
    return window_trim_room(clip, *pool_entry);
}

// ---------------------------------------------------------------- add

std::expected<ClipId, ModelError> add_clip(Project& project, TrackId track, MediaId media, const TimeRange& source,
                                           const RationalTime& start) {
    const Rational timeline_rate = project.timeline.frame_rate;
    const MediaSource* pool_entry = project.media(media);
    if (!pool_entry) return std::unexpected(ModelError::unknown_media(media));
    if (source.start.rate != pool_entry->frame_rate) return rate_mismatch(pool_entry->frame_rate, source.start.rate);
    if (start.rate != timeline_rate) return rate_mismatch(timeline_rate, start.rate);
    if (source.duration.value < 1) return invalid_time_range();
    if (source.start.value < 0) return std::unexpected(ModelError::source_out_of_bounds());
    if (!pool_entry->is_image &&
        static_cast<i128>(source.start.value) + source.duration.value > pool_entry->duration.value)
        return std::unexpected(ModelError::source_out_of_bounds());

    const std::int64_t length = std::max<std::int64_t>(resample(source.duration, timeline_rate).value, 1);
    Clip clip = new_clip(fresh_clip_id(project, track), ClipSource::media(media, source),
                         TimeRange{RationalTime{start.value, timeline_rate}, RationalTime{length, timeline_rate}});
    return project.timeline.add_clip(track, std::move(clip));
}

std::expected<ClipId, ModelError> add_generated(Project& project, TrackId track, Generator generator,
                                                const TimeRange& range) {
    const Rational timeline_rate = project.timeline.frame_rate;
    if (range.start.rate != timeline_rate) return rate_mismatch(timeline_rate, range.start.rate);
    if (range.duration.value < 1) return invalid_time_range();
    if (auto ok = check_generator_values(generator); !ok) return std::unexpected(std::move(ok.error()));

    Clip clip = new_clip(fresh_clip_id(project, track), ClipSource::generated(std::move(generator)), range);
    return project.timeline.add_clip(track, std::move(clip));
}

std::expected<ClipId, ModelError> add_clip_copy(Project& project, TrackId track, const Clip& original,
                                                const RationalTime& start) {
    const Rational timeline_rate = project.timeline.frame_rate;
    if (start.rate != timeline_rate) return rate_mismatch(timeline_rate, start.rate);
    if (start.value < 0 || original.timeline.duration.value < 1) return invalid_time_range();
    if (original.timeline.duration.rate != timeline_rate)
        return rate_mismatch(timeline_rate, original.timeline.duration.rate);
    if (const ClipSource::Media* m = original.content.as_media()) {
        // The original may have been copied before its media left the pool.
        const MediaSource* pool_entry = project.media(m->media);
        if (!pool_entry) return std::unexpected(ModelError::unknown_media(m->media));
        if (m->source.start.rate != pool_entry->frame_rate)
            return rate_mismatch(pool_entry->frame_rate, m->source.start.rate);
        if (m->source.duration.value < 1) return invalid_time_range();
        if (m->source.start.value < 0) return std::unexpected(ModelError::source_out_of_bounds());
        if (!pool_entry->is_image &&
            static_cast<i128>(m->source.start.value) + m->source.duration.value > pool_entry->duration.value)
            return std::unexpected(ModelError::source_out_of_bounds());
        if (auto ok = check_stored_speed(original); !ok) return std::unexpected(std::move(ok.error()));
    } else if (auto ok = check_generator_values(*original.content.as_generated()); !ok) {
        return std::unexpected(std::move(ok.error()));
    }

    Clip copy = original;
    copy.id = fresh_clip_id(project, track);
    copy.link.reset();
    copy.timeline = TimeRange{RationalTime{start.value, timeline_rate}, original.timeline.duration};
    return project.timeline.add_clip(track, std::move(copy));
}

// ---------------------------------------------------------------- move

std::expected<void, ModelError> move_clip(Project& project, ClipId clip_id, TrackId target_id,
                                          const RationalTime& start) {
    const Rational timeline_rate = project.timeline.frame_rate;
    if (start.rate != timeline_rate) return rate_mismatch(timeline_rate, start.rate);
    if (start.value < 0) return invalid_time_range();
    auto found = find_clip(project, clip_id);
    if (!found) return std::unexpected(std::move(found.error()));
    Track* target = project.timeline.track_mut(target_id);
    if (!target) return std::unexpected(ModelError::unknown_track(target_id));
    if (!accepts_content(target->kind, found->clip->content))
        return std::unexpected(ModelError::track_kind_mismatch(target_id, target->kind));

    const TimeRange range{start, RationalTime{found->clip->timeline.duration.value, timeline_rate}};
    const bool same_track = target == found->track;
    auto overlap = target->has_overlap(range, same_track ? std::optional<ClipId>(clip_id) : std::nullopt);
    if (!overlap) return std::unexpected(std::move(overlap.error()));
    if (*overlap) return std::unexpected(ModelError::clip_overlap(target_id));

    if (same_track) {
        found->clip->timeline = range;
        return {};
    }
    const TrackId source_id = found->track->id;
    std::optional<Clip> moving = project.timeline.remove_clip(clip_id);
    // Only a damaged target (one holding this id unindexed) can refuse the
    // insert after the checks above; the clip then goes back where it was
    // instead of being lost.
    Clip backup = *moving;
    moving->timeline = range;
    auto added = project.timeline.add_clip(target_id, std::move(*moving));
    if (!added) {
        project.timeline.track_mut(source_id)->clips.emplace(clip_id, std::move(backup));
        project.timeline.clip_index.emplace(clip_id, source_id);
        return std::unexpected(std::move(added.error()));
    }
    return {};
}

// ---------------------------------------------------------------- trim

std::expected<void, ModelError> trim_clip(Project& project, ClipId clip_id, const TimeRange& range) {
    const Rational timeline_rate = project.timeline.frame_rate;
    if (range.duration.value < 1) return invalid_time_range();
    auto found = find_clip(project, clip_id);
    if (!found) return std::unexpected(std::move(found.error()));
    if (range.start.rate != timeline_rate) return rate_mismatch(timeline_rate, range.start.rate);
    auto overlap = found->track->has_overlap(range, clip_id);
    if (!overlap) return std::unexpected(std::move(overlap.error()));
    if (*overlap) return std::unexpected(ModelError::clip_overlap(found->track->id));

    Clip& clip = *found->clip;
    const std::int64_t old_start = clip.timeline.start.value;
    const i128 head_ticks = static_cast<i128>(range.start.value) - old_start;
    if (!fits_i64(head_ticks)) return time_overflow();
    const std::int64_t from = static_cast<std::int64_t>(head_ticks);
    const i128 to = head_ticks + range.duration.value;
    // A media clip moves only its window into its whole: every tick left
    // plays what it played, and the ticks a trim back out brings back play
    // what the whole played there.
    if (const ClipSource::Media* m = clip.content.as_media()) {
        const MediaSource* pool_entry = project.media(m->media);
        if (!pool_entry) return std::unexpected(ModelError::unknown_media(m->media));
        if (windowed(clip, pool_entry)) {
            if (auto ok = check_stored_speed(clip); !ok) return std::unexpected(std::move(ok.error()));
            // An edge goes out no further than its room, which stops at the
            // whole's own edge where that is the media's.
            if (from < 0 || to > clip.timeline.duration.value) {
                auto room = window_trim_room(clip, *pool_entry);
                if (!room) return std::unexpected(std::move(room.error()));
                if ((from < 0 && -static_cast<i128>(from) > room->head_ticks.value_or(0)) ||
                    (to > clip.timeline.duration.value &&
                     to - clip.timeline.duration.value > room->tail_ticks.value_or(0)))
                    return std::unexpected(ModelError::source_out_of_bounds());
            }
            Clip trimmed = opened_window(clip);
            const i128 offset = static_cast<i128>(trimmed.window->offset) + from;
            if (!fits_i64(offset)) return time_overflow();
            trimmed.window->offset = static_cast<std::int64_t>(offset);
            auto source = window_source(trimmed, trimmed.window->offset, range.duration.value);
            if (!source) return std::unexpected(std::move(source.error()));
            if (source->start.value < 0 ||
                static_cast<i128>(source->start.value) + source->duration.value > pool_entry->duration.value)
                return std::unexpected(ModelError::source_out_of_bounds());
            if (!shift_keyframes(trimmed, from)) return time_overflow();
            trim_fades(trimmed, range);
            trimmed.timeline = range;
            trimmed.content.as_media()->source = *source;
            // Back at its whole, the clip is that whole again, as it was.
            const ClipWindow& w = *trimmed.window;
            if (w.offset == 0 && w.duration == range.duration.value && w.source == *source) trimmed.window.reset();
            clip = std::move(trimmed);
            return {};
        }
    }
    // A clip with a speed curve keeps the whole curve, the trimmed parts
    // outside its axis, and plays the source the curve derives.
    std::optional<CurvedTrim> curved;
    std::optional<TimeRange> new_source;
    if (const ClipSource::Media* m = clip.content.as_media(); has_speed_curve(clip)) {
        const MediaSource* pool_entry = m ? project.media(m->media) : nullptr;
        if (m && !pool_entry) return std::unexpected(ModelError::unknown_media(m->media));
        if (!fits_i64(to)) return time_overflow();
        auto trimmed = trim_speed_curve(clip, pool_entry, from, static_cast<std::int64_t>(to));
        if (!trimmed) return std::unexpected(std::move(trimmed.error()));
        new_source = trimmed->source;
        curved = std::move(*trimmed);
    } else if (m) {
        const MediaSource* pool_entry = project.media(m->media);
        if (!pool_entry) return std::unexpected(ModelError::unknown_media(m->media));
        if (auto ok = check_stored_speed(clip); !ok) return std::unexpected(std::move(ok.error()));
        const Rational media_rate = pool_entry->frame_rate;
        const auto head = source_ticks(from, timeline_rate, media_rate, clip.speed);
        if (!head) return std::unexpected(head.error());
        const auto length = source_ticks(range.duration.value, timeline_rate, media_rate, clip.speed);
        if (!length) return std::unexpected(length.error());
        const i128 s = m->source.start.value;
        const i128 d = m->source.duration.value;
        const i128 old_length = clip.timeline.duration.value;
        // The head's source edge moves by the trimmed ticks (a reversed
        // clip's head plays the end of its source); the other edge stays
        // where it was when the tail does, and follows the length otherwise.
        i128 first = clip.reversed ? s : s + *head;
        i128 last = clip.reversed ? s + d - *head : s + d;
        if (to != old_length) {
            const i128 source_length = std::max<i128>(*length, 1);
            if (clip.reversed)
                first = last - source_length;
            else
                last = first + source_length;
        } else if (last - first < 1) {
            if (clip.reversed)
                last = first + 1;
            else
                first = last - 1;
        }
        if (pool_entry->is_image) {
            const i128 source_length = last - first;
            first = std::max<i128>(first, 0);
            last = first + source_length;
        } else {
            // A tail taken out by all its room gives back the source up to
            // the media's edge: what the length's whole ticks leave of it is
            // less than a tick plays.
            if (to > old_length) {
                auto room = plain_trim_room(clip, *pool_entry, timeline_rate);
                if (!room) return std::unexpected(std::move(room.error()));
                if (room->tail_ticks && to - old_length == *room->tail_ticks) {
                    if (clip.reversed)
                        first = std::min<i128>(first, 0);
                    else
                        last = std::max<i128>(last, pool_entry->duration.value);
                }
            }
            if (first < 0 || last > pool_entry->duration.value)
                return std::unexpected(ModelError::source_out_of_bounds());
        }
        if (!fits_i64(first) || !fits_i64(last - first)) return time_overflow();
        new_source = TimeRange{RationalTime{static_cast<std::int64_t>(first), media_rate},
                               RationalTime{static_cast<std::int64_t>(last - first), media_rate}};
    }

    // Keyframes stay on the moment of the clip they were set at: a start
    // trim moves them by the trimmed amount, those trimmed away staying
    // before the new start, as an end trim leaves those past the end.
    if (!shift_keyframes(clip, from)) return time_overflow();
    if (curved) {
        clip.speed_curve = std::move(curved->curve);
        clip.curve_source_ticks_per_tick = curved->rate;
    }
    trim_fades(clip, range);
    clip.timeline = range;
    if (new_source) clip.content.as_media()->source = *new_source;
    return {};
}

// ---------------------------------------------------------------- split

std::expected<ClipId, ModelError> split_clip(Project& project, ClipId clip_id, const RationalTime& at) {
    const Rational timeline_rate = project.timeline.frame_rate;
    auto found = find_clip(project, clip_id);
    if (!found) return std::unexpected(std::move(found.error()));
    if (at.rate != timeline_rate) return rate_mismatch(timeline_rate, at.rate);
    Clip& clip = *found->clip;
    const std::int64_t start = clip.timeline.start.value;
    const std::int64_t end = end_ticks(clip.timeline);
    if (!(start < at.value && at.value < end)) return invalid_time_range();

    std::optional<TimeRange> left_source;
    std::optional<TimeRange> right_source;
    const ClipSource::Media* m = clip.content.as_media();
    const std::int64_t cut = at.value - start;
    const std::int64_t length = end - start;
    const bool curved = has_speed_curve(clip);
    const MediaSource* media_entry = m ? project.media(m->media) : nullptr;
    if (m && !media_entry) return std::unexpected(ModelError::unknown_media(m->media));
    // Each part of a media clip is a window into the whole: the speed curve,
    // the keyframes and the fades stay as they were, and each part's source
    // is what its ticks play in the whole.
    const bool window = windowed(clip, media_entry);
    std::optional<Clip> whole;
    if (window) {
        if (m->source.duration.value < 2) return invalid_time_range();
        if (auto ok = check_stored_speed(clip); !ok) return std::unexpected(std::move(ok.error()));
        whole = opened_window(clip);
        const std::int64_t offset = whole->window->offset;
        if (!fits_i64(static_cast<i128>(offset) + length)) return time_overflow();
        auto left_range = window_source(*whole, offset, cut);
        if (!left_range) return std::unexpected(std::move(left_range.error()));
        auto right_range = window_source(*whole, offset + cut, length - cut);
        if (!right_range) return std::unexpected(std::move(right_range.error()));
        left_source = *left_range;
        right_source = *right_range;
    } else if (m) {
        const MediaSource* pool_entry = media_entry;
        const i128 source_length = m->source.duration.value;
        if (source_length < 2) return invalid_time_range();
        if (auto ok = check_stored_speed(clip); !ok) return std::unexpected(std::move(ok.error()));
        const Rational media_rate = pool_entry->frame_rate;
        i128 left_ticks = 0;
        if (curved) {
            // Where the curve has consumed the source at the cut, rounded as
            // the clip's timing rounds it.
            left_ticks =
                std::llround(curve_source_fraction(clip.speed_curve, cut, length) * static_cast<double>(source_length));
        } else {
            const auto ticks = source_ticks(cut, timeline_rate, media_rate, clip.speed);
            if (!ticks) return std::unexpected(ticks.error());
            left_ticks = *ticks;
        }
        // Both parts keep at least one source tick.
        const i128 y = std::clamp<i128>(left_ticks, 1, source_length - 1);
        const i128 s = m->source.start.value;
        if (!fits_i64(s + source_length)) return time_overflow();
        auto make = [&](i128 from, i128 to) {
            return TimeRange{RationalTime{static_cast<std::int64_t>(from), media_rate},
                             RationalTime{static_cast<std::int64_t>(to - from), media_rate}};
        };
        if (!clip.reversed) {
            left_source = make(s, s + y);
            right_source = make(s + y, s + source_length);
        } else {
            left_source = make(s + source_length - y, s + source_length);
            right_source = make(s, s + source_length - y);
        }
    }

    // Both parts keep every property of the clip, so the cut changes
    // nothing on either side: keyframes and fades stay on their moments,
    // hidden beyond a part's edges as a trim hides them, so a part dragged
    // back out shows what the whole had there. The right part starts
    // unlinked.
    const TrackId track_id = found->track->id;
    Clip right = whole ? *whole : clip;
    right.id = fresh_clip_id(project, track_id);
    right.link.reset();
    right.timeline = TimeRange{at, RationalTime{end - at.value, timeline_rate}};
    if (m) right.content.as_media()->source = *right_source;
    if (!shift_keyframes(right, cut)) return time_overflow();
    cut_fades(clip, right, cut, length);
    if (right.window) right.window->offset += cut;
    if (curved && !window) cut_speed_curve(right, cut, length, length);

    Clip left = whole ? *whole : clip;
    left.timeline = TimeRange{RationalTime{start, timeline_rate}, RationalTime{cut, timeline_rate}};
    if (m) left.content.as_media()->source = *left_source;
    cut_fades(clip, left, 0, cut);
    if (curved && !window) cut_speed_curve(left, 0, cut, length);

    // The left part replaces the clip first so the right part does not
    // overlap it when it is inserted; a refused insert (only possible on a
    // damaged track) puts the clip back as it was.
    std::swap(clip, left);
    auto added = project.timeline.add_clip(track_id, std::move(right));
    if (!added) {
        std::swap(clip, left);
        return std::unexpected(std::move(added.error()));
    }
    return *added;
}

// ---------------------------------------------------------------- remove

std::optional<Clip> remove_clip(Project& project, ClipId clip_id) { return project.timeline.remove_clip(clip_id); }

// ---------------------------------------------------------------- shift

std::expected<std::optional<RationalTime>, ModelError> shift_clips(Project& project, TrackId track_id,
                                                                   const RationalTime& from,
                                                                   const RationalTime& amount) {
    const Rational timeline_rate = project.timeline.frame_rate;
    if (from.rate != timeline_rate) return rate_mismatch(timeline_rate, from.rate);
    if (amount.rate != timeline_rate) return rate_mismatch(timeline_rate, amount.rate);
    if (amount.value == 0) return invalid_time_range();
    Track* track = project.timeline.track_mut(track_id);
    if (!track) return std::unexpected(ModelError::unknown_track(track_id));

    std::vector<Clip*> moving;
    std::optional<std::int64_t> earliest;
    i128 others_end = 0;
    for (Clip& clip : track->clips_mut()) {
        if (clip.timeline.start.value >= from.value) {
            moving.push_back(&clip);
            earliest = earliest ? std::min(*earliest, clip.timeline.start.value) : clip.timeline.start.value;
        } else {
            others_end =
                std::max<i128>(others_end, static_cast<i128>(clip.timeline.start.value) + clip.timeline.duration.value);
        }
    }
    if (moving.empty()) return std::optional<RationalTime>();

    const i128 new_earliest = static_cast<i128>(*earliest) + amount.value;
    if (new_earliest < 0 || !fits_i64(new_earliest)) return invalid_time_range();
    // Moving right can only widen gaps; moving left may close the gap to the
    // last clip that stays, but not cut into it.
    if (amount.value < 0 && new_earliest < others_end) return std::unexpected(ModelError::clip_overlap(track_id));
    for (const Clip* clip : moving) {
        if (clip->timeline.start.rate != timeline_rate) return rate_mismatch(timeline_rate, clip->timeline.start.rate);
        if (!fits_i64(static_cast<i128>(clip->timeline.start.value) + amount.value)) return time_overflow();
    }

    for (Clip* clip : moving) clip->timeline.start.value += amount.value;
    return std::optional<RationalTime>(RationalTime{static_cast<std::int64_t>(new_earliest), timeline_rate});
}

// ---------------------------------------------------------------- ripple delete

std::expected<Clip, ModelError> ripple_delete(Project& project, ClipId clip_id) {
    auto found = find_clip(project, clip_id);
    if (!found) return std::unexpected(std::move(found.error()));
    const RationalTime removed_start = found->clip->timeline.start;
    const RationalTime gap = found->clip->timeline.duration;

    std::vector<Clip*> later;
    for (Clip& clip : found->track->clips_mut()) {
        if (clip.id == clip_id || clip.timeline.start.value < removed_start.value) continue;
        if (clip.timeline.start.rate != gap.rate) return rate_mismatch(gap.rate, clip.timeline.start.rate);
        if (!fits_i64(static_cast<i128>(clip.timeline.start.value) - gap.value)) return time_overflow();
        later.push_back(&clip);
    }

    std::optional<Clip> removed = project.timeline.remove_clip(clip_id);
    for (Clip* clip : later) clip->timeline.start = RationalTime{clip->timeline.start.value - gap.value, gap.rate};
    return std::move(*removed);
}

}  // namespace morvane::models
