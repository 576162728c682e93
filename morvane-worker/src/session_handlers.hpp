#pragma once
// The worker's handlers for the media pool and the session (import, new,
// open, save, relink, restore, media removal), for the properties of one
// clip, track, marker or the canvas, and for keyframes.

#include "loop.hpp"
#include "morvane/worker/messages.hpp"

namespace morvane::worker {

// Serves the message when it is one of the requests above; false for any
// other request, which is left untouched.
bool serve_session_handler(WorkerContext& ctx, WorkerMsg& message);

// The parts of serve_session_handler, one per source file.
bool serve_media_session(WorkerContext& ctx, WorkerMsg& message);
bool serve_clip_property(WorkerContext& ctx, WorkerMsg& message);
bool serve_keyframe(WorkerContext& ctx, WorkerMsg& message);

}  // namespace morvane::worker
