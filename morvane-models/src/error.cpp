/*
 * Turns a ModelError into one line of English. message() visits payload_ with a lambda for each
 * alternative and puts the ids, kinds or rates that the alternative carries into the text.
 * std::visit needs a call for every alternative, so one added to the variant without a lambda here
 * stops the build.
 */
#include "morvane/models/error.hpp"

#include "morvane/support/overloaded.hpp"

namespace morvane::models {
namespace {

using support::Overloaded;

}  // namespace

std::string ModelError::message() const {
    return std::visit(
        Overloaded{
            [](const UnsupportedSchema& e) {
                // validate_schema() passes the file's schema as found and the current one as
                // expected.
                return fmt::format("unsupported project schema (found {}, expected {})", debug(e.found),
                                   debug(e.expected));
            },
            [](const InvalidProjectFile& e) { return fmt::format("invalid project file: {}", e.text); },
            [](const UnknownTrack& e) { return fmt::format("unknown track: {}", e.id); },
            [](const UnknownMedia& e) { return fmt::format("unknown media: {}", e.id); },
            [](const UnknownClip& e) { return fmt::format("unknown clip: {}", e.id); },
            [](const UnknownMarker& e) { return fmt::format("unknown marker: {}", e.id); },
            [](const ClipOverlap& e) { return fmt::format("clip overlaps an existing clip on {}", e.track); },
            [](const TrackKindMismatch& e) {
                // name() gives the kind as text, so the message shows why the clip was turned away
                // as well as where.
                return fmt::format("track {} ({}) cannot hold this clip", e.track, name(e.kind));
            },
            [](const MediaInUse& e) { return fmt::format("media {} is still referenced by one or more clips", e.id); },
            [](const SourceOutOfBounds&) { return std::string("source range is outside the media bounds"); },
            [](const InvalidTimeRange&) {
                // One text serves both causes, so it does not tell a negative range from an empty
                // one.
                return std::string("invalid time range (negative or zero duration where positive required)");
            },
            [](const InvalidTransform& e) { return fmt::format("invalid transform: {}", e.text); },
            [](const InvalidParameter& e) { return fmt::format("invalid parameter: {}", e.text); },
            [](const RateMismatch& e) {
                return fmt::format("rate mismatch: expected {}, got {}", debug(e.expected), debug(e.got));
            },
            [](const TimeOverflow&) { return std::string("time arithmetic overflow"); },
        },
        payload_);
}

}  // namespace morvane::models
