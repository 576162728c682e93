#pragma once
// What the model reads about the project: a flat, read-only digest built from
// the edit model, written as JSON. Members that would only repeat a default
// are left out, so each clip shows what is special about it. Times are given
// in seconds (the model's unit) and, for the timeline, also in frames.
//
// Every record is written through nlohmann::json, whose objects are sorted
// maps: members come out in ascending byte order of their keys whatever the
// order below, and `dump()` is compact. Values held as 32-bit floats in the
// project are widened to 64 bits unrounded, so a stored 0.1 reads
// 0.10000000149011612; non-finite numbers are written as null.

#include "morvane/models/project.hpp"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace morvane::ai::describe {

// The kinds of what a clip shows; their members are written into the clip's
// own object, beside "content" naming the kind.
struct MediaContent {
    std::uint64_t media = 0;
    // The file name of the media's path, or "<missing>" when the pool has no
    // such media.
    std::string file;
    double source_start_seconds = 0;
    double source_duration_seconds = 0;
    bool operator==(const MediaContent&) const = default;
};

struct TextContent {
    std::string text;
    bool operator==(const TextContent&) const = default;
};

struct SolidContent {
    std::array<std::uint8_t, 4> rgba{};
    bool operator==(const SolidContent&) const = default;
};

struct ShapeContent {
    std::string shape;  // "rectangle" or "ellipse"
    std::array<std::uint8_t, 4> rgba{};
    double width = 0;  // reference size, widened from 32 bits
    double height = 0;
    bool operator==(const ShapeContent&) const = default;
};

// Generators without content of their own.
struct OtherContent {
    std::string kind;  // "sticker", "effect", "filter" or "adjustment"
    bool operator==(const OtherContent&) const = default;
};

struct ClipContent {
    using Media = MediaContent;
    using Text = TextContent;
    using Solid = SolidContent;
    using Shape = ShapeContent;
    using Other = OtherContent;

    std::variant<Media, Text, Solid, Shape, Other> value;

    bool operator==(const ClipContent&) const = default;
};

struct EffectSummary {
    std::string effect;
    // Parameter id -> value at the clip's first tick; empty (and then not
    // written) for an effect the registry does not know.
    std::map<std::string, double> params;

    bool operator==(const EffectSummary&) const = default;
};

struct ClipSummary {
    std::uint64_t id = 0;
    double start_seconds = 0;
    double duration_seconds = 0;
    std::int64_t start_frames = 0;
    std::int64_t duration_frames = 0;
    ClipContent content;
    // The optional members and the flags below are written only when set.
    std::optional<std::uint64_t> link;
    std::optional<double> speed;
    bool reversed = false;
    bool speed_ramp = false;
    bool pitch_follows_speed = false;
    std::optional<double> volume;
    std::optional<double> fade_in;   // seconds
    std::optional<double> fade_out;  // seconds
    // Cut margins as fractions of the picture: left, top, right, bottom.
    std::optional<std::array<double, 4>> crop;
    bool flip_h = false;
    bool flip_v = false;
    std::vector<EffectSummary> effects;  // written only when not empty
    // The transition at the clip's right cut.
    std::optional<std::string> transition;

    bool operator==(const ClipSummary&) const = default;
};

struct TrackSummary {
    std::uint64_t id = 0;
    std::string kind;  // "video", "audio", "text", "sticker", "effect", "filter", "adjustment"
    std::string name;
    bool enabled = true;
    bool muted = false;
    bool locked = false;
    std::vector<ClipSummary> clips;  // by start, then id

    bool operator==(const TrackSummary&) const = default;
};

struct MarkerSummary {
    std::uint64_t id = 0;
    double at_seconds = 0;
    std::int64_t at_frames = 0;
    std::string name;  // not written when empty
    std::string color;

    bool operator==(const MarkerSummary&) const = default;
};

struct MediaSummary {
    std::uint64_t id = 0;
    std::string file;
    double duration_seconds = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double fps = 0;
    bool has_audio = false;

    bool operator==(const MediaSummary&) const = default;
};

struct CanvasSummary {
    std::string aspect;  // "auto", "16:9", ...
    std::array<std::uint8_t, 3> background{};

    bool operator==(const CanvasSummary&) const = default;
};

struct ProjectSummary {
    std::string name;
    double frame_rate_fps = 0;
    double duration_seconds = 0;
    std::vector<TrackSummary> tracks;     // stacking order, bottom first
    std::vector<MarkerSummary> markers;   // written only when not empty
    std::optional<CanvasSummary> canvas;  // only when not the default canvas
    std::vector<MediaSummary> media;      // by id

    bool operator==(const ProjectSummary&) const = default;
};

// The user's selection and playhead at the moment of the prompt; the user
// interface fills it in.
struct EditorContext {
    std::vector<std::uint64_t> selected_clips;  // in the given order
    double playhead_seconds = 0;
    std::optional<double> in_point_seconds;
    std::optional<double> out_point_seconds;

    bool operator==(const EditorContext&) const = default;
};

// The digest of `project`. Only reads it; cannot fail.
ProjectSummary summarize(const models::Project& project);

// The content members of a clip showing `source` in `project`.
ClipContent clip_content(const models::Project& project, const models::ClipSource& source);

// The last component of `path` as UTF-8, each invalid sequence replaced by
// U+FFFD. A path without a last component (empty, a root, "." or ending in
// "..") is returned whole, decoded the same way.
std::string file_name(const std::filesystem::path& path);

// JSON writers (found by nlohmann::json through argument-dependent lookup).
void to_json(nlohmann::json& out, const ClipContent& content);
void to_json(nlohmann::json& out, const EffectSummary& effect);
void to_json(nlohmann::json& out, const ClipSummary& clip);
void to_json(nlohmann::json& out, const TrackSummary& track);
void to_json(nlohmann::json& out, const MarkerSummary& marker);
void to_json(nlohmann::json& out, const MediaSummary& media);
void to_json(nlohmann::json& out, const CanvasSummary& canvas);
void to_json(nlohmann::json& out, const ProjectSummary& summary);
void to_json(nlohmann::json& out, const EditorContext& editor);

// The object {"editor": ..., "project": ...} written compactly, as the system
// message and the describe_project answer carry it. Never throws: text that
// is not UTF-8 is written with U+FFFD in its place.
std::string state_json(const EditorContext& editor, const ProjectSummary& project);

}  // namespace morvane::ai::describe
