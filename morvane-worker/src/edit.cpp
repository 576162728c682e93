/*
 * Turns edit requests into engine commands and posts the outcome to the UI and audio sinks. Clips
 * are captured by snapshot_block, recreated by add_copy and arranged by place_block; these helpers
 * open no group, so their callers must, and must roll back on an error. edit_group and
 * apply_commands do that and then publish the projection. render_frame delivers preview frames and
 * shares one static record of notices already given, so that a playback does not repeat them. A
 * post the UI refuses is only logged and does not undo the edit.
 */
#include "morvane/worker/edit.hpp"

#include "engine_access.hpp"
#include "morvane/engine/composite.hpp"
#include "morvane/home/paths.hpp"
#include "morvane/home/recent.hpp"
#include "morvane/support/log.hpp"
#include "morvane/support/post.hpp"
#include "morvane/support/utf8.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace morvane::worker {
namespace {

namespace log = support::log;

// Gives the letters a new track's name starts with. The return after the switch covers a value
// outside the listed kinds; without it the function could run off its end.
std::string_view kind_prefix(models::TrackKind kind) {
    switch (kind) {
        case models::TrackKind::Video: return "V";
        case models::TrackKind::Audio: return "A";
        case models::TrackKind::Text: return "T";
        case models::TrackKind::Sticker: return "ST";
        case models::TrackKind::Effect: return "FX";
        case models::TrackKind::Filter: return "F";
        case models::TrackKind::Adjustment: return "ADJ";
    }
    return "V";
}

std::string path_text(const std::filesystem::path& path) { return support::utf8_lossy(path.native()); }

// Appends the parameter's keyframe lying exactly on the tick, if there is one. No neighbour is
// taken and nothing is interpolated, and the search stops at the first match, so a parameter adds
// at most one entry. Float parameters are reported as scalars, the others as two-component
// vectors.
template <class T>
void keyframe_at(const models::Param<T>& param, std::int64_t tick, models::ClipParam which,
                 std::vector<KeyframeAtTick>& out) {
    const auto* keys = param.keyframes();
    if (keys == nullptr) return;
    for (const auto& key : *keys) {
        if (key.t != tick) continue;
        if constexpr (std::is_same_v<T, float>) {
            out.push_back({models::ParamValue::scalar(key.v), which, key.e});
        } else {
            out.push_back({models::ParamValue::vec2(key.v), which, key.e});
        }
        return;
    }
}

// Far-out ticks from the interface must not overflow a parking position.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    // A sum only overflows when both operands have the same sign, so the sign of b alone tells
    // which limit was passed.
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

void log_post_failure(const PostResult& posted, std::string_view what) {
    if (!posted) support::log_refused_post(kLogTarget, what, posted.error());
}

}  // namespace

