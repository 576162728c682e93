/*
 * Carries the failures of the edit model as one value: a variant with one small struct per kind of
 * failure, holding the ids, rates, schemas or text that describe it. A failing operation builds an
 * error through one of the static factories, whose struct converts implicitly into the class.
 * Callers then branch on the kind, read the struct itself from the payload, or print the error
 * through fmt, which goes through the message text. The kind is not stored but derived from the
 * variant's index, so the enumeration and the variant's type list must stay in the same order.
 */
#pragma once
// The edit model's one error type.

#include "morvane/models/ids.hpp"
#include "morvane/models/schema.hpp"
#include "morvane/models/time.hpp"
#include "morvane/models/track_kind.hpp"

#include <string>
#include <type_traits>
#include <variant>

namespace morvane::models {

class ModelError {
public:
    // Variants in their fixed order.
    enum class Kind {
        // Each enumerator shares its name with a payload struct below; the scoped enum keeps the
        // two from clashing. A new kind needs an enumerator here and a struct at the same position
        // in Payload.
        UnsupportedSchema,
        InvalidProjectFile,
        UnknownTrack,
        UnknownMedia,
        UnknownClip,
        UnknownMarker,
        ClipOverlap,
        TrackKindMismatch,
        MediaInUse,
        SourceOutOfBounds,
        InvalidTimeRange,
        InvalidTransform,
        InvalidParameter,
        RateMismatch,
        TimeOverflow,
    };

    struct UnsupportedSchema {
        ProjectSchema found, expected;
        bool operator==(const UnsupportedSchema&) const = default;
    };
    struct InvalidProjectFile {
        std::string text;
        bool operator==(const InvalidProjectFile&) const = default;
    };
    struct UnknownTrack {
        TrackId id;
        bool operator==(const UnknownTrack&) const = default;
    };
    struct UnknownMedia {
        MediaId id;
        bool operator==(const UnknownMedia&) const = default;
    };
    struct UnknownClip {
        ClipId id;
        bool operator==(const UnknownClip&) const = default;
    };
    struct UnknownMarker {
        MarkerId id;
        bool operator==(const UnknownMarker&) const = default;
    };
    // Holds the same field type as UnknownTrack; being a type of its own is what tells the two
    // failures apart in the variant.
    struct ClipOverlap {
        TrackId track;
        bool operator==(const ClipOverlap&) const = default;
    };
    struct TrackKindMismatch {
        TrackId track;
        TrackKind kind;
        bool operator==(const TrackKindMismatch&) const = default;
    };
    struct MediaInUse {
        MediaId id;
        bool operator==(const MediaInUse&) const = default;
    };
    // Kinds without data still need their own equality, since comparing the variant requires it of
    // every alternative.
    struct SourceOutOfBounds {
        bool operator==(const SourceOutOfBounds&) const = default;
    };
    struct InvalidTimeRange {
        bool operator==(const InvalidTimeRange&) const = default;
    };
    struct InvalidTransform {
        std::string text;
        bool operator==(const InvalidTransform&) const = default;
    };
    struct InvalidParameter {
        std::string text;
        bool operator==(const InvalidParameter&) const = default;
    };
    // Both fields have one type, so swapping them still compiles; the expected rate comes first,
    // whereas UnsupportedSchema puts the found one first.
    struct RateMismatch {
        Rational expected, got;
        bool operator==(const RateMismatch&) const = default;
    };
    struct TimeOverflow {
        bool operator==(const TimeOverflow&) const = default;
    };

    using Payload = std::variant<UnsupportedSchema, InvalidProjectFile, UnknownTrack, UnknownMedia, UnknownClip,
                                 UnknownMarker, ClipOverlap, TrackKindMismatch, MediaInUse, SourceOutOfBounds,
                                 InvalidTimeRange, InvalidTransform, InvalidParameter, RateMismatch, TimeOverflow>;

    ModelError(Payload payload) : payload_(std::move(payload)) {}
    // Accepts a bare payload struct, which lets the factories return one directly. Excluding
    // Payload and ModelError leaves those arguments to the constructor above and to the ordinary
    // copy and move constructors.
    template <class T>
    requires std::is_constructible_v<Payload, T&&> &&
        (!std::is_same_v<std::remove_cvref_t<T>, Payload>)&&(!std::is_same_v<std::remove_cvref_t<T>, ModelError>)
            ModelError(T&& variant)
        : payload_(std::forward<T>(variant)) {}

    static ModelError unsupported_schema(ProjectSchema found, ProjectSchema expected) {
        return UnsupportedSchema{std::move(found), std::move(expected)};
    }
    static ModelError invalid_project_file(std::string text) { return InvalidProjectFile{std::move(text)}; }
    static ModelError unknown_track(TrackId id) { return UnknownTrack{id}; }
    static ModelError unknown_media(MediaId id) { return UnknownMedia{id}; }
    static ModelError unknown_clip(ClipId id) { return UnknownClip{id}; }
    static ModelError unknown_marker(MarkerId id) { return UnknownMarker{id}; }
    static ModelError clip_overlap(TrackId track) { return ClipOverlap{track}; }
    static ModelError track_kind_mismatch(TrackId track, TrackKind kind) { return TrackKindMismatch{track, kind}; }
    static ModelError media_in_use(MediaId id) { return MediaInUse{id}; }
    static ModelError source_out_of_bounds() { return SourceOutOfBounds{}; }
    static ModelError invalid_time_range() { return InvalidTimeRange{}; }
    static ModelError invalid_transform(std::string text) { return InvalidTransform{std::move(text)}; }
    static ModelError invalid_parameter(std::string text) { return InvalidParameter{std::move(text)}; }
    static ModelError rate_mismatch(Rational expected, Rational got) { return RateMismatch{expected, got}; }
    static ModelError time_overflow() { return TimeOverflow{}; }

    // The cast relies on matching order: UnknownClip is the fifth alternative, so index 4 becomes
    // Kind::UnknownClip, whose value is also 4.
    Kind kind() const { return static_cast<Kind>(payload_.index()); }
    // The reference lives only as long as this error.
    const Payload& payload() const { return payload_; }

    // The fixed display text of the variant with its payload.
    std::string message() const;

    // Equal means the same kind with equal data: two InvalidParameter errors with different texts
    // differ.
    friend bool operator==(const ModelError&, const ModelError&) = default;

private:
    Payload payload_;
};

}  // namespace morvane::models

// Inheriting the string formatter keeps its format specs, so a width or alignment applies to the
// whole message.
template <>
struct fmt::formatter<morvane::models::ModelError> : fmt::formatter<std::string> {
    auto format(const morvane::models::ModelError& e, fmt::format_context& ctx) const {
        return fmt::formatter<std::string>::format(e.message(), ctx);
    }
};
