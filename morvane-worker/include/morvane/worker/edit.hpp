#pragma once
// The shape every edit handler of the worker shares: parse the ids the
// interface sent, turn the request into engine commands run as one undo
// step, and publish the new state. Plus the worker's outlets to the
// interface (projection, preview frame, session sentences, recent list,
// save notification). All of it runs on the worker thread.

#include "morvane/commands/command.hpp"
#include "morvane/engine/engine.hpp"
#include "morvane/models/clip.hpp"
#include "morvane/models/ids.hpp"
#include "morvane/models/param.hpp"
#include "morvane/models/track_kind.hpp"
#include "morvane/worker/sink.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::worker {

inline constexpr std::string_view kLogTarget = "morvane_ui::preview_worker";

// The decimal digits of an unsigned 64-bit id, optionally after one "+".
// Empty text, a sign alone, "-", any other character and values past
// 18446744073709551615 do not parse.
std::optional<std::uint64_t> parse_id(std::string_view text);

template <class Id>
std::optional<Id> parse_typed_id(std::string_view text) {
    if (auto value = parse_id(text)) return Id(*value);
    return std::nullopt;
}

// One command; any outcome is success, an engine error becomes its text.
std::expected<void, std::string> apply_edit(engine::Engine& engine, commands::EditCommand command);

// A track of `kind` named after its kind and count ("V3", "A1"), inserted
// `row` places from the end of the track order: row 0 or below appends, a
// row past the track count inserts at the bottom.
std::expected<models::TrackId, std::string> create_track(engine::Engine& engine, models::TrackKind kind,
                                                         std::int64_t row);

// Removes the track when it exists and holds no clips, inside whatever group
// is open; a failure is logged and otherwise ignored.
void remove_track_if_empty(engine::Engine& engine, models::TrackId track);

// A new clip of `content` on `track` from `start_tick`: media content keeps
// its source range, generated content lasts max(duration, 1) ticks.
std::expected<models::ClipId, std::string> add_clip_content(engine::Engine& engine, models::TrackId track,
                                                            const models::ClipSource& content,
                                                            std::int64_t duration_ticks, std::int64_t start_tick);

// One copied clip.
struct ClipboardClip {
    std::optional<models::LinkId> link;
    models::ClipSource content;
    models::TrackId track;
    std::int64_t duration = 0;
    // Start minus the earliest start of the clips copied together.
    std::int64_t offset = 0;
    models::TrackKind track_kind = models::TrackKind::Video;
    // The copied clip with every property (transform, keyframes, effects,
    // retiming, audio treatment, fades, beats), so its copy looks and sounds
    // like it and has its length; none for a clip given by its content
    // alone, whose copy starts from a new clip's properties.
    std::optional<models::Clip> original;
};

// A copy made by add_copy, with the length it really has on the timeline.
struct PlacedCopy {
    models::ClipId id;
    std::int64_t length_ticks = 0;
};

// A new clip from a copied one at `start_tick` on `track`, given the copied
// clip's retiming. Callers put it where nothing follows it on the track (a
// media clip is as long as its whole source until its speed is set) and
// move it to its place once its length is known.
std::expected<PlacedCopy, std::string> add_copy(engine::Engine& engine, models::TrackId track,
                                                const ClipboardClip& clip, std::int64_t start_tick);

// The listed clips (unparsable or unknown ids skipped) sorted by start, with
// their offsets from the earliest; none when nothing was found.
std::optional<std::vector<ClipboardClip>> snapshot_block(const engine::Engine& engine,
                                                         const std::vector<std::string>& clip_ids);

struct PlacementItem {
    models::TrackId track;
    std::int64_t start_tick = 0;
    ClipboardClip clip;
};

// Places a block of clips at the first shift (0, or up to the end of a clip
// already on a target track) where no member collides, keeping their
// relative positions, and links the new clips again by the copied link
// groups. Collisions are judged with the length each new clip really has.
std::expected<void, std::string> place_block(engine::Engine& engine, const std::vector<PlacementItem>& items);

struct KeyframeAtTick {
    models::ParamValue value;
    models::ClipParam param;
    models::Easing easing;

    bool operator==(const KeyframeAtTick&) const = default;
};

// The position, scale, rotation and opacity keyframes exactly at `tick`, in
// that order; the anchor point is not looked at.
std::vector<KeyframeAtTick> keyframes_at(const models::AnimatedTransform& transform, std::int64_t tick);

// Runs `body` as one undo step: commits when it succeeds, rolls back what it
// applied when it fails. Logs "<operation> failed: {}" at error level on
// failure and publishes the projection either way, so the interface shows
// the committed or the restored state.
std::expected<void, std::string> edit_group(engine::Engine& engine, const WorkerSinks& sinks,
                                            std::string_view operation,
                                            const std::function<std::expected<void, std::string>()>& body);

// The commands in order as one undo step (see edit_group).
std::expected<void, std::string> apply_commands(engine::Engine& engine, const WorkerSinks& sinks,
                                                std::string_view operation,
                                                std::vector<commands::EditCommand> commands);

// The pool items whose file metadata cannot be read, for whatever reason.
ui::projection::MissingMedia missing_media_of(const models::Project& project);

// Sends the project to the playback mixer, then the projection to the
// interface.
void publish_projection(engine::Engine& engine, const WorkerSinks& sinks);

// The preview frame at `tick` of the timeline's current rate; an engine
// failure is logged and the previous frame stays.
void render_frame(engine::Engine& engine, const WorkerSinks& sinks, std::int64_t tick);

void publish_session_error(const WorkerSinks& sinks, std::string text);

// What the preview and the export show where a file could not be read, as
// FFmpeg reads it: the picture its codec recovered (concealed from the
// pictures around it), or, where no picture came out at all (packets it
// refused, a file cut short), the one before; and silence.
inline constexpr const char* kDamageShown =
    "There the picture is what could be recovered of it, smeared or grey, or the last picture before where none "
    "could be, and the sound is silent.";

void bump_session_epoch(const WorkerSinks& sinks);
// Puts the project first in the recent list file and publishes the list.
void note_recent_project(const WorkerSinks& sinks, const std::filesystem::path& recent_file,
                         const std::filesystem::path& project);
void notify_save_finished(const WorkerSinks& sinks, bool ok);

}  // namespace morvane::worker
