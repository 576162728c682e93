/*
 * Turns a stored cache failure into one line of text by visiting the variant.
 */
#include "morvane/cache/error.hpp"

#include <fmt/format.h>

namespace morvane::cache {

std::string DiskCacheError::message() const {
    // With no catch-all overload, a new alternative in Value does not compile until it gets its
    // text here.
    struct Visitor {
        std::string operator()(const Io& io) const {
            // Without this branch an empty context would print "io error: : ...".
            if (io.context.empty()) return fmt::format("io error: {}", io.code.message());
            return fmt::format("io error: {}: {}", io.context, io.code.message());
        }
        std::string operator()(const NotRegistered& e) const {
            return fmt::format("source {} is not registered", e.source_id);
        }
        std::string operator()(const DiskFull&) const { return "disk full: frame cache writes are paused"; }
    };
    return std::visit(Visitor{}, value_);
}

}  // namespace morvane::cache
