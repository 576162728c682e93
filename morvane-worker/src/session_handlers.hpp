#pragma once
// The worker's handlers for the media pool and the session (import, new,
// open, save, relink, restore, media removal), for the properties of one
// clip, track, marker or the canvas, and for keyframes.

#include "loop.hpp"
#include "morvane/worker/messages.hpp"

#include <cstdint>
#include <optional>

namespace morvane::worker {

// Serves the message when it is one of the requests above; false for any
// other request, which is left untouched.
bool serve_session_handler(WorkerContext& ctx, WorkerMsg& message);

// Keeps the open session's unsaved work and returns the request that
// replaces the session, none when the session stays (its work could not be
// kept, and the user is told) or the editor only closed.
std::optional<WorkerMsg> end_session(WorkerContext& ctx, msg::EndSession& message);

// Tells the interface, once, that the unkept-work message the worker no
// longer holds (`AutosaveState::unkept_ended`) is over.
void tell_unkept_ended(WorkerContext& ctx);

enum class HistoryStep : std::uint8_t { Undo, Redo };

// Undoes or redoes one step and publishes. A media item the step brings back
// into the pool (its removal undone) has its thumbnail asked for again: the
// interface dropped its picture when the item went.
void step_history(WorkerContext& ctx, HistoryStep step);

// The parts of serve_session_handler, one per source file.
bool serve_media_session(WorkerContext& ctx, WorkerMsg& message);
bool serve_clip_property(WorkerContext& ctx, WorkerMsg& message);
bool serve_keyframe(WorkerContext& ctx, WorkerMsg& message);

}  // namespace morvane::worker
