/*
 * Resolves an edge trim of a clip, with its linked clips, into a new edge, length and ghosts.
 * trim_context gathers a clip's position, spare footage and neighbours; trim_range turns that into
 * the lowest and highest movement of one edge. resolve_clip_trim intersects these ranges across
 * the linked clips, snaps the requested edge, and clamps the movement afterwards. The same
 * movement then applies to the clip and its partners, so they stay aligned.
 */
#include "morvane/interface/geometry/trim.hpp"

#include <algorithm>

#include "snap_common.hpp"

namespace morvane::ui::geometry {

using detail::kTickMax;
using detail::start_of;

namespace {

// A linked clip that is trimmed along, with where its ghost is drawn.
struct Partner {
    TrimContext context;
    // An index into the tracks the partner was found in; resolve_clip_trim uses it to look the
    // track up again.
    std::int32_t row = 0;
    Color color;
};

// Finds the clip's link first, then gathers the other clips that share it on any track. An unknown
// clip or an empty link gives no partners; without that check, unlinked clips would all match each
// other.
std::vector<Partner> linked_partners(std::span<const Track> tracks, std::string_view clip_id) {
    std::string_view link;
    for (const Track& track : tracks) {
        const auto it =
            std::find_if(track.clips.begin(), track.clips.end(), [&](const Clip& c) { return c.id == clip_id; });
        if (it != track.clips.end()) {
            link = it->link_id;
            break;
        }
    }
    std::vector<Partner> partners;
    if (link.empty()) return partners;
    for (std::size_t row = 0; row < tracks.size(); ++row) {
        const Track& track = tracks[row];
        for (const Clip& clip : track.clips) {
            if (clip.link_id != link || clip.id == clip_id) continue;
            TrimContext context = trim_context(tracks, track.id, clip.id);
            if (context.found) partners.push_back({context, static_cast<std::int32_t>(row), track.color});
        }
    }
    return partners;
}

}  // namespace

// A missing lane or clip yields a default context, which callers must test through found before
// using the other fields.
TrimContext trim_context(std::span<const Track> tracks, std::string_view lane_id, std::string_view clip_id) {
    const auto lane =
        std::find_if(tracks.begin(), tracks.end(), [&](const Track& track) { return track.id == lane_id; });
    if (lane == tracks.end()) return {};
    const auto clip =
        std::find_if(lane->clips.begin(), lane->clips.end(), [&](const Clip& c) { return c.id == clip_id; });
    if (clip == lane->clips.end()) return {};

    TrimContext context{
        .found = true,
        .start = start_of(*clip),
        .duration = detail::duration_of(*clip),
        .head_room = std::max(clip->head_room, 0),
        .tail_room = std::max(clip->tail_room, 0),
    };
    const std::int32_t end = clip_end(*clip);
    // A clip already ending beyond the limit must not be pulled back by it.
    context.right_bound = std::max(kTrimLimit, end);
    for (const Clip& other : lane->clips) {
        if (other.id == clip_id) continue;
        // Neighbours are clips wholly before or after this one, and touching edges count. A clip
        // that overlaps it sets neither bound.
        if (clip_end(other) <= context.start) context.left_bound = std::max(context.left_bound, clip_end(other));
        if (start_of(other) >= end) context.right_bound = std::min(context.right_bound, start_of(other));
    }
    return context;
}

// The limits are movements relative to the current edge, not positions. Start 100, duration 50,
// head room 30 and a left neighbour ending at 80 give an earliest start of 80, so the start edge
// may move from -20 to 49.
TrimRange trim_range(const TrimContext& context, TrimEdge edge, Neighbours neighbours) {
    const bool exempt = neighbours == Neighbours::Exempt;
    if (edge == TrimEdge::Start) {
        // Exempt, the clip keeps its start and the clips after it make room,
        // so neither the lane's start nor a neighbour bounds its footage.
        const std::int32_t reach = saturating_sub(context.start, context.head_room);
        const std::int32_t earliest = exempt ? reach : std::max({reach, context.left_bound, 0});
        return {.lower = saturating_sub(earliest, context.start), .upper = saturating_sub(context.duration, 1)};
    }
    // The end edge of that same clip sits at 150. With tail room 10 and a right bound of 200 it
    // may move from -49 to 10; the lower limit leaves one tick of length.
    const std::int32_t end = saturating_add(context.start, context.duration);
    const std::int32_t latest = std::min(saturating_add(end, context.tail_room),
                                         exempt ? static_cast<std::int32_t>(kTickMax) : context.right_bound);
    return {.lower = saturating_sub(1, context.duration), .upper = saturating_sub(latest, end)};
}

ClipTrimResolution resolve_clip_trim(const Sequence& sequence, std::string_view track_id, std::string_view clip_id,
                                     TrimEdge edge, std::int32_t delta, std::int32_t playhead,
                                     std::int32_t snap_distance, Linkage linkage, Magnet magnet) {
    const std::span<const Track> tracks = sequence.tracks;
    const TrimContext context = trim_context(tracks, track_id, clip_id);
    if (!context.found) return {.unchanged = true};

    const std::int32_t start = context.start;
    const std::int32_t end = saturating_add(start, context.duration);
    // The trimmed edge's position before the drag; the delta, the snap and the range are all
    // measured from it.
    const std::int32_t edge_tick = edge == TrimEdge::Start ? start : end;

    const std::vector<Partner> partners =
        linkage == Linkage::On ? linked_partners(tracks, clip_id) : std::vector<Partner>{};
    // With the magnet on, a trim that reaches the main track ripples on the
    // lane of every clip it trims: each keeps its start and the clips after
    // it move along.
    const bool ripple = magnet == Magnet::On &&
                        (is_main_track(tracks, track_id) || std::ranges::any_of(partners, [&](const Partner& p) {
                             return is_main_track(tracks, tracks[static_cast<std::size_t>(p.row)].id);
                         }));
    const Neighbours neighbours = ripple ? Neighbours::Exempt : Neighbours::Bound;
    TrimRange range = trim_range(context, edge, neighbours);
    // Narrows the range to what every partner can follow as well. If the clip could grow by 20
    // ticks and a partner by 5, both stop at 5.
    for (const Partner& partner : partners) {
        const TrimRange own = trim_range(partner.context, edge, neighbours);
        range.lower = std::max(range.lower, own.lower);
        range.upper = std::min(range.upper, own.upper);
    }

    // The clip's partners attract its edge; the clip itself does not.
    const SnapResult snap =
        compute_drag_snap(sequence, track_id, clip_id, saturating_add(edge_tick, delta), 0, snap_distance, playhead);
    // An empty range only comes from overlapping clips or clips shorter than
    // a tick, which the model never produces: nothing may move then.
    const std::int32_t moved =
        range.empty() ? 0 : std::clamp(saturating_sub(snap.start, edge_tick), range.lower, range.upper);
    // The clamp comes after the snap, so a snap target cannot push the edge past its footage or a
    // neighbour.
    const std::int32_t new_edge = saturating_add(edge_tick, moved);

    ClipTrimResolution result;
    // A snap counts only if the edge really landed on it; when the range stopped the edge short,
    // no snap is reported.
    result.has_snap = snap.has_snap && new_edge == snap.start;
    result.snap_tick = result.has_snap ? snap.snap_tick : 0;
    result.new_start = edge == TrimEdge::Start ? new_edge : start;
    result.length = edge == TrimEdge::Start ? saturating_sub(end, new_edge) : saturating_sub(new_edge, start);
    // Compared after snapping and clamping, so a drag whose movement was taken back entirely also
    // counts as unchanged.
    result.unchanged = result.new_start == start && result.length == context.duration;
    result.valid = true;
    result.ghosts.reserve(partners.size());
    for (const Partner& partner : partners) {
        const TrimContext& p = partner.context;
        // A start trim moves the start and takes the same amount off the duration, which holds the
        // end in place: moving by 5 turns start 100, duration 50 into 105 and 45.
        result.ghosts.push_back(edge == TrimEdge::Start ? GroupGhost{partner.color, saturating_sub(p.duration, moved),
                                                                     partner.row, saturating_add(p.start, moved)}
                                                        : GroupGhost{partner.color, saturating_add(p.duration, moved),
                                                                     partner.row, p.start});
    }
    return result;
}

}  // namespace morvane::ui::geometry
