/*
 * Tries the placement group first and the session group only when that returns false, so a message
 * is served by one group at most.
 */
#include "loop.hpp"
#include "morvane/support/log.hpp"
#include "placement_handlers.hpp"
#include "session_handlers.hpp"

#include <fmt/format.h>

namespace morvane::worker {

void serve_pending_handler(WorkerContext& ctx, WorkerMsg message) {
    if (serve_placement_handler(ctx, message)) return;
    if (serve_session_handler(ctx, message)) return;
    support::log::warn(kLogTarget, fmt::format("{} not handled yet", variant_name(message)));
}

}  // namespace morvane::worker