// Accepts decimal digits with at most one leading plus: "+12" and "012" both give 12. An empty
// text, a lone "+", "-1", "1 " and a number too large for 64 bits give nullopt, the last because
// from_chars reports it as out of range.
std::optional<std::uint64_t> parse_id(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    if (!std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Runs one command and reduces the result to success or an error text. Code that needs the id of
// what was created calls engine.apply itself, since the outcome is dropped here.
std::expected<void, std::string> apply_edit(engine::Engine& engine, commands::EditCommand command) {
    auto applied = engine.apply(std::move(command));
    if (!applied) return std::unexpected(applied.error().message());
    return {};
}

// Adds a track and returns its id. Rows count from the end of the timeline's order: with 3 tracks,
// row 0 gives index 3, row 1 gives index 2 and row 3 gives index 0. A row beyond the count is held
// at index 0, and a negative row appends like row 0.
std::expected<models::TrackId, std::string> create_track(engine::Engine& engine, models::TrackKind kind,
                                                         std::int64_t row) {
    const models::Timeline& timeline = project_of(engine).timeline;
    const auto n = static_cast<std::int64_t>(timeline.order.size());
    std::int64_t index = n;
    if (row > n) {
        index = 0;
    } else if (row >= 0) {
        index = n - row;
    }
    const auto same_kind =
        std::ranges::count_if(timeline.tracks, [&](const auto& entry) { return entry.second.kind == kind; });
    // Numbered by how many tracks of the kind exist now, so a third video track is called V3. It
    // is a label only; the track is identified by the id the engine returns.
    std::string name = fmt::format("{}{}", kind_prefix(kind), same_kind + 1);

    auto applied =
        engine.apply(commands::EditCommand::AddTrack{kind, std::move(name), static_cast<std::size_t>(index)});
    if (!applied) return std::unexpected(applied.error().message());
    if (const auto* edited = applied->get_if<engine::ApplyOutcome::Edited>()) {
        if (const auto* created = edited->change.get_if<engine::EditChange::CreatedTrack>()) return created->id;
    }
    return std::unexpected(fmt::format("unexpected add-track outcome: {}", engine::debug(*applied)));
}

// Does nothing for a track that is unknown or still holds clips, so callers may pass a track
// without checking it. A refused removal is logged and not returned: the edit that emptied the
// track still stands.
void remove_track_if_empty(engine::Engine& engine, models::TrackId track_id) {
    const models::Track* track = project_of(engine).timeline.track(track_id);
    if (track == nullptr || !track->clips.empty()) return;
    if (auto removed = engine.apply(commands::EditCommand::RemoveTrack{track_id}); !removed) {
        log::error(kLogTarget, fmt::format("failed to remove emptied track: {}", removed.error().message()),
                   {log::field("track", track_id.value())});
    }
}

// Creates a clip from bare content. A media clip gets its extent from the source range and ignores
// duration_ticks; generated content has no such range, so it uses duration_ticks, raised to at
// least 1. Content that is not media must be generated, as it is dereferenced without a check.
std::expected<models::ClipId, std::string> add_clip_content(engine::Engine& engine, models::TrackId track,
                                                            const models::ClipSource& content,
                                                            std::int64_t duration_ticks, std::int64_t start_tick) {
    const models::Rational rate = project_of(engine).timeline.frame_rate;
    commands::EditCommand command = [&]() -> commands::EditCommand {
        if (const auto* media = content.as_media()) {
            return commands::EditCommand::AddClip{track, media->media, media->source,
                                                  models::RationalTime{start_tick, rate}};
        }
        return commands::EditCommand::AddGenerated{
            track, *content.as_generated(),
            models::TimeRange{{start_tick, rate}, {std::max<std::int64_t>(duration_ticks, 1), rate}}};
    }();
    auto applied = engine.apply(std::move(command));
    if (!applied) return std::unexpected(applied.error().message());
    if (const auto* edited = applied->get_if<engine::ApplyOutcome::Edited>()) {
        if (const auto* created = edited->change.get_if<engine::EditChange::Created>()) return created->id;
    }
    return std::unexpected(fmt::format("unexpected add outcome: {}", engine::debug(*applied)));
}

// Captures the named clips for copying, ordered by start, with offsets from the earliest: starts
// of 300 and 240 become offsets 60 and 0, the latter first. Ids that do not parse or are not on
// the timeline are skipped. If none is left the answer is nullopt, so a returned block has at
// least one clip and its first offset is 0.
std::optional<std::vector<ClipboardClip>> snapshot_block(const engine::Engine& engine,
                                                         const std::vector<std::string>& clip_ids) {
    const models::Timeline& timeline = project_of(engine).timeline;
    struct Found {
        ClipboardClip clip;
        std::int64_t start = 0;
    };
    std::vector<Found> found;
    for (const std::string& text : clip_ids) {
        const auto id = parse_typed_id<models::ClipId>(text);
        if (!id) continue;
        const auto track_id = timeline.track_of(*id);
        if (!track_id) continue;
        const models::Track* track = timeline.track(*track_id);
        const models::Clip* clip = timeline.clip(*id);
        if (track == nullptr || clip == nullptr) continue;
        found.push_back(
            {ClipboardClip{clip->link, clip->content, *track_id, clip->timeline.duration.value, 0, track->kind, *clip},
             clip->timeline.start.value});
    }
    if (found.empty()) return std::nullopt;
    // The sort is stable, so clips with equal starts, for example on different tracks, keep the
    // order in which they were named.
    std::ranges::stable_sort(found, {}, &Found::start);
    const std::int64_t anchor = found.front().start;
    std::vector<ClipboardClip> block;
    block.reserve(found.size());
    for (Found& entry : found) {
        entry.clip.offset = entry.start - anchor;
        block.push_back(std::move(entry.clip));
    }
    return block;
}

// Recreates a captured clip at the given tick and reports its id and length. With the original at
// hand the engine copies that whole clip; without it only the content and duration are used.
std::expected<PlacedCopy, std::string> add_copy(engine::Engine& engine, models::TrackId track,
                                                const ClipboardClip& clip, std::int64_t start_tick) {
    std::expected<models::ClipId, std::string> id = [&]() -> std::expected<models::ClipId, std::string> {
        if (!clip.original) return add_clip_content(engine, track, clip.content, clip.duration, start_tick);
        auto applied = engine.apply(commands::EditCommand::AddClipCopy{
            track, *clip.original, models::RationalTime{start_tick, project_of(engine).timeline.frame_rate}});
        if (!applied) return std::unexpected(applied.error().message());
        if (const auto* edited = applied->get_if<engine::ApplyOutcome::Edited>()) {
            if (const auto* created = edited->change.get_if<engine::EditChange::Created>()) return created->id;
        }
        return std::unexpected(fmt::format("unexpected copy outcome: {}", engine::debug(*applied)));
    }();
    if (!id) return std::unexpected(std::move(id.error()));
    // The length is read back from the new clip rather than taken from the clipboard entry,
    // because callers make room and search for space by what was really created.
    const models::Clip* made = project_of(engine).clip(*id);
    if (made == nullptr) return std::unexpected(models::ModelError::unknown_clip(*id).message());
    return PlacedCopy{*id, made->timeline.duration.value};
}

// Places copies on their tracks at the requested starts, or all of them later by the smallest
// common shift that avoids the clips already there. It works in four steps: park the copies,
// choose the shift, move them, link them. It returns at the first error with the copies made so
// far still in place, so the caller must hold an open group and roll it back.
std::expected<void, std::string> place_block(engine::Engine& engine, const std::vector<PlacementItem>& items) {
    const models::Timeline& timeline = project_of(engine).timeline;

    // The copies are made behind everything first, where no landing member
    // can meet one still waiting: a member lands at most at the latest
    // requested start plus the latest content end.
    std::int64_t latest_start = 0;
    std::int64_t earliest_start = 0;
    std::int64_t content_end = 0;
    for (const PlacementItem& item : items) {
        latest_start = std::max(latest_start, item.start_tick);
        // Stays at 0 unless a start is negative. The lower bound is one above the smallest 64-bit
        // value, because the negation below would overflow on that one.
        earliest_start = std::min(earliest_start, std::max(item.start_tick, -std::numeric_limits<std::int64_t>::max()));
        if (const models::Track* track = timeline.track(item.track)) {
            content_end = std::max(content_end, track->content_end());
        }
    }
    // Next free parking tick for each track. With requested starts of 0 and 50 and content ending
    // at 200, parking begins at 250; a start of -30 would add another 30, since the shift it may
    // need is that much longer.
    std::unordered_map<models::TrackId, std::int64_t> parking;
    // copies[i] belongs to items[i]: each pass of the loop adds one entry or leaves the function.
    // The later loops rely on this pairing.
    std::vector<PlacedCopy> copies;
    copies.reserve(items.size());
    for (const PlacementItem& item : items) {
        const auto slot =
            parking.try_emplace(item.track, saturating_add(saturating_add(latest_start, content_end), -earliest_start))
                .first;
        auto copy = add_copy(engine, item.track, item.clip, slot->second);
        if (!copy) return std::unexpected(std::move(copy.error()));
        // Advances by the length the copy really got, so the next one parked on this track begins
        // where this one ends.
        slot->second = saturating_add(slot->second, copy->length_ticks);
        copies.push_back(*copy);
    }
    const auto is_copy = [&](models::ClipId id) {
        return std::ranges::any_of(copies, [&](const PlacedCopy& copy) { return copy.id == id; });
    };

    // Candidate shifts: none at all, or just enough to bring some item's start to the end of some
    // clip on its track. The smallest shift that works is always one of these, as a smaller one
    // would leave a member overlapping the clip it has to clear.
    std::vector<std::int64_t> shifts{0};
    for (const PlacementItem& item : items) {
        const models::Track* track = timeline.track(item.track);
        if (track == nullptr) continue;
        for (const auto& [id, clip] : track->clips) {
            // The parked copies are on these tracks as well but are about to move, so they must
            // not count as obstacles.
            if (is_copy(id)) continue;
            const std::int64_t shift = clip.timeline.start.value + clip.timeline.duration.value - item.start_tick;
            if (shift > 0) shifts.push_back(shift);
        }
    }
    std::ranges::sort(shifts);
    shifts.erase(std::unique(shifts.begin(), shifts.end()), shifts.end());

    // Tests the whole block under one shift. Ranges are half-open, so touching is allowed: an item
    // at 100 with length 30 against clips at 80 to 150 and 160 to 200 fails with shift 50, where
    // it would cover 150 to 180, and fits with shift 100 at 200.
    const auto fits = [&](std::int64_t shift) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            const models::Track* track = timeline.track(items[i].track);
            if (track == nullptr) return false;
            const std::int64_t start = saturating_add(items[i].start_tick, shift);
            const std::int64_t end = saturating_add(start, copies[i].length_ticks);
            const bool collides = std::ranges::any_of(track->clips, [&](const auto& entry) {
                const auto& range = entry.second.timeline;
                return !is_copy(entry.first) && range.start.value < end &&
                       start < range.start.value + range.duration.value;
            });
            if (collides) return false;
        }
        return true;
    };
    // The candidates are sorted, so the first that fits is the smallest. If none fits, the
    // requested positions are tried as they are and a refused move is returned as the error.
    const auto chosen = std::ranges::find_if(shifts, fits);
    const std::int64_t shift = chosen == shifts.end() ? 0 : *chosen;

    const models::Rational rate = timeline.frame_rate;
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto landed =
            apply_edit(engine, commands::EditCommand::MoveClip{
                                   copies[i].id, items[i].track, {saturating_add(items[i].start_tick, shift), rate}});
        if (!landed) return landed;
    }

    // Copies whose sources shared a link are linked with each other under a command of their own.
    std::vector<models::LinkId> links;
    for (const PlacementItem& item : items) {
        if (item.clip.link && std::ranges::find(links, *item.clip.link) == links.end())
            links.push_back(*item.clip.link);
    }
    for (const models::LinkId link : links) {
        std::vector<models::ClipId> group;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].clip.link == link) group.push_back(copies[i].id);
        }
        // Only one member of this link was copied, so there is nothing to link it to.
        if (group.size() < 2) continue;
        if (auto linked = apply_edit(engine, commands::EditCommand::LinkClips{std::move(group)}); !linked) {
            return linked;
        }
    }
    return {};
}

