/*
 * Carries out delete, duplicate, paste, unlink and pack requests on timeline clips. Clip ids
 * arrive as text and are resolved against the timeline; the edits then run between begin_group and
 * commit_group, a failed command rolls the group back, and a commit is followed by
 * publish_projection. A single copy is parked behind its track's content, its real length is read,
 * and only then is it moved into place; several clips go through place_block, which keeps their
 * spacing. With the magnet on, work on the main track ripples, so later clips make room or close
 * up.
 */
#include "engine_access.hpp"
#include "morvane/support/log.hpp"
#include "placement_handlers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <utility>

namespace morvane::worker {
namespace {

namespace log = support::log;
using C = commands::EditCommand;
using Result = std::expected<void, std::string>;

using placement::ticks;
using placement::timeline_of;

// The copy of one clip, as a copy of one clip on its own would be.
std::optional<ClipboardClip> copy_of(const engine::Engine& engine, models::ClipId clip_id) {
    const auto block = snapshot_block(engine, {std::to_string(clip_id.value())});
    if (!block) return std::nullopt;
    // snapshot_block answers nullopt rather than an empty vector, so front() exists here. A block
    // of one has its own start as anchor, which makes the copy's offset 0.
    return block->front();
}

// The copy is made behind the track's content, where its length cannot
// collide, then moved to the slot chosen for the length it really has.
Result place_copy(engine::Engine& engine, models::TrackId track, const PlacedCopy& copy, std::int64_t start) {
    return apply_edit(engine, C::MoveClip{copy.id, track, ticks(engine, start)});
}

// Adds the copy at the track's content end and returns its id with the length the engine gave it.
// Callers run this inside an open group, because a later failure would otherwise leave the copy
// standing at its parking place.
std::expected<PlacedCopy, std::string> park_copy(engine::Engine& engine, models::TrackId track,
                                                 const ClipboardClip& clip) {
    const models::Track* on = timeline_of(engine).track(track);
    if (on == nullptr) return std::unexpected(models::ModelError::unknown_track(track).message());
    return add_copy(engine, track, clip, on->content_end());
}

// Puts a copy of one clip right behind it. On the main track with the magnet on, later clips are
// pushed back by the copy's length: for a clip at 100 to 150 everything from 150 moves by 50 and
// the copy lands at 150. Elsewhere nothing is moved and free_slot picks the start, searching from
// the clip's end.
void duplicate_one(engine::Engine& engine, const WorkerSinks& sinks, const std::string& text, bool magnet) {
    const auto clip_id = parse_typed_id<models::ClipId>(text);
    if (!clip_id) {
        log::error(kLogTarget, "duplicate ignored: unparsable clip id", {log::field("clip", text)});
        return;
    }
    // Both lookups come before the group is opened, so an id that is no longer on the timeline can
    // return without a rollback.
    const auto track = timeline_of(engine).track_of(*clip_id);
    const auto copied = copy_of(engine, *clip_id);
    if (!track || !copied) {
        log::error(kLogTarget, "duplicate ignored: clip not on the timeline",
                   {log::field("clip_id", clip_id->value())});
        return;
    }
    const models::Clip& source = *timeline_of(engine).clip(*clip_id);
    // Read before the first command runs, so the target position does not depend on what the edits
    // do to the timeline.
    const std::int64_t end = source.timeline.start.value + source.timeline.duration.value;
    // The track is known to be set here, so a timeline without a main track compares unequal and
    // gives no ripple.
    const bool ripple = magnet && placement::main_track(timeline_of(engine)) == track;

    // Even without the ripple the copy takes more than one command (made,
    // retimed, placed), so it runs as a group; a failure then leaves the
    // project as shown and is not published.
    engine.begin_group();
    std::int64_t start = end;
    auto copy = park_copy(engine, *track, *copied);
    Result done = copy ? Result{} : Result{std::unexpected(copy.error())};
    if (done && ripple) {
        // The shift must come before the placing, or the copy would land on the clip that follows.
        // The parked copy lies at or behind this point too, but place_copy addresses it by id, so
        // where it sits meanwhile does not matter.
        done = apply_edit(engine, C::ShiftClips{*track, ticks(engine, end), ticks(engine, copy->length_ticks)});
    } else if (done) {
        // The copy's id goes along because the parked copy is already one of the clips on this
        // track.
        start = placement::free_slot(*timeline_of(engine).track(*track), end, copy->length_ticks, copy->id);
    }
    if (done) done = place_copy(engine, *track, *copy, start);

    if (!done) {
        log::error(kLogTarget, fmt::format("duplicate failed: {}", done.error()),
                   {log::field("clip_id", clip_id->value()), log::field("start_tick", start)});
        engine.rollback_group();
        if (ripple) publish_projection(engine, sinks);
        return;
    }
    engine.commit_group();
    log::info(kLogTarget, ripple ? "ripple-duplicated clip" : "duplicated clip",
              {log::field("clip_id", clip_id->value()), log::field("copy_id", copy->id.value()),
               log::field("track", track->value()), log::field("start_tick", start)});
    publish_projection(engine, sinks);
}

// Copies several clips as one block behind the selection, keeping their offsets and tracks. Clips
// at 100 (length 50) and 120 (length 60) have offsets 0 and 20 and a block length of 80, so the
// copies are requested at 180 and 200. If those places are taken, place_block moves the whole
// block later by one common shift. The magnet plays no part here.
void duplicate_block(engine::Engine& engine, const WorkerSinks& sinks, const std::vector<std::string>& clip_ids) {
    const auto block = snapshot_block(engine, clip_ids);
    if (!block) {
        log::info(kLogTarget, "duplicate ignored: no valid clips in selection");
        return;
    }
    // The anchor: the earliest start among the copied clips.
    std::optional<std::int64_t> anchor;
    for (const std::string& text : clip_ids) {
        const auto id = parse_typed_id<models::ClipId>(text);
        // Skips the same ids snapshot_block skips, so the anchor is the start from which the
        // block's offsets were measured.
        if (!id || !timeline_of(engine).track_of(*id)) continue;
        if (const models::Clip* clip = timeline_of(engine).clip(*id)) {
            anchor = std::min(anchor.value_or(clip->timeline.start.value), clip->timeline.start.value);
        }
    }
    std::int64_t length = 0;
    for (const ClipboardClip& clip : *block) {
        // The block reaches to its furthest clip end, which need not be that of its last clip. A
        // duration below 1 counts as 1, so the copies never start at the anchor itself.
        length = std::max(length, placement::saturating_add(clip.offset, std::max<std::int64_t>(clip.duration, 1)));
    }
    std::vector<PlacementItem> items;
    for (const ClipboardClip& clip : *block) {
        items.push_back({clip.track,
                         placement::saturating_add(placement::saturating_add(anchor.value_or(0), length), clip.offset),
                         clip});
    }
    engine.begin_group();
    if (auto placed = place_block(engine, items); !placed) {
        log::error(kLogTarget, fmt::format("duplicate failed: {}", placed.error()));
        engine.rollback_group();
    } else {
        engine.commit_group();
        log::info(kLogTarget, "duplicated clip block", {log::field("count", block->size())});
    }
    publish_projection(engine, sinks);
}

// The clip boundary nearest to `tick` on the track: a clip start, or its
// content end when that is strictly nearer; the earlier start on a tie.
std::int64_t insertion_point(const models::Track& track, std::int64_t tick) {
    // With clips starting at 0 and 100 and content ending at 180, tick 60 gives 100 and tick 150
    // gives 180. Tick 50 is equally far from 0 and 100, and the strict comparison keeps the 0
    // found first. A track without clips gives its content end.
    const std::int64_t end = track.content_end();
    std::optional<std::int64_t> nearest;
    for (const models::Clip* clip : track.clips_ordered()) {
        const std::int64_t start = clip->timeline.start.value;
        if (!nearest || std::abs(start - tick) < std::abs(*nearest - tick)) nearest = start;
    }
    if (!nearest || std::abs(end - tick) < std::abs(*nearest - tick)) return end;
    return *nearest;
}

}  // namespace

// Deletes the listed clips as one group, with a ripple for those on the main track when the magnet
// is on. Ids are all resolved before the group opens, so a bad one returns with the project
// untouched; a command that fails later rolls back the deletions already made.
void remove_clips_and_publish(engine::Engine& engine, const WorkerSinks& sinks,
                              const std::vector<std::string>& clip_ids, bool magnet) {
    // Fixed before the deletions, so the choice of ripple stays the same for the whole selection.
    const auto main = placement::main_track(timeline_of(engine));
    struct Pair {
        models::ClipId clip;
        models::TrackId track;
        std::int64_t start = 0;
    };
    // One stale id cancels the whole deletion.
    std::vector<Pair> pairs;
    for (const std::string& text : clip_ids) {
        const auto clip = parse_typed_id<models::ClipId>(text);
        if (!clip) {
            log::error(kLogTarget, "delete ignored: unparsable clip id", {log::field("clip", text)});
            return;
        }
        const auto track = timeline_of(engine).track_of(*clip);
        const models::Clip* found = timeline_of(engine).clip(*clip);
        if (!track || found == nullptr) {
            log::error(kLogTarget, "delete ignored: clip not on the timeline", {log::field("clip_id", clip->value())});
            return;
        }
        pairs.push_back({*clip, *track, found->timeline.start.value});
    }
    // Latest first, so a ripple delete never moves a clip still to be
    // deleted from under its recorded position.
    std::ranges::stable_sort(pairs, std::ranges::greater{}, &Pair::start);

    engine.begin_group();
    for (const Pair& pair : pairs) {
        const bool ripple = magnet && main == pair.track;
        auto removed =
            ripple ? apply_edit(engine, C::RippleDelete{pair.clip}) : apply_edit(engine, C::RemoveClip{pair.clip});
        if (!removed) {
            log::error(kLogTarget, fmt::format("remove clip failed: {}", removed.error()),
                       {log::field("clip_id", pair.clip.value())});
            engine.rollback_group();
            publish_projection(engine, sinks);
            return;
        }
    }
    // Tracks that lost a clip are listed once each and dropped if now empty. This happens before
    // the commit, so the track removals belong to the same group as the deletions that caused
    // them.
    std::vector<models::TrackId> tracks;
    for (const Pair& pair : pairs) tracks.push_back(pair.track);
    std::ranges::sort(tracks);
    tracks.erase(std::unique(tracks.begin(), tracks.end()), tracks.end());
    for (const models::TrackId track : tracks) remove_track_if_empty(engine, track);
    engine.commit_group();
    log::info(kLogTarget, "removed clips", {log::field("count", clip_ids.size())});
    publish_projection(engine, sinks);
}

void duplicate_clips_and_publish(engine::Engine& engine, const WorkerSinks& sinks,
                                 const std::vector<std::string>& clip_ids, bool magnet) {
    // An empty list also goes to duplicate_block, which finds no valid clip, logs that and
    // returns.
    if (clip_ids.size() == 1) {
        duplicate_one(engine, sinks, clip_ids.front(), magnet);
    } else {
        duplicate_block(engine, sinks, clip_ids);
    }
}

// Pastes the clipboard at the tick, which is raised to 0 if negative. The list must not be empty,
// since the first clip decides whether the paste ripples.
void paste_and_publish(engine::Engine& engine, const WorkerSinks& sinks, const std::vector<ClipboardClip>& clips,
                       std::int64_t tick, bool magnet) {
    engine.begin_group();
    // Maps the track a clip was copied from to the track it is pasted on. A track that still
    // exists maps to itself; one that is gone gets a single replacement of the same kind, so clips
    // that shared it stay together.
    std::map<models::TrackId, models::TrackId> targets;
    for (const ClipboardClip& clip : clips) {
        if (targets.contains(clip.track)) continue;
        if (timeline_of(engine).track(clip.track) != nullptr) {
            targets.emplace(clip.track, clip.track);
            continue;
        }
        auto created = create_track(engine, clip.track_kind, 0);
        if (!created) {
            log::error(kLogTarget, fmt::format("paste failed creating {} track: {}", models::name(clip.track_kind),
                                               created.error()));
            engine.rollback_group();
            return;
        }
        targets.emplace(clip.track, *created);
    }
    const std::int64_t at = std::max<std::int64_t>(tick, 0);

    const models::TrackId first_target = targets.at(clips.front().track);
    // Asked after the missing tracks were created, so a new track can count as the main one. Only
    // a single clip is inserted with a ripple; a larger block takes the free-space path below.
    if (clips.size() == 1 && magnet && placement::main_track(timeline_of(engine)) == first_target) {
        // Inserted at the clip boundary nearest the tick; the later clips of
        // the main track make room for the length the copy really has.
        const std::int64_t point = insertion_point(*timeline_of(engine).track(first_target), at);
        // The insertion point is taken before parking, because the parked copy would add a clip
        // start and move the content end that insertion_point looks at.
        auto copy = park_copy(engine, first_target, clips.front());
        Result done = copy ? Result{} : Result{std::unexpected(copy.error())};
        if (done) {
            done = apply_edit(engine,
                              C::ShiftClips{first_target, ticks(engine, point), ticks(engine, copy->length_ticks)});
        }
        if (done) done = place_copy(engine, first_target, *copy, point);
        if (done) {
            engine.commit_group();
            log::info(kLogTarget, "ripple-pasted clip",
                      {log::field("clip_id", copy->id.value()), log::field("track", first_target.value()),
                       log::field("start_tick", point)});
        } else {
            log::error(kLogTarget, fmt::format("paste failed: {}", done.error()),
                       {log::field("track", first_target.value()), log::field("start_tick", point)});
            engine.rollback_group();
        }
        publish_projection(engine, sinks);
        return;
    }

    std::vector<PlacementItem> items;
    for (const ClipboardClip& clip : clips)
        items.push_back({targets.at(clip.track), placement::saturating_add(clip.offset, at), clip});
    if (auto placed = place_block(engine, items); !placed) {
        log::error(kLogTarget, fmt::format("paste failed: {}", placed.error()), {log::field("tick", tick)});
        engine.rollback_group();
    } else {
        engine.commit_group();
        log::info(kLogTarget, "pasted clipboard block", {log::field("count", clips.size()), log::field("tick", tick)});
    }
    publish_projection(engine, sinks);
}

// Dissolves the link groups the selection touches, including their members outside the selection.
// Picking one clip of a linked three leaves all three on their own.
void unlink_clips_and_publish(engine::Engine& engine, const WorkerSinks& sinks,
                              const std::vector<std::string>& clip_ids) {
    std::vector<models::LinkId> links;
    for (const std::string& text : clip_ids) {
        const auto id = parse_typed_id<models::ClipId>(text);
        const models::Clip* clip = id ? timeline_of(engine).clip(*id) : nullptr;
        if (clip == nullptr || !clip->link) continue;
        if (std::ranges::find(links, *clip->link) == links.end()) links.push_back(*clip->link);
    }
    if (links.empty()) {
        log::info(kLogTarget, "unlink ignored: selection has no linked clips");
        return;
    }
    // The members are gathered before the first command, since each LinkClips changes the links
    // this search goes by.
    std::vector<models::ClipId> members;
    for (const models::Track* track : timeline_of(engine).tracks_ordered()) {
        for (const models::Clip* clip : track->clips_ordered()) {
            if (clip->link && std::ranges::find(links, *clip->link) != links.end()) members.push_back(clip->id);
        }
    }
    engine.begin_group();
    for (const models::ClipId member : members) {
        // A link of its own: a group of one.
        if (auto linked = apply_edit(engine, C::LinkClips{{member}}); !linked) {
            log::error(kLogTarget, fmt::format("unlink failed: {}", linked.error()),
                       {log::field("member", member.value())});
            engine.rollback_group();
            publish_projection(engine, sinks);
            return;
        }
    }
    engine.commit_group();
    log::info(kLogTarget, "unlinked clip groups",
              {log::field("groups", links.size()), log::field("members", members.size())});
    publish_projection(engine, sinks);
}

// Closes the gaps on the main track, including one before the first clip. Clips at 10 (length 20)
// and 50 (length 10) take two shifts: by -10 from tick 10, then by -20 from tick 40, where the
// second clip stands by then. They end up at 0 and 20.
void pack_main_track_and_publish(engine::Engine& engine, const WorkerSinks& sinks) {
    const auto main = placement::main_track(timeline_of(engine));
    if (!main) return;
    // Starts and lengths are copied out first, because the shifts below change the clips they come
    // from.
    std::vector<std::pair<std::int64_t, std::int64_t>> spans;
    for (const models::Clip* clip : timeline_of(engine).track(*main)->clips_ordered()) {
        spans.emplace_back(clip->timeline.start.value, clip->timeline.duration.value);
    }
    // Each shift moves a clip with everything after it, so one command
    // closes one gap.
    engine.begin_group();
    std::int64_t shifted = 0;
    std::int64_t packed_end = 0;
    for (const auto& [start, length] : spans) {
        // The recorded start less what earlier shifts already took off is where the clip stands
        // now, and ShiftClips needs that current position.
        const std::int64_t now = start - shifted;
        if (packed_end < now) {
            auto closed = apply_edit(engine, C::ShiftClips{*main, ticks(engine, now), ticks(engine, packed_end - now)});
            if (!closed) {
                log::error(kLogTarget, fmt::format("magnet pack failed: {}", closed.error()),
                           {log::field("track", main->value())});
                engine.rollback_group();
                publish_projection(engine, sinks);
                return;
            }
            // This is the total moved so far, not this step's share: recorded start minus new
            // start. It holds for the following clips too, as they moved along.
            shifted = start - packed_end;
        }
        packed_end += length;
    }
    engine.commit_group();
    publish_projection(engine, sinks);
}

}  // namespace morvane::worker
