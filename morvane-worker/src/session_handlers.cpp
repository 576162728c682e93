/*
 * Carries out the worker's session requests: importing, opening, saving, relinking, removing
 * media, undo and redo, and autosave recovery. The handlers for edits follow one path: apply a
 * command to the engine, check both the error and the kind of outcome, register media with the
 * thumbnail sink, then publish a projection for the interface. Replacing the session also restarts
 * the autosave state and bumps the session epoch last. serve_session_handler picks the handler
 * from the message type, while end_session runs when a session is to end, and decides whether the
 * request carried inside it may go ahead. The engine and the autosave state in WorkerContext are
 * shared by them.
 */
#include "session_handlers.hpp"

#include "engine_access.hpp"
#include "morvane/home/autosave.hpp"
#include "morvane/support/log.hpp"
#include "morvane/support/post.hpp"
#include "morvane/support/utf8.hpp"
#include "morvane/support/webp.hpp"
#include "morvane/worker/autosave_sweep.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

namespace morvane::worker {
namespace {

namespace log = support::log;
namespace fs = std::filesystem;
using commands::EditCommand;
using commands::ProjectCommand;
using engine::ApplyOutcome;

// The conversion can lose bytes that are not valid UTF-8, so the result is for logs and messages
// only. Commands to the engine are built from the path itself.
std::string path_text(const fs::path& path) { return support::utf8_lossy(path.native()); }

// The error_code overload keeps a failed lookup from throwing. An unreadable parent folder
// therefore counts as absent, just like a missing file, and a directory counts as present.
bool present_on_disk(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    return !ec && fs::exists(status);
}

// The order of the tests decides. A still is an image whatever its other fields hold, and a source
// counts as audio only with zero width and a sound stream. Width 1920 with sound gives Video, and
// so does width 0 without sound.
ThumbKind thumb_kind(const models::MediaSource& media) {
    if (media.is_image) return ThumbKind::Image;
    if (media.width == 0 && media.has_audio) return ThumbKind::Audio;
    return ThumbKind::Video;
}

// Does nothing when the worker runs without a media sink. It doesn't check the disk, so callers
// handling media that may be missing do that first.
void register_media(const WorkerSinks& sinks, const models::MediaSource& media) {
    if (!sinks.media) return;
    sinks.media->request_thumbnail(media.path, media.id, thumb_kind(media));
    sinks.media->register_strips(media.id, media.path);
}

// The pool by ascending id: the same order on every run, whatever the map's.
std::vector<const models::MediaSource*> pool_in_order(const models::Project& project) {
    std::vector<const models::MediaSource*> pool;
    for (const models::MediaSource& media : project.media_iter()) pool.push_back(&media);
    // Sorting the pointers leaves the project as it is. They point into its pool, so the list must
    // be used up before an edit changes that pool.
    std::ranges::sort(pool, {}, [](const models::MediaSource* media) { return media->id.value(); });
    return pool;
}

// Used after a whole project has been replaced. Media whose file is gone stays in the pool but
// gets no thumbnail or strip request.
void register_present_media(const engine::Engine& engine, const WorkerSinks& sinks) {
    for (const models::MediaSource* media : pool_in_order(project_of(engine))) {
        if (present_on_disk(media->path)) register_media(sinks, *media);
    }
}

// Wraps the project command in the general edit command that the engine takes. A success only says
// that the command was applied, so callers still check which outcome they got.
std::expected<ApplyOutcome, engine::EngineError> apply_project(engine::Engine& engine, ProjectCommand command) {
    return engine.apply(EditCommand(std::move(command)));
}

// The file name a folder relink looks for. A name that could lead out of
// the chosen folder (".", "..", or one holding a separator, as a path
// written on another system may) is no name at all.
std::optional<fs::path> relink_name(const fs::path& stored) {
    // On a POSIX system a backslash is an ordinary character, so the stored path C:\clips\a.mp4 is
    // one single component and filename() returns all of it. The separator test below rejects it.
    // A stored path ending in a slash gives an empty name and is rejected too.
    const fs::path name = stored.filename();
    const std::string& text = name.native();
    if (text.empty() || text == "." || text == "..") return std::nullopt;
    if (text.find('/') != std::string::npos || text.find('\\') != std::string::npos) return std::nullopt;
    return name;
}

// Why an import failed, in words a user can act on: a file FFmpeg cannot
// open gets FFmpeg's reason ("Invalid data found when processing input").
std::string import_failure(const engine::EngineError& error) {
    // The added reason appears only for a probe error that has one. Every other error falls
    // through to the plain message, so the user never sees empty brackets.
    if (const auto* probed = error.get_if<probe::ProbeError>()) {
        if (std::string reason = probed->ffmpeg_reason(); !reason.empty()) {
            return fmt::format("{} ({})", error.message(), reason);
        }
    }
    return error.message();
}

// A failed import is both logged and shown to the user, and nothing is published because the
// handler returns first. On success the media is registered before the projection goes out.
void import_and_publish(WorkerContext& ctx, const msg::Import& m) {
    const std::string path = path_text(m.path);
    auto applied = apply_project(ctx.engine, ProjectCommand::Import{m.path.string()});
    if (!applied) {
        log::error(kLogTarget, fmt::format("import failed: {}", applied.error().message()), {log::field("path", path)});
        publish_session_error(ctx.sinks, fmt::format("Couldn't import {}: {}", path, import_failure(applied.error())));
        return;
    }
    // The engine reported success but with another kind of outcome. There is no media id to go on
    // with, so this is logged and the handler stops.
    const auto* imported = applied->get_if<ApplyOutcome::Imported>();
    if (imported == nullptr) {
        log::error(kLogTarget, fmt::format("unexpected import outcome: {}", engine::debug(*applied)),
                   {log::field("path", path)});
        return;
    }
    const models::Project& project = project_of(ctx.engine);
    log::info(kLogTarget, "imported media into pool",
              {log::field("media", imported->media.value()), log::field("path", path),
               log::field("pool", project.media_pool.size())});
    if (const models::MediaSource* media = project.media(imported->media)) register_media(ctx.sinks, *media);
    publish_projection(ctx.engine, ctx.sinks);
    // This is a notice about an import that worked, sent through the error channel after the
    // projection. The media stays in the pool.
    if (support::webp::animation(m.path)) {
        publish_session_error(ctx.sinks, fmt::format("Imported {} as its first picture: it is an animated WebP, and "
                                                     "its animation does not play (FFmpeg has no decoder for it)",
                                                     path));
    }
}

// The engine's session is replaced first, so that the autosave state starts afresh for the new
// one. The epoch is bumped after the projection, as in the open and restore handlers.
void new_project_and_publish(WorkerContext& ctx) {
    ctx.engine.new_session();
    ctx.autosave.begin_session();
    log::info(kLogTarget, "new session");
    publish_projection(ctx.engine, ctx.sinks);
    bump_session_epoch(ctx.sinks);
}

// Asks the interface about a slot, which is then never asked about again
// in this run, whatever the answer.
void ask_about(WorkerContext& ctx, home::autosave::RecoveryCandidate slot, std::string question) {
    // Recorded before the post because the post moves the slot away. It also means that a refused
    // post counts as asked for the rest of this run.
    ctx.autosave.asked.push_back(home::autosave::AskedSlot{slot.slot, slot.owner});
    if (auto posted = ctx.sinks.ui->post_kept_work(std::move(slot), std::move(question)); !posted) {
        // The work stays in its slot for the next start to offer.
        const bool closing = posted.error().reason == support::PostRefusal::Reason::Closing;
        // A refusal because the interface is closing is expected at exit and is logged quietly.
        // Other refusals are warnings.
        log::event(closing ? log::Level::Debug : log::Level::Warn, kLogTarget,
                   fmt::format("failed to ask about kept work: {}", posted.error().text));
    }
}

// A load that fails returns before begin_session, so the autosave state keeps following the
// session it had. Only a confirmed load goes on to the recent list, the projection and the epoch.
void open_project_and_publish(WorkerContext& ctx, const msg::OpenProject& m) {
    const std::string path = path_text(m.path);
    auto applied = apply_project(ctx.engine, ProjectCommand::Load{m.path.string()});
    if (!applied) {
        log::error(kLogTarget, fmt::format("open failed: {}", applied.error().message()), {log::field("path", path)});
        publish_session_error(ctx.sinks, fmt::format("Couldn't open {}: {}", path, applied.error().message()));
        return;
    }
    if (applied->get_if<ApplyOutcome::Loaded>() == nullptr) {
        log::error(kLogTarget, fmt::format("unexpected open outcome: {}", engine::debug(*applied)),
                   {log::field("path", path)});
        return;
    }
    ctx.autosave.begin_session();
    log::info(kLogTarget, "opened project",
              {log::field("path", path), log::field("pool", project_of(ctx.engine).media_pool.size())});
    register_present_media(ctx.engine, ctx.sinks);
    note_recent_project(ctx.sinks, ctx.paths.recent_file, m.path);
    publish_projection(ctx.engine, ctx.sinks);
    bump_session_epoch(ctx.sinks);
    // Unsaved work another session left for this project (this run's, swept
    // just before the open, or an ended run's) is asked about now that the
    // project shows, unless a question has been about it already; until
    // answered it stays.
    if (auto kept = home::autosave::others_work_for(
            ctx.paths.autosave_dir, m.path, home::autosave::owner_for(ctx.autosave.session), ctx.autosave.asked)) {
        log::info(kLogTarget, "unsaved work kept for the opened project",
                  {log::field("path", path), log::field("slot", path_text(kept->slot))});
        // The text is built in a statement of its own because the next call moves the candidate.
        // Within one call the order of evaluating arguments isn't fixed, and the text could be
        // made from a moved-from value.
        std::string question = home::autosave::kept_work_text(*kept);
        ask_about(ctx, std::move(*kept), std::move(question));
    }
}

// Each way out of this handler reports the end of the save exactly once, with true only after the
// engine confirmed it. A new early return must do the same, or whoever waits for the save gets no
// answer.
void save_project_and_publish(WorkerContext& ctx, const msg::SaveProject& m) {
    std::optional<fs::path> target = m.path;
    // A path in the request wins, as for saving under another name. Without one the project's
    // current path is used, and a project never saved has neither.
    if (!target) target = project_path_of(ctx.engine);
    if (!target) {
        log::error(kLogTarget, "save requested with no target path and no current project path");
        notify_save_finished(ctx.sinks, false);
        return;
    }
    const std::string path = path_text(*target);
    auto applied = apply_project(ctx.engine, ProjectCommand::Save{target->string()});
    if (!applied) {
        log::error(kLogTarget, fmt::format("save failed: {}", applied.error().message()), {log::field("path", path)});
        publish_session_error(ctx.sinks,
                              fmt::format("Couldn't save the project to {}: {}", path, applied.error().message()));
        notify_save_finished(ctx.sinks, false);
        return;
    }
    if (applied->get_if<ApplyOutcome::Saved>() == nullptr) {
        log::error(kLogTarget, fmt::format("unexpected save outcome: {}", engine::debug(*applied)),
                   {log::field("path", path)});
        notify_save_finished(ctx.sinks, false);
        return;
    }
    log::info(kLogTarget, "project saved", {log::field("path", path)});
    // The edits are in the file: a later failure to keep them is news.
    ctx.autosave.end_unkept();
    // The recent list gets the resolved target, since the request's own path may be empty.
    note_recent_project(ctx.sinks, ctx.paths.recent_file, *target);
    publish_projection(ctx.engine, ctx.sinks);
    notify_save_finished(ctx.sinks, true);
}

void relink_media_and_publish(WorkerContext& ctx, const msg::RelinkMedia& m) {
    // The id arrives as text and is parsed before the engine is touched. A bad id is logged only,
    // because it isn't something the user typed.
    const auto media = parse_typed_id<models::MediaId>(m.media_id);
    if (!media) {
        log::error(kLogTarget, "relink ignored: unparsable media id", {log::field("media", m.media_id)});
        return;
    }
    const std::string path = path_text(m.path);
    auto applied = apply_project(ctx.engine, ProjectCommand::Relink{*media, m.path.string()});
    if (!applied) {
        log::error(kLogTarget, fmt::format("relink failed: {}", applied.error().message()), {log::field("path", path)});
        publish_session_error(ctx.sinks, fmt::format("Couldn't relink to {}: {}", path, applied.error().message()));
        return;
    }
    const auto* relinked = applied->get_if<ApplyOutcome::Relinked>();
    if (relinked == nullptr) {
        log::error(kLogTarget, fmt::format("unexpected relink outcome: {}", engine::debug(*applied)),
                   {log::field("path", path)});
        return;
    }
    log::info(kLogTarget, "relinked media", {log::field("media", relinked->media.value()), log::field("path", path)});
    // The media keeps its pool entry but its path is now another file, so thumbnail and strips are
    // requested again from the entry as it stands after the relink.
    if (const models::MediaSource* source = project_of(ctx.engine).media(relinked->media)) {
        register_media(ctx.sinks, *source);
    }
    publish_projection(ctx.engine, ctx.sinks);
}

// Works in two passes. The first collects ids and new paths by value, and the second applies the
// relinks, so no pointer into the pool is held while commands change it. With /old/a.mp4 missing
// and the folder /new, the candidate is /new/a.mp4, looked for directly in that folder and not in
// its subfolders.
void relink_folder_and_publish(WorkerContext& ctx, const msg::RelinkFolder& m) {
    const std::string folder = path_text(m.folder);
    std::vector<std::pair<models::MediaId, fs::path>> candidates;
    for (const models::MediaSource* media : pool_in_order(project_of(ctx.engine))) {
        // Media that is still where the project says is left alone, even if the chosen folder has
        // a file of the same name.
        if (present_on_disk(media->path)) continue;
        const auto name = relink_name(media->path);
        if (!name) continue;
        fs::path candidate = m.folder / *name;
        // The match is by file name alone. Two missing entries that were both called a.mp4 in
        // different folders get the same candidate.
        if (present_on_disk(candidate)) candidates.emplace_back(media->id, std::move(candidate));
    }
    if (candidates.empty()) {
        publish_session_error(ctx.sinks, fmt::format("No missing media files were found in {}. Pick individual files "
                                                     "or choose a folder that contains them.",
                                                     folder));
        return;
    }

    // Counts only confirmed relinks. No group is opened around the loop, so one file that fails is
    // logged and skipped while the relinks before and after it stand.
    std::size_t count = 0;
    for (const auto& [media, candidate] : candidates) {
        const std::string path = path_text(candidate);
        auto applied = apply_project(ctx.engine, ProjectCommand::Relink{media, candidate.string()});
        if (!applied) {
            log::error(kLogTarget, fmt::format("folder relink failed: {}", applied.error().message()),
                       {log::field("path", path)});
            continue;
        }
        if (applied->get_if<ApplyOutcome::Relinked>() == nullptr) {
            log::error(kLogTarget, fmt::format("unexpected relink outcome: {}", engine::debug(*applied)),
                       {log::field("path", path)});
            continue;
        }
        ++count;
        if (const models::MediaSource* source = project_of(ctx.engine).media(media)) {
            register_media(ctx.sinks, *source);
        }
    }
    if (count == 0) return;
    log::info(kLogTarget, "relinked media from folder", {log::field("count", count), log::field("folder", folder)});
    publish_projection(ctx.engine, ctx.sinks);
}

// The checks come before the engine is touched: a slot that can't be restored ends here with a
// message, and the current session goes on unchanged.
void restore_autosave_and_publish(WorkerContext& ctx, const msg::RestoreAutosave& m) {
    const std::string slot = path_text(m.slot);
    // The answer may come long after the question: the slot may have been
    // discarded since, or taken by another window or session.
    if (auto present = home::autosave::restorable(m.slot, m.owner); !present) {
        log::info(kLogTarget, fmt::format("restore not carried out: {}", present.error().text()),
                  {log::field("autosave", slot)});
        publish_session_error(ctx.sinks, fmt::format("The unsaved work for \u201C{}\u201D wasn't restored: {}.",
                                                     home::autosave::recovery_name(m.source), present.error().text()));
        return;
    }
    // The project path comes from the slot's metadata file, which anything
    // able to write the autosave directory could have edited: saving must
    // never go to a relative place or overwrite a file that is not a
    // project.
    std::optional<fs::path> source = m.source;
    // Both conditions must hold, and the extension is compared exactly. /work/film.morvane is
    // kept, while film.morvane (relative), /work/film.txt and /work/film.MORVANE are dropped.
    if (source && !(source->is_absolute() && source->extension() == ".morvane")) {
        log::warn(kLogTarget, "restore: recorded project path ignored",
                  {log::field("autosave", slot), log::field("source", path_text(*source))});
        // The restore still goes ahead, only without a recorded project path. The user's work is
        // not refused because of a bad path.
        source.reset();
    }
    if (auto restored = ctx.engine.restore_session(m.slot, std::move(source)); !restored) {
        log::error(kLogTarget, fmt::format("restore failed: {}", restored.error().message()),
                   {log::field("autosave", slot)});
        publish_session_error(
            ctx.sinks, fmt::format("Couldn't restore the recovered project {}: {}", slot, restored.error().message()));
        return;
    }
    log::info(kLogTarget, "restored autosave",
              {log::field("autosave", slot), log::field("pool", project_of(ctx.engine).media_pool.size())});
    register_present_media(ctx.engine, ctx.sinks);
    // The autosave state is restarted before adopt_restored ties the slot to it. The path and
    // revision passed there are read from the engine after the restore, so they describe the
    // restored project and not the one it replaced.
    ctx.autosave.begin_session();
    adopt_restored(m.slot, project_path_of(ctx.engine), revision_of(ctx.engine), ctx.autosave);
    publish_projection(ctx.engine, ctx.sinks);
    bump_session_epoch(ctx.sinks);
}

// The start's question: leftovers of ended runs are cleared first, then
// the newest slot an ended run left is offered.
void offer_recovery(WorkerContext& ctx) {
    home::autosave::remove_leftovers(ctx.paths.autosave_dir);
    // Slots already asked about in this run are passed along so that the search can leave them
    // out.
    auto candidate = home::autosave::find_recovery_candidate(ctx.paths.autosave_dir, ctx.autosave.asked);
    if (!candidate) {
        log::info(kLogTarget, "recovery offer: nothing left by an earlier run");
        return;
    }
    log::info(kLogTarget, "recovery offer",
              {log::field("slot", path_text(candidate->slot)), log::field("closed", candidate->closed)});
    // Made before the candidate is moved into the call below.
    std::string question = home::autosave::recovery_text(*candidate);
    ask_about(ctx, std::move(*candidate), std::move(question));
}

// Works on the slot alone and touches neither the engine nor the projection. A discard that was
// tried and failed is a warning. One that was turned down is only noted, since the slot may have
// changed since the question.
void discard_answered(const msg::DiscardAutosave& m) {
    const std::string slot = path_text(m.asked.slot);
    if (auto discarded = home::autosave::discard_answered(m.asked); !discarded) {
        if (discarded.error().kind == home::autosave::NotCarriedOut::Kind::Failed) {
            log::warn(kLogTarget, fmt::format("discard failed: {}", discarded.error().text()),
                      {log::field("autosave", slot)});
        } else {
            log::info(kLogTarget, fmt::format("discard not carried out: {}", discarded.error().text()),
                      {log::field("autosave", slot)});
        }
        return;
    }
    log::info(kLogTarget, "discarded autosave", {log::field("autosave", slot)});
}

// Only the thumbnail is dropped. The strips registered for the media are not withdrawn here, which
// is why step_history asks for a thumbnail alone when the media comes back.
void forget_media(const WorkerSinks& sinks, models::MediaId media) {
    if (sinks.media) sinks.media->forget_thumbnail(media);
}

}  // namespace

// Compares the pool before and after the step to find media the step brought back. With ids 1 and
// 2 before and 1, 2 and 3 after undoing a removal, only 3 gets a thumbnail request. The projection
// is published even when there was no step to take.
void step_history(WorkerContext& ctx, HistoryStep step) {
    engine::Engine& engine = ctx.engine;
    std::vector<models::MediaId> before;
    // Ids are copied, not pointers, because the step may change the pool they would point into.
    for (const models::MediaSource& media : project_of(engine).media_iter()) before.push_back(media.id);
    const bool redo = step == HistoryStep::Redo;
    const bool stepped = redo ? engine.redo() : engine.undo();
    log::info(kLogTarget, "history step", {log::field("redo", redo), log::field("stepped", stepped)});
    if (stepped && ctx.sinks.media) {
        for (const models::MediaSource* media : pool_in_order(project_of(engine))) {
            // Media that was in the pool all along is skipped, and so is returning media whose
            // file is gone.
            if (std::ranges::find(before, media->id) == before.end() && present_on_disk(media->path)) {
                ctx.sinks.media->request_thumbnail(media->path, media->id, thumb_kind(*media));
            }
        }
    }
    publish_projection(engine, ctx.sinks);
}

namespace {

// Has two modes. Without remove_clips the engine alone decides whether the media can go, and its
// refusal is shown to the user. With it, the clips that use the media go first, then the media,
// then the tracks left empty, all in one group.
void remove_media_and_publish(WorkerContext& ctx, const msg::RemoveMedia& m) {
    const auto media = parse_typed_id<models::MediaId>(m.media_id);
    if (!media) {
        log::error(kLogTarget, "delete-media ignored: unparsable media id", {log::field("media", m.media_id)});
        return;
    }
    engine::Engine& engine = ctx.engine;
    // Checked ahead of both modes, so an id that is no longer in the pool never opens a group.
    if (project_of(engine).media(*media) == nullptr) {
        log::error(kLogTarget, "delete-media ignored: not in the pool", {log::field("media_id", media->value())});
        return;
    }

    if (!m.remove_clips) {
        auto applied = apply_project(engine, ProjectCommand::RemoveMedia{*media});
        if (!applied) {
            log::error(kLogTarget, fmt::format("remove media failed: {}", applied.error().message()),
                       {log::field("media_id", media->value())});
            publish_session_error(ctx.sinks, fmt::format("Couldn't remove the media: {}", applied.error().message()));
            return;
        }
        if (applied->get_if<ApplyOutcome::RemovedMedia>() == nullptr) {
            log::error(kLogTarget, fmt::format("unexpected remove-media outcome: {}", engine::debug(*applied)),
                       {log::field("media_id", media->value())});
            return;
        }
        log::info(kLogTarget, "removed media from pool", {log::field("media", media->value())});
        forget_media(ctx.sinks, *media);
        publish_projection(engine, ctx.sinks);
        return;
    }

    // Clip and track ids are gathered before anything is removed, because removing a clip changes
    // the lists being walked here. The track id is kept because it can't be looked up through the
    // clip once the clip is gone.
    std::vector<std::pair<models::ClipId, models::TrackId>> users;
    for (const models::Track* track : project_of(engine).timeline.tracks_ordered()) {
        for (const models::Clip* clip : track->clips_ordered()) {
            const auto* content = clip->content.as_media();
            if (content != nullptr && content->media == *media) users.emplace_back(clip->id, track->id);
        }
    }

    // From here each way out must either roll back or commit. A failure halfway rolls the group
    // back, so the timeline doesn't lose clips while the media stays.
    engine.begin_group();
    for (const auto& [clip, track] : users) {
        if (auto removed = apply_edit(engine, EditCommand::RemoveClip{clip}); !removed) {
            log::error(kLogTarget, fmt::format("remove referencing clip failed: {}", removed.error()),
                       {log::field("clip_id", clip.value())});
            engine.rollback_group();
            publish_projection(engine, ctx.sinks);
            return;
        }
    }
    // Comes after the clips, when none of the ones found still refers to the media.
    if (auto removed = apply_project(engine, ProjectCommand::RemoveMedia{*media}); !removed) {
        log::error(kLogTarget, fmt::format("remove media failed after clearing clips: {}", removed.error().message()),
                   {log::field("media_id", media->value())});
        engine.rollback_group();
        publish_projection(engine, ctx.sinks);
        return;
    }
    // Several clips may share a track, so the ids are reduced to one each. std::unique drops only
    // neighbouring repeats, hence the sort: 5, 2, 5 becomes 2, 5, 5 and then 2, 5. The tracks are
    // tried before the commit so that their removal belongs to the same group.
    std::vector<models::TrackId> tracks;
    for (const auto& entry : users) tracks.push_back(entry.second);
    std::ranges::sort(tracks, {}, &models::TrackId::value);
    tracks.erase(std::unique(tracks.begin(), tracks.end()), tracks.end());
    for (const models::TrackId track : tracks) remove_track_if_empty(engine, track);
    engine.commit_group();

    log::info(kLogTarget, "removed media and its referencing clips",
              {log::field("media_id", media->value()), log::field("clips", users.size())});
    // Done only after the commit. A rolled-back removal keeps its thumbnail.
    forget_media(ctx.sinks, *media);
    publish_projection(engine, ctx.sinks);
}

// The open project's name as the title bar shows it: the file's name, else
// the name stored in the project.
std::string shown_project_name(const engine::Engine& engine) {
    // For /work/film.morvane this gives "film". Without a path, or with one that yields no usable
    // stem, the stored name is used, and an empty stored name becomes the fixed text below.
    if (const auto& path = project_path_of(engine)) {
        if (auto stem = home::paths::file_stem_text(*path); stem && !stem->empty()) return *stem;
    }
    const std::string& name = project_of(engine).name;
    return name.empty() ? std::string("Untitled project") : name;
}

void unkept_notice_dismissed(WorkerContext& ctx, const msg::UnkeptNoticeDismissed& m) {
    auto& unkept = ctx.autosave.unkept;
    // The answer may be about an older message. If notice 3 is dismissed while notice 4 stands,
    // nothing happens, so the user can't agree to losing edits they weren't told about.
    if (!unkept || unkept->id != m.notice) return;
    // The notice is marked, not removed: end_session reads the mark at the next attempt to end the
    // session.
    unkept->dismissed = true;
    log::info(kLogTarget, "the user dismissed the message that unsaved edits couldn't be kept",
              {log::field("notice", m.notice)});
}

}  // namespace

void tell_unkept_ended(WorkerContext& ctx) {
    // The id is taken out before posting, so a given ending is posted at most once. A refused post
    // isn't tried again.
    const auto notice = std::exchange(ctx.autosave.unkept_ended, std::nullopt);
    if (!notice) return;
    if (auto posted = ctx.sinks.ui->post_unkept_work_ended(*notice); !posted) {
        log::debug(kLogTarget, fmt::format("the message that ended was not withdrawn: {}", posted.error().text),
                   {log::field("notice", *notice)});
    }
}

// True means that the message was one of these kinds, not that it succeeded, because the handlers
// report their own failures. False leaves the message untouched for the next group of handlers.
bool serve_media_session(WorkerContext& ctx, WorkerMsg& message) {
    return std::visit(
        [&]<class M>(M& m) {
            (void)m;  // not every request carries something to read
            if constexpr (std::is_same_v<M, msg::Import>) {
                import_and_publish(ctx, m);
            } else if constexpr (std::is_same_v<M, msg::NewProject>) {
                new_project_and_publish(ctx);
            } else if constexpr (std::is_same_v<M, msg::OpenProject>) {
                open_project_and_publish(ctx, m);
            } else if constexpr (std::is_same_v<M, msg::SaveProject>) {
                save_project_and_publish(ctx, m);
            } else if constexpr (std::is_same_v<M, msg::RelinkMedia>) {
                relink_media_and_publish(ctx, m);
            } else if constexpr (std::is_same_v<M, msg::RelinkFolder>) {
                relink_folder_and_publish(ctx, m);
            } else if constexpr (std::is_same_v<M, msg::RestoreAutosave>) {
                restore_autosave_and_publish(ctx, m);
            } else if constexpr (std::is_same_v<M, msg::RemoveMedia>) {
                remove_media_and_publish(ctx, m);
            } else if constexpr (std::is_same_v<M, msg::OfferRecovery>) {
                offer_recovery(ctx);
            } else if constexpr (std::is_same_v<M, msg::DiscardAutosave>) {
                discard_answered(m);
            } else if constexpr (std::is_same_v<M, msg::UnkeptNoticeDismissed>) {
                unkept_notice_dismissed(ctx, m);
            } else {
                return false;
            }
            return true;
        },
        message.value);
}

// Tries to keep unsaved edits first, then serves the request that ends the session. Returns a
// message the caller still has to serve, such as a new project or an open, or nothing when the
// ending was completed here or held back.
std::optional<WorkerMsg> end_session(WorkerContext& ctx, msg::EndSession& message) {
    AutosaveState& state = ctx.autosave;
    const bool terminating = std::holds_alternative<msg::Terminate>(message.next);
    if (auto kept = autosave_sweep(ctx.engine, ctx.paths.autosave_dir, state, SweepKind::Closing); !kept) {
        const std::string name = shown_project_name(ctx.engine);
        const std::uint64_t revision = revision_of(ctx.engine);
        // An earlier message counts only for the same session at the same revision. If it was
        // shown at revision 7 and the user then edited up to 8, dismissing it doesn't cover the
        // new edits, and a new notice with a new id is made.
        const bool told = state.unkept && state.unkept->session == state.session && state.unkept->revision == revision;
        if (terminating) {
            // The program ends however this goes.
            log::error(kLogTarget,
                       fmt::format("the program ends without the unsaved edits to \u201C{}\u201D: they couldn't be "
                                   "kept for recovery ({})",
                                   name, kept.error().text()));
            // Read further down, where it turns the result handed to end_served into false.
            state.left_unkept = true;
        } else if (told && state.unkept->dismissed) {
            // There is no return in this branch: the user has seen the message for exactly these
            // edits and dismissed it, so the ending goes on below.
            log::warn(kLogTarget, "the session ends without its unsaved edits, as the user was told",
                      {log::field("project", name)});
        } else {
            // Endings that come while the message is unanswered (a second
            // click, New then Open) are held as the first was.
            if (!told) state.unkept = UnkeptNotice{++state.notices, state.session, revision};
            log::warn(
                kLogTarget,
                fmt::format("the session stays open: its unsaved edits couldn't be kept: {}", kept.error().text()),
                {log::field("notice", state.unkept->id)});
            // Posted at each held attempt. While the same edits are still unanswered the id stays
            // the same, so a dismissal of either showing matches the notice.
            if (auto posted = ctx.sinks.ui->post_unkept_work(
                    state.unkept->id,
                    fmt::format("Unsaved edits to \u201C{}\u201D couldn't be kept for recovery ({}). The project stays "
                                "open: save it, or close it again to leave without them.",
                                name, kept.error().text()));
                !posted) {
                support::log_refused_post(kLogTarget, "tell that unsaved edits couldn't be kept", posted.error());
            }
            // The request to end is dropped, not queued. The user has to ask for it again after
            // saving or dismissing the message.
            return std::nullopt;
        }
    }
    // A keep that succeeded ended the message, which goes before whatever
    // shows next.
    tell_unkept_ended(ctx);
    return std::visit(
        [&]<class M>(M& next) -> std::optional<WorkerMsg> {
            if constexpr (std::is_same_v<M, msg::CloseEditor>) {
                state.ended = true;
                // end_unkept comes before the post in both endings, so that a message still
                // standing for this session is withdrawn along with it.
                state.end_unkept();
                tell_unkept_ended(ctx);
                log::info(kLogTarget, "editor closed");
                if (auto posted = ctx.sinks.ui->post_session_closed(); !posted) {
                    log::debug(kLogTarget, fmt::format("the closed editor was not shown: {}", posted.error().text));
                }
                return std::nullopt;
            } else if constexpr (std::is_same_v<M, msg::Terminate>) {
                // The window is gone already.
                state.ended = true;
                state.end_unkept();
                tell_unkept_ended(ctx);
                log::info(kLogTarget, "session ended: the program ends");
                // The callback is optional. It gets true when no edits were left behind and false
                // when the sweep above failed while the program was ending.
                if (ctx.end_served) ctx.end_served(!state.left_unkept);
                return std::nullopt;
            } else {
                // The session isn't marked as ended here, because the returned request will
                // replace it. The request is moved out, so the EndSession message must not be used
                // again.
                return WorkerMsg(std::move(next));
            }
        },
        message.next);
}

// The groups are tried in turn and the first to take the message stops the search. False means
// that none of the three knows this kind.
bool serve_session_handler(WorkerContext& ctx, WorkerMsg& message) {
    return serve_media_session(ctx, message) || serve_clip_property(ctx, message) || serve_keyframe(ctx, message);
}

}  // namespace morvane::worker