// Collects the keyframes of a transform that lie on the tick, in the fixed order position, scale,
// rotation, opacity. Parameters without one there are left out, so an entry is told by its
// parameter and not by its place in the list.
std::vector<KeyframeAtTick> keyframes_at(const models::AnimatedTransform& transform, std::int64_t tick) {
    std::vector<KeyframeAtTick> found;
    keyframe_at(transform.position, tick, models::ClipParam::Position, found);
    keyframe_at(transform.scale, tick, models::ClipParam::Scale, found);
    keyframe_at(transform.rotation, tick, models::ClipParam::Rotation, found);
    keyframe_at(transform.opacity, tick, models::ClipParam::Opacity, found);
    return found;
}

// Runs the body as one group: its success commits, its error rolls back whatever it had applied.
// The projection is published in both cases, and the body's result is handed on so the caller can
// react to a failure.
std::expected<void, std::string> edit_group(engine::Engine& engine, const WorkerSinks& sinks,
                                            std::string_view operation,
                                            const std::function<std::expected<void, std::string>()>& body) {
    engine.begin_group();
    auto done = body();
    if (done) {
        engine.commit_group();
    } else {
        log::error(kLogTarget, fmt::format("{} failed: {}", operation, done.error()));
        engine.rollback_group();
    }
    publish_projection(engine, sinks);
    return done;
}

