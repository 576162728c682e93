/*
 * Works out which clips are selected, which one is primary, and where a dragged group may land.
 * Most operations first flatten the sequence into placed clips, whose row is the track's index,
 * and then walk them in (row, start) order so that results do not depend on the order of clips
 * within a track. Link groups widen a pick to its partners when linkage is on. The functions take
 * the sequence as const and return a new selection or a proposed move, leaving the caller to apply
 * it.
 */
#include "morvane/interface/geometry/selection.hpp"

#include <algorithm>
#include <numeric>
#include <optional>
#include <unordered_set>
#include <utility>

#include "snap_common.hpp"

namespace morvane::ui::geometry {

using detail::start_of;

namespace {

// Membership in a selection; hashed so that selecting hundreds of clips
// stays linear in the clip count.
class IdSet {
public:
    // Stores views and not copies, so the strings behind ids must outlive the set and stay
    // unmodified while it is in use.
    explicit IdSet(std::span<const std::string> ids) : ids_(ids.begin(), ids.end()) {}
    bool contains(std::string_view id) const { return ids_.contains(id); }

private:
    std::unordered_set<std::string_view> ids_;
};

std::int32_t placed_end(const PlacedClip& clip) { return saturating_add(clip.start, clip.duration); }

// Indices of `placed` in (row, start) order; equal keys keep their order.
std::vector<std::size_t> row_start_order(std::span<const PlacedClip> placed) {
    // Sorts indices and leaves the clips in place, so positions in placed stay valid for the
    // caller.
    std::vector<std::size_t> order(placed.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::pair(placed[a].row, placed[a].start) < std::pair(placed[b].row, placed[b].start);
    });
    return order;
}

// An unknown clip and a clip without a link both give an empty view, which group_in_order treats
// as standing alone.
std::string_view link_of(std::span<const PlacedClip> placed, std::string_view clip_id) {
    const auto it =
        std::find_if(placed.begin(), placed.end(), [&](const PlacedClip& c) { return c.clip_id == clip_id; });
    return it == placed.end() ? std::string_view{} : std::string_view(it->link);
}

// The link group with the (row, start) order already at hand.
std::vector<std::string> group_in_order(std::span<const PlacedClip> placed, std::span<const std::size_t> order,
                                        std::string_view clip_id, Linkage linkage) {
    const std::string_view link = link_of(placed, clip_id);
    // The id is returned even when no placed clip has it; callers get a group of one and no error.
    if (linkage == Linkage::Off || link.empty()) return {std::string(clip_id)};
    std::vector<std::string> group;
    for (const std::size_t i : order)
        if (placed[i].link == link) group.push_back(placed[i].clip_id);
    return group;
}

// The first placed clip in (row, start) order whose id is in `ids` becomes
// primary; none when no such clip exists.
void promote_first(std::span<const PlacedClip> placed, std::span<const std::size_t> order,
                   std::span<const std::string> ids, SelectionUpdate& update) {
    // The order comes from the timeline and not from ids, so the primary can differ from the first
    // selected id. Without a match, update keeps the primary it came with.
    const IdSet kept(ids);
    for (const std::size_t i : order) {
        if (!kept.contains(placed[i].clip_id)) continue;
        update.primary = placed[i].clip_id;
        update.primary_track = placed[i].track_id;
        return;
    }
}

}  // namespace

// Row numbers are indices into sequence.tracks, so they hold only until tracks are added, removed
// or reordered.
std::vector<PlacedClip> placed_clips(const Sequence& sequence) {
    std::vector<PlacedClip> placed;
    std::size_t count = 0;
    for (const Track& track : sequence.tracks) count += track.clips.size();
    placed.reserve(count);
    for (std::size_t row = 0; row < sequence.tracks.size(); ++row) {
        const Track& track = sequence.tracks[row];
        for (const Clip& clip : track.clips)
            placed.push_back({
                .track_id = track.id,
                .clip_id = clip.id,
                .link = clip.link_id,
                .row = static_cast<std::int32_t>(row),
                .color = track.color,
                .start = start_of(clip),
                .duration = detail::duration_of(clip),
                .kind = track.kind,
                .locked = track.locked,
            });
    }
    return placed;
}

