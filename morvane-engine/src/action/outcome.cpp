/*
 * Turns edit changes, export figures and apply outcomes into short one-line text. The two variant
 * types are visited with one lambda per alternative, and ids are written by models::debug. An
 * Edited outcome contains the text of its change and an Exported one the text of its stats, so a
 * single call on an outcome also covers what it carries.
 */
#include "morvane/engine/action/outcome.hpp"

#include "morvane/support/overloaded.hpp"

#include <fmt/format.h>

namespace morvane::engine {
namespace {

using support::Overloaded;

}  // namespace

std::string debug(const EditChange& change) {
    using C = EditChange;
    // There is no catch-all lambda, so a new alternative fails to compile until it gets its text
    // here. std::visit needs one return type from all lambdas, which is why the plain name is
    // wrapped in std::string.
    return std::visit(
        Overloaded{
            [](const C::Created& c) { return fmt::format("Created({})", models::debug(c.id)); },
            [](const C::CreatedTrack& c) { return fmt::format("CreatedTrack({})", models::debug(c.id)); },
            [](const C::Updated& c) { return fmt::format("Updated({})", models::debug(c.id)); },
            [](const C::Removed& c) { return fmt::format("Removed({})", models::debug(c.id)); },
            [](const C::RemovedTrack& c) { return fmt::format("RemovedTrack({})", models::debug(c.id)); },
            [](const C::ShiftedTrack& c) { return fmt::format("ShiftedTrack({})", models::debug(c.id)); },
            [](const C::UpdatedTrack& c) { return fmt::format("UpdatedTrack({})", models::debug(c.id)); },
            [](const C::CreatedMarker& c) { return fmt::format("CreatedMarker({})", models::debug(c.id)); },
            [](const C::UpdatedMarker& c) { return fmt::format("UpdatedMarker({})", models::debug(c.id)); },
            [](const C::RemovedMarker& c) { return fmt::format("RemovedMarker({})", models::debug(c.id)); },
            [](const C::UpdatedCanvas&) { return std::string("UpdatedCanvas"); },
        },
        change.value);
}

std::string debug(const encoder::ExportStats& stats) {
    // Doubled braces print as single ones: 240 frames at 1920 by 1080 give "ExportStats { frames:
    // 240, width: 1920, height: 1080 }".
    return fmt::format("ExportStats {{ frames: {}, width: {}, height: {} }}", stats.frames, stats.width, stats.height);
}

std::string debug(const ApplyOutcome& outcome) {
    using O = ApplyOutcome;
    // Alternatives without data to show print just their name. An edit nests its change in
    // parentheses, so a canvas change reads "Edited(UpdatedCanvas)".
    return std::visit(
        Overloaded{
            [](const O::Imported& o) { return fmt::format("Imported {{ media: {} }}", models::debug(o.media)); },
            [](const O::RemovedMedia& o) {
                return fmt::format("RemovedMedia {{ media: {} }}", models::debug(o.media));
            },
            [](const O::Saved&) { return std::string("Saved"); },
            [](const O::Opened&) { return std::string("Opened"); },
            [](const O::Loaded&) { return std::string("Loaded"); },
            [](const O::Relinked& o) { return fmt::format("Relinked {{ media: {} }}", models::debug(o.media)); },
            [](const O::Exported& o) { return fmt::format("Exported {{ stats: {} }}", debug(o.stats)); },
            [](const O::Edited& o) { return fmt::format("Edited({})", debug(o.change)); },
        },
        outcome.value);
}

}  // namespace morvane::engine
