/*
 * Wraps two closed sets of result tags in variants, one nested in the other. An edit yields an
 * EditChange naming the kind of change and the id it concerns. ApplyOutcome carries that change
 * inside its Edited alternative, next to the alternatives for project commands. Callers build
 * either type straight from an alternative, read it back with get_if, compare whole values with
 * ==, and turn them into text with debug.
 */
#pragma once
// What the engine reports after a command succeeded: which project command
// ran, or which object an edit touched.

#include "morvane/encoder/export.hpp"
#include "morvane/models/ids.hpp"

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace morvane::engine {

// Several alternatives hold the same id type, so the alternative itself carries meaning: Created
// and Removed with the same ClipId are different changes. Neither a default value nor an empty
// state is offered, so a change has to be built from one of the alternatives.
struct EditChange {
    struct Created {
        models::ClipId id;
        friend bool operator==(const Created&, const Created&) = default;
    };
    struct CreatedTrack {
        models::TrackId id;
        friend bool operator==(const CreatedTrack&, const CreatedTrack&) = default;
    };
    struct Updated {
        models::ClipId id;
        friend bool operator==(const Updated&, const Updated&) = default;
    };
    struct Removed {
        models::ClipId id;
        friend bool operator==(const Removed&, const Removed&) = default;
    };
    struct RemovedTrack {
        models::TrackId id;
        friend bool operator==(const RemovedTrack&, const RemovedTrack&) = default;
    };
    struct ShiftedTrack {
        models::TrackId id;
        friend bool operator==(const ShiftedTrack&, const ShiftedTrack&) = default;
    };
    struct UpdatedTrack {
        models::TrackId id;
        friend bool operator==(const UpdatedTrack&, const UpdatedTrack&) = default;
    };
    struct CreatedMarker {
        models::MarkerId id;
        friend bool operator==(const CreatedMarker&, const CreatedMarker&) = default;
    };
    struct UpdatedMarker {
        models::MarkerId id;
        friend bool operator==(const UpdatedMarker&, const UpdatedMarker&) = default;
    };
    struct RemovedMarker {
        models::MarkerId id;
        friend bool operator==(const RemovedMarker&, const RemovedMarker&) = default;
    };
    // Carries no id, so two UpdatedCanvas values are equal whatever settings were written.
    struct UpdatedCanvas {
        friend bool operator==(const UpdatedCanvas&, const UpdatedCanvas&) = default;
    };

    // Declaration order is fixed.
    using Variant = std::variant<Created, CreatedTrack, Updated, Removed, RemovedTrack, ShiftedTrack, UpdatedTrack,
                                 CreatedMarker, UpdatedMarker, RemovedMarker, UpdatedCanvas>;
    Variant value;

    // Takes an alternative directly and stays implicit, so a function returning EditChange can
    // return an Updated as it is. EditChange itself is excluded because this forwarding template
    // would otherwise be a better match than the copy constructor for a non-const lvalue.
    template <class V>
    requires std::is_constructible_v<Variant, V&&> &&
        (!std::is_same_v<std::remove_cvref_t<V>, EditChange>)EditChange(V&& variant)
        : value(std::forward<V>(variant)) {}

    // Null when another alternative is held. The pointer refers into this object, so it must not
    // outlive it or be kept across an assignment to value.
    template <class V>
    const V* get_if() const {
        return std::get_if<V>(&value);
    }

    // Compares which alternative is held first, then its fields.
    friend bool operator==(const EditChange&, const EditChange&) = default;
};

struct ApplyOutcome {
    // The pool entry of the imported file: new, or the entry that already
    // had its path.
    struct Imported {
        models::MediaId media;
        friend bool operator==(const Imported&, const Imported&) = default;
    };
    struct RemovedMedia {
        models::MediaId media;
        friend bool operator==(const RemovedMedia&, const RemovedMedia&) = default;
    };
    struct Saved {
        friend bool operator==(const Saved&, const Saved&) = default;
    };
    struct Opened {
        friend bool operator==(const Opened&, const Opened&) = default;
    };
    struct Loaded {
        friend bool operator==(const Loaded&, const Loaded&) = default;
    };
    struct Relinked {
        models::MediaId media;
        friend bool operator==(const Relinked&, const Relinked&) = default;
    };
    struct Exported {
        encoder::ExportStats stats;
        friend bool operator==(const Exported&, const Exported&) = default;
    };
    struct Edited {
        EditChange change;
        friend bool operator==(const Edited&, const Edited&) = default;
    };

    // Declaration order is fixed.
    using Variant = std::variant<Imported, RemovedMedia, Saved, Opened, Loaded, Relinked, Exported, Edited>;
    Variant value;

    template <class V>
    requires std::is_constructible_v<Variant, V&&> &&
        (!std::is_same_v<std::remove_cvref_t<V>, ApplyOutcome>)ApplyOutcome(V&& variant)
        : value(std::forward<V>(variant)) {}
    // An edit's outcome straight from its change.
    ApplyOutcome(EditChange change) : value(Edited{std::move(change)}) {}

    // Looks at the outer level only. To reach an edited clip, ask for Edited first and then call
    // get_if on its change; asking here for EditChange::Updated does not compile.
    template <class V>
    const V* get_if() const {
        return std::get_if<V>(&value);
    }

    friend bool operator==(const ApplyOutcome&, const ApplyOutcome&) = default;
};

// The diagnostic forms printed when an outcome is not the one expected:
// "Updated(ClipId(3))", "UpdatedCanvas", "Imported { media: MediaId(7) }",
// "Exported { stats: ExportStats { frames: 48, width: 640, height: 360 } }",
// "Edited(Updated(ClipId(3)))".
std::string debug(const EditChange& change);
// An EditChange passed directly picks the overload above, so it prints without the "Edited(...)"
// wrapping that the same change gets inside an outcome.
std::string debug(const ApplyOutcome& outcome);
std::string debug(const encoder::ExportStats& stats);

}  // namespace morvane::engine
