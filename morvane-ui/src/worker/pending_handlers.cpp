/*
 * Answers a message by logging a warning with its variant name; the context stays unused.
 */
#include "loop.hpp"
#include "morvane/support/log.hpp"

#include <fmt/format.h>

namespace morvane::ui::preview_worker {

void serve_pending_handler(WorkerContext& /*ctx*/, const WorkerMsg& message) {
    support::log::warn(kLogTarget, fmt::format("{} not handled yet", variant_name(message)));
}

}  // namespace morvane::ui::preview_worker
