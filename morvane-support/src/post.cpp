/*
 * Logs a refused post as "failed to ...", at debug when the reason is Closing and at error for any
 * other, with the caller's fields attached.
 */
#include "morvane/support/post.hpp"

#include <fmt/format.h>

#include <utility>

namespace morvane::support {

void log_refused_post(std::string_view target, std::string_view what, const PostRefusal& refusal,
                      std::vector<log::Field> fields) {
    const log::Level level = refusal.reason == PostRefusal::Reason::Closing ? log::Level::Debug : log::Level::Error;
    log::event(level, target, fmt::format("failed to {}: {}", what, refusal.text), std::move(fields));
}

}  // namespace morvane::support