std::vector<std::string> link_group(std::span<const PlacedClip> placed, std::string_view clip_id, Linkage linkage) {
    return group_in_order(placed, row_start_order(placed), clip_id, linkage);
}

// The clicked clip becomes primary even if a linked partner precedes it in the ids. Neither id is
// checked against the sequence.
SelectionUpdate select_clip(const Sequence& sequence, std::string_view track_id, std::string_view clip_id,
                            Linkage linkage) {
    return {link_group(placed_clips(sequence), clip_id, linkage), std::string(clip_id), std::string(track_id)};
}

// Adds or removes the whole link group, depending on whether the clicked clip itself is selected.
// With A and B selected, toggling C, which is linked to B, drops B at first and then appends B and
// C as a group, leaving A, B and C with C as primary.
SelectionUpdate toggle_clip(const Sequence& sequence, std::span<const std::string> selection, std::string_view track_id,
                            std::string_view clip_id, Linkage linkage) {
    const std::vector<PlacedClip> placed = placed_clips(sequence);
    const std::vector<std::size_t> order = row_start_order(placed);
    std::vector<std::string> group = group_in_order(placed, order, clip_id, linkage);

    SelectionUpdate update;
    // The group is filtered out in both cases: that is the removal when toggling off, and it
    // prevents duplicates when toggling on.
    const IdSet in_group(group);
    for (const std::string& id : selection)
        if (!in_group.contains(id)) update.ids.push_back(id);

    if (selection_contains(selection, clip_id)) {
        promote_first(placed, order, update.ids, update);
        return update;
    }
    // Moving the strings out of group invalidates what in_group views, so in_group must not be
    // consulted from here on.
    update.ids.insert(update.ids.end(), std::make_move_iterator(group.begin()), std::make_move_iterator(group.end()));
    update.primary = clip_id;
    update.primary_track = track_id;
    return update;
}

// Selects the unlocked clips the rectangle touches, plus their link groups. Neither pair of bounds
// is swapped here, so callers pass the lower value first.
SelectionUpdate resolve_marquee(const Sequence& sequence, std::int32_t from_tick, std::int32_t to_tick, float top_row,
                                float bottom_row, Linkage linkage) {
    const std::vector<PlacedClip> placed = placed_clips(sequence);
    const std::vector<std::size_t> order = row_start_order(placed);

    SelectionUpdate update;
    std::unordered_set<std::string> taken;
    for (const std::size_t i : order) {
        const PlacedClip& clip = placed[i];
        const auto row = static_cast<double>(clip.row);
        // A row fills the span from row to row + 1, and the comparisons are strict, so touching an
        // edge is no hit. With top_row 0.5 and bottom_row 1.0, row 0 is hit and row 1 is not. The
        // lock test covers the clips hit here, not partners brought in by a link.
        const bool hit = !clip.locked && row < bottom_row && row + 1.0 > top_row && clip.start < to_tick &&
                         placed_end(clip) > from_tick;
        if (!hit) continue;
        // The first clip actually hit becomes primary, even if an unhit linked partner ends up
        // ahead of it in the ids.
        if (update.primary.empty()) {
            update.primary = clip.clip_id;
            update.primary_track = clip.track_id;
        }
        // Several hits can share a link group, so taken lets each id through once. It owns its
        // strings because the id is moved away right after the insert.
        for (std::string& id : group_in_order(placed, order, clip.clip_id, linkage))
            if (taken.insert(id).second) update.ids.push_back(std::move(id));
    }
    return update;
}

// Drops ids whose clips are gone and keeps the order of the rest. The primary stays if it
// survived; otherwise the first remaining clip in (row, start) order takes over.
SelectionUpdate prune_selection(const Sequence& sequence, std::span<const std::string> selection,
                                std::string_view primary_clip_id) {
    const std::vector<PlacedClip> placed = placed_clips(sequence);
    std::unordered_set<std::string_view> present;
    for (const PlacedClip& clip : placed) present.insert(clip.clip_id);

    SelectionUpdate update;
    for (const std::string& id : selection)
        if (present.contains(id)) update.ids.push_back(id);

    if (selection_contains(update.ids, primary_clip_id)) {
        // This search finds a clip: the primary is among update.ids, and those were filtered
        // against placed.
        const auto it = std::find_if(placed.begin(), placed.end(),
                                     [&](const PlacedClip& c) { return c.clip_id == primary_clip_id; });
        update.primary = primary_clip_id;
        update.primary_track = it->track_id;
        return update;
    }
    promote_first(placed, row_start_order(placed), update.ids, update);
    return update;
}