// Applies the commands in order and stops at the first refusal, which makes edit_group undo the
// earlier ones. The commands are moved from as they run.
std::expected<void, std::string> apply_commands(engine::Engine& engine, const WorkerSinks& sinks,
                                                std::string_view operation,
                                                std::vector<commands::EditCommand> commands) {
    return edit_group(engine, sinks, operation, [&]() -> std::expected<void, std::string> {
        for (commands::EditCommand& command : commands) {
            if (auto applied = apply_edit(engine, std::move(command)); !applied) return applied;
        }
        return {};
    });
}

// Lists the pool's media whose files cannot be found. The error_code form of status is used so
// that a file problem does not throw; a path whose status cannot be read, such as one in a folder
// without access, counts as missing too.
ui::projection::MissingMedia missing_media_of(const models::Project& project) {
    ui::projection::MissingMedia missing;
    for (const auto& [id, media] : project.media_pool) {
        std::error_code ec;
        const auto status = std::filesystem::status(media.path, ec);
        if (ec || !std::filesystem::exists(status)) missing.insert(id);
    }
    return missing;
}

// Sends the current project to the audio sink, if there is one, and to the UI, whose sink must be
// set. Sizes of generated clips, missing media, canvas size and session flags are worked out anew
// on each call, including a look at the disk for each file in the media pool.
void publish_projection(engine::Engine& engine, const WorkerSinks& sinks) {
    const models::Project& project = project_of(engine);
    if (sinks.audio) sinks.audio->publish_snapshot(project);

    ui::projection::GeneratorSizes sizes;
    for (const models::Track* track : project.timeline.tracks_ordered()) {
        for (const auto& [id, clip] : track->clips) {
            const models::Generator* generator = clip.content.as_generated();
            if (generator == nullptr) continue;
            // A generator whose size the engine cannot tell gets no entry, so an absent id means
            // the size is unknown and not zero.
            if (auto size = engine.generator_content_size(*generator)) sizes[id] = *size;
        }
    }

    ui::projection::MissingMedia missing = missing_media_of(project);

    const auto [width, height] = engine::composite::composite_canvas_size(project);
    const auto [auto_width, auto_height] = engine::composite::auto_canvas_size(project);
    // Empty until the project has a file; the name and path in the flags are then empty strings
    // and has_path is false.
    const auto& path = project_path_of(engine);
    SessionFlags flags{
        .can_undo = can_undo(engine),
        .can_redo = can_redo(engine),
        .dirty = engine.is_modified(),
        .has_path = path.has_value(),
        .project_name = path ? home::paths::file_stem_text(*path).value_or(std::string{}) : std::string{},
        .project_path = path ? path_text(*path) : std::string{},
        .history_revision = engine.revision(),
    };
    log_post_failure(sinks.ui->post_projection(ProjectionUpdate{
                         project, std::move(sizes), std::move(missing),
                         ui::projection::CanvasSize{width, height, auto_width, auto_height}, std::move(flags)}),
                     "publish project projection to UI");
}

