/*
 * Decides where a dragged clip or a library item lands on the timeline. A drop on the main video
 * track with the magnet on becomes an insertion between clips, and snapping is not consulted.
 * Otherwise the start is snapped to clip edges, beats, the playhead or tick 0, and then matched to
 * the target lane. The code reads the sequence and returns a description of the result without
 * changing any track. Tick sums saturate, so positions near the int32 limit don't wrap.
 */
#include "morvane/interface/geometry/drag_snap.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "snap_common.hpp"

namespace morvane::ui::geometry {

using detail::duration_of;
using detail::start_of;

namespace {

// The lane at `row` when it can take clips of `kind`: inside the track
// list, of that kind and not locked.
std::optional<std::size_t> usable_lane(std::span<const Track> tracks, std::int32_t row, TrackKind kind) {
    if (row < 0 || static_cast<std::size_t>(row) >= tracks.size()) return std::nullopt;
    const Track& lane = tracks[static_cast<std::size_t>(row)];
    if (lane.kind != kind || lane.locked) return std::nullopt;
    return static_cast<std::size_t>(row);
}

bool is_row(std::optional<std::size_t> index, std::int32_t row) {
    // The sign test must come before the cast, because a negative row would otherwise become a
    // large unsigned index.
    return index && row >= 0 && static_cast<std::size_t>(row) == *index;
}

}  // namespace

// The main track is the video track with the highest index, so the search runs backwards. The test
// i-- > 0 lets an unsigned index count down to 0 and stop without wrapping.
std::optional<std::size_t> main_track_index(std::span<const Track> tracks) {
    for (std::size_t i = tracks.size(); i-- > 0;)
        if (tracks[i].kind == TrackKind::Video) return i;
    return std::nullopt;
}

bool is_main_track(std::span<const Track> tracks, std::string_view track_id) {
    const auto main = main_track_index(tracks);
    return main && tracks[*main].id == track_id;
}

bool span_is_free(std::span<const Clip> clips, std::int32_t start, std::int32_t duration,
                  std::optional<std::string_view> excluded) {
    const std::int32_t end = saturating_add(start, duration);
    return std::none_of(clips.begin(), clips.end(), [&](const Clip& clip) {
        // A clip being moved within its own lane must be excluded, or its old place would block
        // any move shorter than its length.
        if (excluded && clip.id == *excluded) return false;
        return detail::overlaps(start_of(clip), clip_end(clip), start, end);
    });
}

SnapResult compute_drag_snap(const Sequence& sequence, std::string_view track_id, std::string_view clip_id,
                             std::int32_t start, std::int32_t duration, std::int32_t snap_distance,
                             std::int32_t playhead) {
    const SnapResult none{.snap_tick = start, .start = start, .has_snap = false};
    // A distance below 1 turns snapping off; snap_distance() returns 0 for that purpose.
    if (snap_distance < 1) return none;

    detail::SnapSearch search(start, saturating_add(start, duration), snap_distance);
    search.offer_both(0);
    search.offer_both(playhead);
    for (const Track& track : sequence.tracks) {
        // A clip is skipped on a match of both track and clip id, so the same clip id on another
        // track still attracts.
        const bool own_lane = track.id == track_id;
        for (const Clip& clip : track.clips) {
            // The dragged clip must not attract itself.
            if (own_lane && clip.id == clip_id) continue;
            search.offer_both(start_of(clip));
            search.offer_both(clip_end(clip));
            // Beats are offered as they stand, with no clip start added, so they must already be
            // timeline ticks.
            for (const std::int32_t beat : clip.beats) search.offer_both(beat);
        }
    }
    if (!search.taken()) return none;
    const std::int32_t x = search.target();
    // When the end edge is the one that snaps, the start is counted back from it: end at 300 with
    // duration 100 starts at 200. An end snapped to 30 with duration 50 starts at -20, so callers
    // have to deal with a negative start.
    return {.snap_tick = x,
            .start = search.edge() == detail::Edge::Start ? x : saturating_sub(x, duration),
            .has_snap = true};
}

// The result holds two positions: insert_at on the track as it is now, and start as it will be
// once the moving clip's gap has closed. Take A 0-100, B 100-200 and C 200-300, with A moved to
// 160. That is past B's midpoint of 150, so A goes before C: insert_at is 200 and start is 200 -
// 100 = 100. At 120 it would fall before B, its own old slot, and be reported as unchanged.
Insertion resolve_insertion(std::span<const Clip> clips, std::optional<std::string_view> moving,
                            std::int32_t proposed_start) {
    // The moving clip's old place: its gap closes, so every clip after it
    // comes forward by its length.
    std::optional<std::int32_t> moving_start;
    std::int32_t moving_length = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> spans;
    spans.reserve(clips.size());
    for (const Clip& clip : clips) {
        // Just the first clip with this id is lifted out; a second one with the same id stays as
        // an ordinary neighbour.
        if (moving && !moving_start && clip.id == *moving) {
            moving_start = start_of(clip);
            moving_length = duration_of(clip);
            continue;
        }
        spans.emplace_back(start_of(clip), clip_end(clip));
    }
    // With no other clip on the track, the moving clip keeps its place whatever start was
    // proposed. A newcomer to an empty track goes to tick 0.
    if (spans.empty()) return moving_start ? Insertion{*moving_start, *moving_start, true} : Insertion{0, 0, false};
    // The slot search below stops at the first midpoint beyond the proposal, which needs the spans
    // in order of start. The order of the clips in the track is not relied on.
    std::sort(spans.begin(), spans.end());

    const auto midpoint = [](const auto& span) {
        // Adding half the length to the start avoids summing two large ticks. A proposal exactly
        // on a midpoint counts as past it.
        return saturating_add(span.first, saturating_sub(span.second, span.first) / 2);
    };
    const auto shift = [&](const auto& span) {
        // Clips that start before the moving one don't shift when its gap closes.
        return moving_start && span.first > *moving_start ? moving_length : std::int32_t{0};
    };
    std::size_t slot = 0;
    while (slot < spans.size() && midpoint(spans[slot]) <= proposed_start) ++slot;

    Insertion result;
    if (slot < spans.size()) {
        result.insert_at = spans[slot].first;
        result.start = saturating_sub(spans[slot].first, shift(spans[slot]));
    } else {
        // Past the last midpoint the clip goes after the furthest end. The loop looks through the
        // spans because they are sorted by start, and where they overlap the last one need not end
        // last.
        result.insert_at = spans.front().second;
        result.start = saturating_sub(spans.front().second, shift(spans.front()));
        for (const auto& span : spans) {
            result.insert_at = std::max(result.insert_at, span.second);
            result.start = std::max(result.start, saturating_sub(span.second, shift(span)));
        }
    }
    if (moving_start) {
        // The number of clips that start before the moving one is the slot it came from.
        const auto before = static_cast<std::size_t>(
            std::count_if(spans.begin(), spans.end(), [&](const auto& span) { return span.first < *moving_start; }));
        // Back in its own slot the clip stays where it is, next to any gap
        // around it, which only closing the track's gaps would take away.
        if (slot == before) {
            result.insert_at = *moving_start;
            result.start = *moving_start;
            result.unchanged = true;
        }
    }
    return result;
}

// Tries the outcomes in order: insertion on the main track, the snapped place on the target lane,
// the unsnapped place there, and finally a new track. If the source track or the clip is not
// found, the result comes back without valid being set and with unchanged true.
ClipDragResolution resolve_clip_drag(const Sequence& sequence, std::string_view source_track_id,
                                     std::string_view clip_id, std::int32_t delta, std::int32_t target_row,
                                     std::int32_t playhead, std::int32_t snap_distance, Magnet magnet) {
    const std::span<const Track> tracks = sequence.tracks;
    ClipDragResolution result{.unchanged = true};

    const auto source_lane =
        std::find_if(tracks.begin(), tracks.end(), [&](const Track& track) { return track.id == source_track_id; });
    if (source_lane == tracks.end()) return result;
    const auto clip = std::find_if(source_lane->clips.begin(), source_lane->clips.end(),
                                   [&](const Clip& c) { return c.id == clip_id; });
    if (clip == source_lane->clips.end()) return result;
    const auto source_index = static_cast<std::size_t>(source_lane - tracks.begin());
    const std::int32_t old_start = start_of(*clip);
    const std::int32_t length = duration_of(*clip);
    const TrackKind kind = source_lane->kind;

    result.length = length;
    result.valid = true;
    const std::int32_t proposed = std::max(saturating_add(old_start, delta), 0);

    const auto main = main_track_index(tracks);
    // A locked main track fails this test and is refused again by usable_lane, so the drag ends in
    // a new track.
    if (magnet == Magnet::On && kind == TrackKind::Video && is_row(main, target_row) && !tracks[*main].locked) {
        const Track& lane = tracks[*main];
        const Insertion insertion = resolve_insertion(
            lane.clips, *main == source_index ? std::optional<std::string_view>(clip_id) : std::nullopt, proposed);
        result.track_id = lane.id;
        result.insert_at = insertion.insert_at;
        result.new_start = insertion.start;
        result.track_index = target_row;
        result.insert = true;
        result.unchanged = insertion.unchanged;
        return result;
    }

    const SnapResult snap =
        compute_drag_snap(sequence, source_track_id, clip_id, proposed, length, snap_distance, playhead);
    // Snapping the end edge close to tick 0 can put the start below 0.
    const std::int32_t snapped = std::max(snap.start, 0);

    const auto target = usable_lane(tracks, target_row, kind);
    if (target) {
        const Track& lane = tracks[*target];
        const bool same_lane = *target == source_index;
        const auto excluded = same_lane ? std::optional<std::string_view>(clip_id) : std::nullopt;
        const auto place = [&](std::int32_t start, bool has_snap, std::int32_t snap_tick) {
            result.track_id = lane.id;
            result.new_start = start;
            result.snap_tick = snap_tick;
            result.track_index = target_row;
            result.has_snap = has_snap;
            // Coming back to the old start counts as unchanged on the source lane alone; the same
            // start on another lane is still a move.
            result.unchanged = same_lane && start == old_start;
            return result;
        };
        if (span_is_free(lane.clips, snapped, length, excluded)) return place(snapped, snap.has_snap, snap.snap_tick);
        // The snap target is taken but the place under the pointer is free:
        // the pointer wins over the snap.
        if (snapped != proposed && snap.has_snap && span_is_free(lane.clips, proposed, length, excluded))
            return place(proposed, false, 0);
    }

    result.new_start = snapped;
    result.snap_tick = snap.snap_tick;
    result.has_snap = snap.has_snap;
    // The index is limited to the places where a track can be inserted. With three tracks, row -1
    // gives 0 and row 5 gives 3, which is after the last one.
    result.track_index = std::clamp<std::int64_t>(target_row, 0, static_cast<std::int64_t>(tracks.size()));
    result.new_track = true;
    result.unchanged = false;
    return result;
}

// A track_id in the result means the lane has the right kind and is unlocked; on the snapping path
// it says nothing about whether the span is free. Unlike in resolve_clip_drag, track_index keeps
// the target row unclamped.
LibraryDropResolution resolve_library_drop(const Sequence& sequence, TrackKind kind, std::int32_t duration,
                                           std::int32_t start, std::int32_t target_row, std::int32_t playhead,
                                           std::int32_t snap_distance, Magnet magnet) {
    const std::span<const Track> tracks = sequence.tracks;
    const auto target = usable_lane(tracks, target_row, kind);
    LibraryDropResolution result{.track_index = target_row};

    // Since target has already passed usable_lane, equality with the main track index also means
    // that the main track is unlocked.
    if (kind == TrackKind::Video && magnet == Magnet::On && target && main_track_index(tracks) == target) {
        const Track& lane = tracks[*target];
        const Insertion insertion = resolve_insertion(lane.clips, std::nullopt, std::max(start, 0));
        result.track_id = lane.id;
        result.insert_at = insertion.insert_at;
        result.new_start = insertion.start;
        result.insert = true;
        return result;
    }

    const SnapResult snap = compute_drag_snap(sequence, {}, {}, start, duration, snap_distance, playhead);
    result.new_start = std::max(snap.start, 0);
    // A snap that would start before tick 0 is dropped, since the start is moved to 0 and the edge
    // no longer meets the snap tick.
    result.has_snap = snap.has_snap && snap.start >= 0;
    result.snap_tick = result.has_snap ? snap.snap_tick : 0;
    if (target) result.track_id = tracks[*target].id;
    return result;
}

}  // namespace morvane::ui::geometry
