#pragma once
// The kinds of undoable edit: each one is the inverse of some change and
// answers, when applied, the action that makes the change again. Property
// edits of a clip keep a whole snapshot of the clip rather than a
// field-level difference; structural edits keep just what puts the
// structure back.

#include "morvane/engine/action/action.hpp"
#include "morvane/models/clip.hpp"
#include "morvane/models/edit.hpp"
#include "morvane/models/ids.hpp"
#include "morvane/models/media.hpp"
#include "morvane/models/time.hpp"
#include "morvane/models/timeline.hpp"
#include "morvane/models/track.hpp"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace morvane::engine {

// Puts a snapshot of a clip back in place of the clip with its id, on the
// track the clip is on now. No overlap, bounds or kind check: the snapshot
// was valid when it was taken.
struct RestoreClipAction final : EditAction {
    models::Clip clip;

    explicit RestoreClipAction(models::Clip snapshot) : clip(std::move(snapshot)) {}
    ActionResult apply(EditCtx& ctx) && override;
};

struct InsertClipAction final : EditAction {
    models::Clip clip;
    models::TrackId track;

    InsertClipAction(models::Clip removed, models::TrackId on_track) : clip(std::move(removed)), track(on_track) {}
    ActionResult apply(EditCtx& ctx) && override;
};

struct RemoveClipAction final : EditAction {
    models::ClipId clip;

    explicit RemoveClipAction(models::ClipId id) : clip(id) {}
    ActionResult apply(EditCtx& ctx) && override;
};

// Moves a clip back to a track and start through the move executor.
struct MoveClipAction final : EditAction {
    models::RationalTime start;
    models::ClipId clip;
    models::TrackId track;

    MoveClipAction(models::RationalTime to_start, models::ClipId id, models::TrackId to_track)
        : start(to_start), clip(id), track(to_track) {}
    ActionResult apply(EditCtx& ctx) && override;
};

// Splits a clip again through the split executor. `right` is the id the
// right part had when the split was first made: a redone split gives the
// right part that id back, so later steps that name it still apply. Absent,
// the right part gets a fresh id.
struct SplitClipAction final : EditAction {
    models::RationalTime at;
    models::ClipId clip;
    std::optional<models::ClipId> right;

    SplitClipAction(models::RationalTime split_at, models::ClipId id, std::optional<models::ClipId> right_part)
        : at(split_at), clip(id), right(right_part) {}
    ActionResult apply(EditCtx& ctx) && override;
};

// Undoes a split: removes the right part and puts the whole clip back under
// the left part's id. If the left part is missing, the right part stays
// removed.
struct MergeSplitAction final : EditAction {
    models::Clip whole;
    models::ClipId clip;
    models::ClipId right;
    models::RationalTime at;

    MergeSplitAction(models::Clip before_split, models::ClipId left, models::ClipId right_part,
                     models::RationalTime split_at)
        : whole(std::move(before_split)), clip(left), right(right_part), at(split_at) {}
    ActionResult apply(EditCtx& ctx) && override;
};

// Sets the link of every listed clip (absent clears it), after checking
// that all of them exist.
struct SetClipLinksAction final : EditAction {
    std::vector<std::pair<models::ClipId, std::optional<models::LinkId>>> links;

    explicit SetClipLinksAction(std::vector<std::pair<models::ClipId, std::optional<models::LinkId>>> pairs)
        : links(std::move(pairs)) {}
    ActionResult apply(EditCtx& ctx) && override;
};

// Removes a clip and closes its gap again, through the ripple-delete
// executor.
struct RippleDeleteAction final : EditAction {
    models::ClipId clip;

    explicit RippleDeleteAction(models::ClipId id) : clip(id) {}
    ActionResult apply(EditCtx& ctx) && override;
};

// Undoes a ripple delete: moves every clip of the track that starts at or
// after the removed clip's start later by its length, then puts it back. A
// failure part-way leaves the clips already moved where they are.
struct RestoreRippleAction final : EditAction {
    models::Clip clip;
    models::TrackId track;

    RestoreRippleAction(models::Clip removed, models::TrackId from_track)
        : clip(std::move(removed)), track(from_track) {}
    ActionResult apply(EditCtx& ctx) && override;
};

// Shifts the clips of a track through the shift executor.
struct ShiftClipsAction final : EditAction {
    models::RationalTime from;
    models::RationalTime delta;
    models::TrackId track;

    ShiftClipsAction(models::RationalTime from_time, models::RationalTime by, models::TrackId on_track)
        : from(from_time), delta(by), track(on_track) {}
    ActionResult apply(EditCtx& ctx) && override;
};

// Puts back a track that was removed, with its clips and transitions, at
// its former place in the track order.
struct InsertTrackAction final : EditAction {
    models::Track track;
    std::size_t index = 0;

    InsertTrackAction(models::Track removed, std::size_t position) : track(std::move(removed)), index(position) {}
    ActionResult apply(EditCtx& ctx) && override;
};

struct RemoveTrackAction final : EditAction {
    models::TrackId track;

    explicit RemoveTrackAction(models::TrackId id) : track(id) {}
    ActionResult apply(EditCtx& ctx) && override;
};

// Writes each flag that is set and leaves the others; its inverse carries
// the former values of all four.
struct SetTrackFlagsAction final : EditAction {
    models::TrackId track;
    std::optional<bool> enabled;
    std::optional<bool> muted;
    std::optional<bool> locked;
    std::optional<bool> duck_source;

    explicit SetTrackFlagsAction(models::TrackId id) : track(id) {}
    ActionResult apply(EditCtx& ctx) && override;
};

// Puts back the transition lists of every track in a snapshot; its inverse
// holds the lists it replaced. Never fails.
struct RestoreTransitionsAction final : EditAction {
    models::TransitionSnapshot snapshot;

    explicit RestoreTransitionsAction(models::TransitionSnapshot lists) : snapshot(std::move(lists)) {}
    ActionResult apply(EditCtx& ctx) && override;
};

struct InsertMediaAction final : EditAction {
    models::MediaSource media;

    explicit InsertMediaAction(models::MediaSource source) : media(std::move(source)) {}
    ActionResult apply(EditCtx& ctx) && override;
};

struct RemoveMediaAction final : EditAction {
    models::MediaId media;

    explicit RemoveMediaAction(models::MediaId id) : media(id) {}
    ActionResult apply(EditCtx& ctx) && override;
};

// Exchanges the timeline's canvas settings with the stored ones.
struct RestoreCanvasAction final : EditAction {
    models::CanvasSettings canvas;

    explicit RestoreCanvasAction(models::CanvasSettings settings) : canvas(settings) {}
    ActionResult apply(EditCtx& ctx) && override;
};

struct RemoveMarkerAction final : EditAction {
    models::MarkerId marker;

    explicit RemoveMarkerAction(models::MarkerId id) : marker(id) {}
    ActionResult apply(EditCtx& ctx) && override;
};

struct RestoreMarkerAction final : EditAction {
    models::Marker marker;

    explicit RestoreMarkerAction(models::Marker removed) : marker(std::move(removed)) {}
    ActionResult apply(EditCtx& ctx) && override;
};

// Writes the stored tick, name and colour under the marker's id.
struct ReplaceMarkerAction final : EditAction {
    models::Marker marker;

    explicit ReplaceMarkerAction(models::Marker values) : marker(std::move(values)) {}
    ActionResult apply(EditCtx& ctx) && override;
};

}  // namespace morvane::engine