namespace {

// What the preview told the user last: how many of the engine's unreadable
// clips, and the failure it could not show a frame for. Said once each, not
// at every frame of a playback. The worker renders on one thread.
struct PreviewNotices {
    // Also the index in the engine's list at which the next notice starts: after 2 were told, a
    // list of 3 names only the entry at index 2.
    std::size_t unreadable_told = 0;
    // Text of the last read failure reported to the user. It is empty once a frame has been
    // rendered.
    std::string failure;
};

PreviewNotices& preview_notices() {
    static PreviewNotices notices;
    return notices;
}

// Names the clips the preview could not read whole since it last said so.
void tell_unreadable(const engine::Engine& engine, const WorkerSinks& sinks) {
    const std::vector<models::ClipId>& clips = engine.unreadable_clips();
    PreviewNotices& notices = preview_notices();
    // A project loaded since starts the count afresh.
    if (clips.size() < notices.unreadable_told) notices.unreadable_told = 0;
    if (clips.size() == notices.unreadable_told) return;
    std::vector<std::string> names;
    for (std::size_t i = notices.unreadable_told; i < clips.size(); ++i) {
        const models::Clip* clip = project_of(engine).timeline.clip(clips[i]);
        const auto* media = clip != nullptr ? clip->content.as_media() : nullptr;
        const models::MediaSource* source = media != nullptr ? project_of(engine).media(media->media) : nullptr;
        if (source != nullptr) names.push_back(source->path.filename().string());
    }
    // Moved on even when no name was found, for a clip that is gone or has no media source, so the
    // same entries are not looked up again at the next frame.
    notices.unreadable_told = clips.size();
    if (names.empty()) return;
    publish_session_error(sinks, fmt::format("Parts of {} could not be read (the file is damaged or cut short). {}",
                                             fmt::join(names, ", "), kDamageShown));
}

}  // namespace