bool selection_contains(std::span<const std::string> selection, std::string_view clip_id) {
    return std::find(selection.begin(), selection.end(), clip_id) != selection.end();
}

// True as soon as one selected clip carries a link, even if no other clip shares that link.
bool selection_has_link(const Sequence& sequence, std::span<const std::string> selection) {
    const IdSet selected(selection);
    for (const Track& track : sequence.tracks)
        for (const Clip& clip : track.clips)
            if (!clip.link_id.empty() && selected.contains(clip.id)) return true;
    return false;
}

// Ghosts show the selected clips at their current positions, before any drag offset.
std::vector<GroupGhost> group_floaters(const Sequence& sequence, std::span<const std::string> selection) {
    const std::vector<PlacedClip> placed = placed_clips(sequence);
    const IdSet selected(selection);
    std::vector<GroupGhost> ghosts;
    for (const std::size_t i : row_start_order(placed)) {
        const PlacedClip& clip = placed[i];
        if (selected.contains(clip.clip_id)) ghosts.push_back({clip.color, clip.duration, clip.row, clip.start});
    }
    return ghosts;
}

// Sets just the unchanged flag; the other fields keep their defaults, so no moves are proposed.
GroupDragResolution invalid_resolution() { return {.unchanged = true}; }

// Shifts the selection by one common tick and row offset, which preserves the spacing between its
// clips. The offset is limited at tick 0, snapped if possible, and then tested against the tracks.
// The result is a proposal with one ghost and one move per clip.
GroupDragResolution resolve_group_drag(const Sequence& sequence, std::span<const std::string> selection,
                                       std::string_view anchor_track_id, std::string_view anchor_clip_id,
                                       std::int32_t delta, std::int32_t target_row, std::int32_t playhead,
                                       std::int32_t snap_distance) {
    const std::span<const Track> tracks = sequence.tracks;
    const std::vector<PlacedClip> placed = placed_clips(sequence);
    const IdSet in_selection(selection);
    // These pointers refer into placed, which must not grow or be reordered for the rest of the
    // function.
    std::vector<const PlacedClip*> selected;
    for (const PlacedClip& clip : placed)
        if (in_selection.contains(clip.clip_id)) selected.push_back(&clip);

    const auto anchor = std::find_if(selected.begin(), selected.end(), [&](const PlacedClip* c) {
        return c->track_id == anchor_track_id && c->clip_id == anchor_clip_id;
    });
    // Once the anchor is found, selected is known to be non-empty, which the front() calls below
    // depend on.
    if (anchor == selected.end()) return invalid_resolution();

    const bool one_kind = std::all_of(selected.begin(), selected.end(),
                                      [&](const PlacedClip* c) { return c->kind == selected.front()->kind; });
    // Rows change only if all selected clips share a kind. The anchor sets the distance: from row
    // 1 to target row 3, every clip moves down two.
    const std::int32_t row_delta = one_kind ? saturating_sub(target_row, (*anchor)->row) : 0;
    std::int32_t earliest = selected.front()->start;
    for (const PlacedClip* c : selected) earliest = std::min(earliest, c->start);
    // Moving left stops when the earliest clip reaches tick 0. If it starts at 40, the limit is
    // -40 and a delta of -100 becomes -40.
    const std::int32_t lowest_delta = saturating_sub(0, earliest);
    const std::int32_t moved = std::max(delta, lowest_delta);

    std::optional<std::int32_t> snapped_delta;
    std::int32_t snap_tick = 0;
    if (snap_distance >= 1) {
        const std::int32_t s = saturating_add((*anchor)->start, moved);
        // Only the anchor's moved edges are matched against targets, and the whole group follows
        // its shift. With moved at 47 and a shift of 3, the candidate is 50.
        detail::SnapSearch search(s, saturating_add(placed_end(**anchor), moved), snap_distance);
        search.offer_both(0);
        search.offer_both(playhead);
        // Beats do not attract a group: its clips' own beats would move too.
        for (const PlacedClip& clip : placed) {
            // Selected clips travel with the anchor, so their edges are no fixed targets.
            if (in_selection.contains(clip.clip_id)) continue;
            search.offer_both(clip.start);
            search.offer_both(placed_end(clip));
        }
        if (search.taken()) {
            const std::int32_t candidate = saturating_add(moved, search.shift());
            // A snap that would push the earliest clip below tick 0 is dropped, and the unsnapped
            // offset remains available.
            if (candidate >= lowest_delta) {
                snapped_delta = candidate;
                snap_tick = search.target();
            }
        }
    }

    // Each clip needs an existing, unlocked track of its own kind and a gap there. Overlaps with
    // selected clips are ignored because those move by the same offset.
    const auto fits = [&](std::int32_t dx, std::int32_t dr) {
        return std::all_of(selected.begin(), selected.end(), [&](const PlacedClip* c) {
            const std::int32_t row = saturating_add(c->row, dr);
            if (row < 0 || static_cast<std::size_t>(row) >= tracks.size()) return false;
            const Track& lane = tracks[static_cast<std::size_t>(row)];
            if (lane.kind != c->kind || lane.locked) return false;
            const std::int32_t start = saturating_add(c->start, dx);
            const std::int32_t end = saturating_add(start, c->duration);
            return std::none_of(lane.clips.begin(), lane.clips.end(), [&](const Clip& other) {
                return !in_selection.contains(other.id) &&
                       detail::overlaps(start, end, start_of(other), clip_end(other));
            });
        });
    };

    struct Attempt {
        std::int32_t dx;
        std::int32_t dr;
        bool snapped;
    };
    // Ordered by preference, and the first that fits wins. Reaching the target row outranks
    // snapping, so an unsnapped move to the new row is tried before a snapped one on the original
    // rows.
    std::vector<Attempt> attempts;
    if (snapped_delta) attempts.push_back({*snapped_delta, row_delta, true});
    attempts.push_back({moved, row_delta, false});
    if (row_delta != 0) {
        if (snapped_delta) attempts.push_back({*snapped_delta, 0, true});
        attempts.push_back({moved, 0, false});
    }
    const auto chosen =
        std::find_if(attempts.begin(), attempts.end(), [&](const Attempt& a) { return fits(a.dx, a.dr); });
    if (chosen == attempts.end()) return invalid_resolution();

    std::vector<const PlacedClip*> landing = selected;
    std::stable_sort(landing.begin(), landing.end(), [&](const PlacedClip* a, const PlacedClip* b) {
        return std::pair(saturating_add(a->row, chosen->dr), a->start) <
               std::pair(saturating_add(b->row, chosen->dr), b->start);
    });
    // Tick 0 is itself a snap target, so has_snap and not snap_tick tells whether snapping took
    // place. A drag that ends where it began is still valid, with its moves filled in.
    GroupDragResolution result{
        .delta = chosen->dx,
        .row_delta = chosen->dr,
        .snap_tick = chosen->snapped ? snap_tick : 0,
        .has_snap = chosen->snapped,
        .unchanged = chosen->dx == 0 && chosen->dr == 0,
        .valid = true,
    };
    result.ghosts.reserve(landing.size());
    result.moves.reserve(landing.size());
    for (const PlacedClip* c : landing) {
        const auto row = static_cast<std::size_t>(std::max(saturating_add(c->row, chosen->dr), 0));
        // The ghost takes the color and the move takes the id of the track landed on, which may
        // differ from the clip's present track.
        const Track* lane = row < tracks.size() ? &tracks[row] : nullptr;
        const std::int32_t start = saturating_add(c->start, chosen->dx);
        result.ghosts.push_back(
            {lane ? lane->color : c->color, c->duration, saturating_add(c->row, chosen->dr), start});
        result.moves.push_back({c->clip_id, lane ? lane->id : std::string(), start});
    }
    return result;
}

}  // namespace morvane::ui::geometry