// Renders the frame at the tick and posts it to the UI. On failure nothing is posted in its place;
// the error is logged, and the user is told if it was a preview or decode error not already
// reported.
void render_frame(engine::Engine& engine, const WorkerSinks& sinks, std::int64_t tick) {
    // The rate is read now: a project opened since start may have another.
    const models::Rational rate = project_of(engine).timeline.frame_rate;
    auto frame = engine.get_frame(models::RationalTime{tick, rate});
    // Comes before the check of the frame, so damage found on the way is reported whether or not a
    // picture came out.
    tell_unreadable(engine, sinks);
    if (!frame) {
        const std::string text = frame.error().message();
        log::error(kLogTarget, fmt::format("preview frame failed: {}", text), {log::field("tick", tick)});
        // A clip whose file cannot be read here: say why rather than leave
        // the last picture standing without a word. (Missing media has a
        // notice of its own.)
        const auto kind = frame.error().kind();
        const bool unreadable = kind == engine::EngineError::Kind::Preview || kind == engine::EngineError::Kind::Decode;
        // The exchange stores the new text and yields the old one, so the same failure at the next
        // frame stays quiet. The kind is tested first, which keeps other errors from replacing the
        // stored text.
        if (unreadable && std::exchange(preview_notices().failure, text) != text) {
            publish_session_error(sinks, fmt::format("The preview cannot show this frame: {}", text));
        }
        return;
    }
    // A good frame ends the silence: if the same failure comes back later, it is reported again.
    preview_notices().failure.clear();
    log::debug(kLogTarget, "rendered preview frame",
               {log::field("tick", tick), log::field("width", frame->width), log::field("height", frame->height)});
    // The frame is moved out here, so its size had to be logged before. The stamp carries the tick
    // and the engine's revision at this moment.
    log_post_failure(sinks.ui->post_frame(std::move(*frame), FrameStamp{tick, engine.revision()}),
                     "deliver preview frame to UI");
}

void publish_session_error(const WorkerSinks& sinks, std::string text) {
    log_post_failure(sinks.ui->post_session_error(std::move(text)), "publish session error");
}

void bump_session_epoch(const WorkerSinks& sinks) {
    log_post_failure(sinks.ui->post_session_epoch_bump(), "bump session epoch");
}

// Updates the recent list through its file first, then posts the rows of the list that came back,
// so the UI is given the same list the update produced.
void note_recent_project(const WorkerSinks& sinks, const std::filesystem::path& recent_file,
                         const std::filesystem::path& project) {
    const auto list = home::recent::note(recent_file, project);
    log_post_failure(sinks.ui->post_recent_projects(home::recent::rows(list)), "publish recent projects");
}

void notify_save_finished(const WorkerSinks& sinks, bool ok) {
    log_post_failure(sinks.ui->post_save_finished(ok), "notify save completion");
}

}  // namespace morvane::worker
