// The media pool and session handlers on a real engine with generated
// media: import, new, open, save, relink, restore and media removal.

#include "media_fake.hpp"
#include "morvane/home/autosave.hpp"
#include "morvane/worker/autosave_sweep.hpp"

#include <fmt/format.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace morvane::worker::testing {
namespace {

namespace fs = std::filesystem;
using support::test::count_lines_with;
using support::test::LogCapture;

using SessionTest = MediaWorkerTest;

// Runs one table of files through the same import. The recorders keep their entries from case to
// case, so projections, thumbnails and errors are compared with counts read before the import,
// while the pool and the undo depth are checked as absolute numbers.
TEST_F(SessionTest, ImportTellsEachKindApartAndRefusesWhatIsNoMedia) {
    const struct {
        std::string file;
        std::optional<ThumbKind> kind;  // none: the import fails
        bool has_audio = false;
    } cases[] = {
        {"av.mp4", ThumbKind::Video, true},
        {"tone.wav", ThumbKind::Audio, true},
        {"still.png", ThumbKind::Image, false},
        {"missing.mp4", std::nullopt},
        {"text.mp4", std::nullopt},
        {"truncated_index.mp4", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh project for each case empties the pool and the undo history. Without it the
        // second good file would find one item already there, and the checks for one pool item and
        // one undo step would fail.
        engine().reset_project(models::Project("import", models::Rational{24, 1}));
        const auto projections = sink_->projections().size();
        const auto thumbs = media_->thumbs().size();
        const auto errors = sink_->errors().size();
        const fs::path path = worker_media(c.file);

        LogCapture log;
        serve_all({msg::Import{path}});
        const std::string text = log.text();

        if (!c.kind) {
            EXPECT_EQ(count_lines_with(text, "import failed: "), 1) << text;
            // The window says so too, naming the file and why.
            ASSERT_EQ(sink_->errors().size(), errors + 1);
            const std::string shown = sink_->errors().back();
            const std::string prefix = "Couldn't import " + path.string() + ": ";
            EXPECT_EQ(shown.substr(0, prefix.size()), prefix) << shown;
            // The prefix comparison alone would also pass for a message that stops after the
            // colon; being longer than the prefix proves that a reason follows.
            EXPECT_GT(shown.size(), prefix.size()) << shown;
            if (c.file == "text.mp4") {
                EXPECT_EQ(shown, prefix + "failed to open media (Invalid data found when processing input)");
            }
            if (c.file == "truncated_index.mp4") {
                // FFmpeg's reason depends on where the cut falls in the index.
                EXPECT_TRUE(shown.starts_with(prefix + "failed to open media (")) << shown;
                EXPECT_TRUE(shown.ends_with(")")) << shown;
            }
            // A refused file must leave no trace: no pool entry, no new projection, no thumbnail
            // request and nothing to undo. The error message is its one visible effect.
            EXPECT_TRUE(project().media_pool.empty());
            EXPECT_EQ(sink_->projections().size(), projections);
            EXPECT_EQ(media_->thumbs().size(), thumbs);
            EXPECT_FALSE(can_undo(engine()));
            continue;
        }
        // This has to be an ASSERT: the next line dereferences the first pool item, which is not
        // there when the pool is empty.
        ASSERT_EQ(project().media_pool.size(), 1u);
        const models::MediaSource& source = *project().media_iter().begin();
        EXPECT_EQ(source.has_audio, c.has_audio);
        EXPECT_EQ(source.is_image, c.kind == ThumbKind::Image);
        EXPECT_EQ(media_->thumbs().back(), (RecordingMedia::Thumb{source.path, source.id, *c.kind}));
        // The strip is requested whatever the kind, for the sound file and the still picture as
        // well as for the video. Note that Strip starts with the id and Thumb with the path.
        EXPECT_EQ(media_->strips().back(), (RecordingMedia::Strip{source.id, source.path}));
        ASSERT_EQ(sink_->projections().size(), projections + 1);
        EXPECT_TRUE(sink_->projections().back().project.media_pool.contains(source.id));
        EXPECT_EQ(count_lines_with(text, "imported media into pool"), 1);

        // One undo step by itself.
        EXPECT_EQ(undo_depth(engine()), 1u);
        // With an undo depth of 1, this single undo must take the import back completely and leave
        // the pool empty.
        serve_all({msg::Undo{}});
        EXPECT_TRUE(project().media_pool.empty());
    }
}

// FFmpeg cannot decode WebP's animation: the file comes in as its first
// picture, and the window says why it does not move.
TEST_F(SessionTest, AnAnimatedWebpIsImportedAsItsFirstPictureAndTheWindowSaysWhy) {
    const fs::path path = worker_media("anim.webp");
    serve_all({msg::Import{path}});
    ASSERT_EQ(project().media_pool.size(), 1u);
    const models::MediaSource& source = *project().media_iter().begin();
    EXPECT_TRUE(source.is_image);
    EXPECT_EQ(source.width, 64u);
    EXPECT_EQ(source.height, 48u);
    EXPECT_EQ(media_->thumbs().back(), (RecordingMedia::Thumb{source.path, source.id, ThumbKind::Image}));
    ASSERT_FALSE(sink_->errors().empty());
    // The import succeeded, yet its explanation arrives through the same channel as session
    // errors. An entry in errors() therefore does not by itself mean that the request was refused.
    EXPECT_EQ(sink_->errors().back(), "Imported " + path.string() +
                                          " as its first picture: it is an animated WebP, and its animation does "
                                          "not play (FFmpeg has no decoder for it)");
}

// The recorded list of save results grows by one entry per request: false for the save with no
// path, true for the save to a target, true for the repeat, false for the missing directory.
// Comparing the whole list catches a missing notification as well as a doubled one.
TEST_F(SessionTest, EverySaveEndsWithExactlyOneNotification) {
    // Never saved and no target.
    LogCapture log;
    serve_all({msg::SaveProject{}});
    EXPECT_EQ(count_lines_with(log.text(), "save requested with no target path and no current project path"), 1);
    EXPECT_EQ(sink_->saves(), std::vector<bool>{false});

    // A target, then the same file again without one.
    const fs::path target = files_->path() / "cut.morvane";
    // An edit comes before the save, so that the clean flag checked further down results from
    // saving and not from a project nobody touched.
    add_track(models::TrackKind::Video);
    serve_all({msg::SaveProject{target}});
    ASSERT_TRUE(fs::exists(target));
    // Deleting the file shows that the save without a target really writes to the remembered path
    // again; otherwise the copy from the first save would satisfy the check.
    fs::remove(target);
    serve_all({msg::SaveProject{}});
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(sink_->saves(), (std::vector<bool>{false, true, true}));
    // Two successful saves give two posts of the recent list. The save that failed before them
    // posted none.
    ASSERT_EQ(sink_->recent().size(), 2u);
    EXPECT_EQ(sink_->recent().back().front().path, target.string());
    EXPECT_FALSE(sink_->projections().back().flags.dirty);

    // A directory that does not exist: the user is told, once.
    const fs::path nowhere = files_->path() / "no" / "such" / "dir" / "x.morvane";
    serve_all({msg::SaveProject{nowhere}});
    EXPECT_EQ(sink_->saves(), (std::vector<bool>{false, true, true, false}));
    // Exactly one error in the whole test also shows that the earlier save with no path at all was
    // only logged and not shown to the user.
    ASSERT_EQ(sink_->errors().size(), 1u);
    EXPECT_TRUE(sink_->errors().front().starts_with("Couldn't save the project to " + nowhere.string() + ": "))
        << sink_->errors().front();
    // A failed save must not move the project: its path stays the last target that worked, so a
    // later save without a target would still go there.
    EXPECT_EQ(project_path_of(engine()), target);
}

TEST_F(SessionTest, OpenKeepsMissingMediaAndRegistersOnlyThePresentOnes) {
    const fs::path dir = files_->path() / "media";
    const auto kept = import(copy_media("av.mp4", dir));
    const auto lost = import(copy_media("tone.wav", dir));
    const fs::path project_file = files_->path() / "p.morvane";
    serve_all({msg::SaveProject{project_file}});
    // The file goes after the project was saved, so the saved project still names it. Opening has
    // to cope with an entry whose file is gone.
    fs::remove(dir / "tone.wav");

    // Starting a new project clears both the pool and the project path, so what is found after the
    // open can only have come from the project file.
    serve_all({msg::NewProject{}});
    EXPECT_TRUE(project().media_pool.empty());
    EXPECT_FALSE(project_path_of(engine()).has_value());
    // Both counts are read after the new project was served, so the one epoch bump and the one
    // thumbnail expected below belong to the open alone.
    const auto epochs = sink_->epoch_bumps();
    const auto thumbs = media_->thumbs().size();

    serve_all({msg::OpenProject{project_file}});
    EXPECT_TRUE(project().media(kept) != nullptr);
    EXPECT_TRUE(project().media(lost) != nullptr);
    EXPECT_EQ(sink_->projections().back().missing_media, ui::projection::MissingMedia{lost});
    const auto registered = media_->thumbs();
    // Two items come back but only one thumbnail is requested: the missing item stays in the pool
    // and is reported in missing_media, without being registered.
    ASSERT_EQ(registered.size(), thumbs + 1);
    EXPECT_EQ(registered.back().media, kept);
    EXPECT_EQ(media_->strips().back().media, kept);
    EXPECT_EQ(sink_->epoch_bumps(), epochs + 1);
    EXPECT_EQ(sink_->recent().back().front().path, project_file.string());
    EXPECT_EQ(project_path_of(engine()), project_file);
    EXPECT_FALSE(can_undo(engine()));

    // A file that is not there: said to the user, nothing else changes.
    const fs::path gone = files_->path() / "gone.morvane";
    serve_all({msg::OpenProject{gone}});
    // This is the first error of the test, so opening the project with a missing item before it
    // was not treated as a failure.
    ASSERT_EQ(sink_->errors().size(), 1u);
    EXPECT_TRUE(sink_->errors().front().starts_with("Couldn't open " + gone.string() + ": "));
    EXPECT_EQ(project_path_of(engine()), project_file);
    EXPECT_EQ(sink_->epoch_bumps(), epochs + 1);
}

// A pool entry that points at a file which is not there.
models::MediaId add_missing(const models::Project& project, const fs::path& path) {
    models::MediaSource gone;
    gone.id = models::MediaId::next();
    gone.path = path;
    gone.frame_rate = {24, 1};
    gone.duration = {24, {24, 1}};
    return const_cast<models::Project&>(project).add_media(gone);
}

// Three items cover the three outcomes: one moved directly into the chosen folder is relinked, one
// moved into a subfolder stays missing, and one whose file never moved is left alone.
TEST_F(SessionTest, FolderRelinkFindsMovedFilesDirectlyInsideTheFolderOnly) {
    const fs::path old_dir = files_->path() / "old";
    const auto moved = import(copy_media("av.mp4", old_dir));
    const auto nested = import(copy_media("tone.wav", old_dir));
    const auto in_place = import(copy_media("still.png", files_->path() / "stays"));
    const fs::path folder = files_->path() / "new";
    fs::create_directories(folder / "sub");
    fs::rename(old_dir / "av.mp4", folder / "av.mp4");
    fs::rename(old_dir / "tone.wav", folder / "sub" / "tone.wav");
    const auto depth = undo_depth(engine());
    const auto projections = sink_->projections().size();

    serve_all({msg::RelinkFolder{folder}});
    EXPECT_EQ(project().media(moved)->path, fs::canonical(folder / "av.mp4"));
    // The parent folders are compared because the old tone.wav no longer exists, and fs::canonical
    // fails on a path that is not there. The old folder itself still exists, though empty.
    EXPECT_EQ(project().media(nested)->path.parent_path(), fs::canonical(old_dir));
    EXPECT_EQ(project().media(in_place)->path.parent_path(), fs::canonical(files_->path() / "stays"));
    EXPECT_EQ(media_->strips().back(), (RecordingMedia::Strip{moved, fs::canonical(folder / "av.mp4")}));
    // The whole folder relink posts one projection, which already lists the item that is still
    // missing.
    EXPECT_EQ(sink_->projections().size(), projections + 1);
    EXPECT_EQ(sink_->projections().back().missing_media, ui::projection::MissingMedia{nested});
    // A relink adds no undo step, so undo cannot bring back the path to the lost file.
    EXPECT_EQ(undo_depth(engine()), depth);
    EXPECT_TRUE(sink_->errors().empty());
}

TEST_F(SessionTest, FolderRelinkNeverLooksOutsideTheFolder) {
    // Stored names that would name the folder itself or its parent, or
    // carry a separator of another system.
    const fs::path folder = files_->path() / "pick";
    fs::create_directories(folder);
    // Where the backslash is an ordinary character, as on Linux, this creates a file inside the
    // folder whose whole name is "..\clip.mp4". The third stored path below ends in that very
    // name, so a plain lookup by name would find it.
    std::ofstream(folder / "..\\clip.mp4") << "x";
    // The last components are "..", "." and "..\clip.mp4". Appended to the chosen folder, the
    // first two name its parent and the folder itself, which both exist, so a mere existence check
    // would accept them.
    for (const fs::path& stored :
         {files_->path() / "gone" / "..", files_->path() / "gone" / ".", fs::path("C:") / "gone" / "..\\clip.mp4"}) {
        add_missing(project(), stored);
    }
    const auto thumbs = media_->thumbs().size();
    LogCapture log;
    serve_all({msg::RelinkFolder{folder}});
    const std::string text = log.text();
    // The odd names must be passed over before a relink is tried. Trying one and failing would
    // also leave the media unchanged, but it would show in the log.
    EXPECT_EQ(count_lines_with(text, "folder relink failed"), 0) << text;
    EXPECT_EQ(media_->thumbs().size(), thumbs);
    ASSERT_EQ(sink_->errors().size(), 1u);
    EXPECT_EQ(sink_->errors().front(), "No missing media files were found in " + folder.string() +
                                           ". Pick individual files or choose a folder that contains them.");
}

TEST_F(SessionTest, SingleRelinkRegistersTheNewFileOrTellsTheUser) {
    const auto media = add_missing(project(), files_->path() / "lost" / "clip.mp4");
    const fs::path found = copy_media("av.mp4", files_->path() / "found");

    // A leading plus sign is accepted in the id, so "+7" names the same item as "7". The "-1" sent
    // at the end is refused as unparsable.
    serve_all({msg::RelinkMedia{"+" + std::to_string(media.value()), found}});
    EXPECT_EQ(project().media(media)->path, fs::canonical(found));
    // The entry was added without setting has_audio, so a true value here shows that the relink
    // read the properties of the new file and did not just swap the path.
    EXPECT_TRUE(project().media(media)->has_audio);
    EXPECT_EQ(media_->thumbs().back(), (RecordingMedia::Thumb{fs::canonical(found), media, ThumbKind::Video}));
    EXPECT_TRUE(sink_->projections().back().missing_media.empty());

    // Read after the successful relink. Neither the file that is no media nor the unparsable id
    // may post a projection after this point.
    const auto projections = sink_->projections().size();
    serve_all({msg::RelinkMedia{std::to_string(media.value()), worker_media("text.mp4")}});
    ASSERT_EQ(sink_->errors().size(), 1u);
    EXPECT_TRUE(sink_->errors().front().starts_with("Couldn't relink to " + worker_media("text.mp4").string() + ": "));
    EXPECT_EQ(project().media(media)->path, fs::canonical(found));

    LogCapture log;
    serve_all({msg::RelinkMedia{"-1", found}});
    EXPECT_EQ(count_lines_with(log.text(), "relink ignored: unparsable media id"), 1);
    EXPECT_EQ(sink_->projections().size(), projections);
}

TEST_F(SessionTest, RestoreAdoptsTheSlotAndTrustsOnlyAnAbsoluteProjectPath) {
    const fs::path dir = files_->path() / "autosave";
    fs::create_directories(dir);
    const auto track = add_track(models::TrackKind::Sticker);
    add_generated(track, solid(1, 2, 3), 0, 12);
    const fs::path home = files_->path() / "home.morvane";
    const fs::path slot = home::autosave::slot_for(dir, home);
    // The copy is written to the slot itself; home.morvane is never created in this test. The
    // first case below therefore also shows that the project path is adopted without its file
    // having to exist.
    ASSERT_TRUE(project().save_to_file(slot).has_value());
    const std::string saved = project_text(project());

    // Being absolute is not enough for a source path: notes.txt and x.morvane.bak lie under the
    // temporary folder and are still dropped, as is the relative name. Of these cases, only
    // home.morvane becomes the project path. The work itself is restored in every case.
    const struct {
        std::optional<fs::path> source;
        std::optional<fs::path> expected;
    } cases[] = {
        {home, home},
        {std::nullopt, std::nullopt},
        {fs::path("relative.morvane"), std::nullopt},
        {files_->path() / "notes.txt", std::nullopt},
        {files_->path() / ".." / "x.morvane.bak", std::nullopt},
    };
    // As an ended run described it when the question was asked.
    const home::autosave::SlotOwner earlier{"00000000000000bb", 1};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source ? c.source->string() : "none");
        serve_all({msg::NewProject{}});
        // The description has to be written anew for each case, because the restore before it made
        // the current session the owner of the slot, and the request names the earlier owner.
        ASSERT_TRUE(home::autosave::write_meta(slot, c.source, earlier));
        const auto epochs = sink_->epoch_bumps();
        serve_all({msg::RestoreAutosave{slot, c.source, earlier}});
        EXPECT_EQ(project_text(project()), saved);
        EXPECT_EQ(project_path_of(engine()), c.expected);
        // The restored work counts as modified even when a project path was adopted, since it has
        // not been saved to that path.
        EXPECT_TRUE(engine().is_modified());
        EXPECT_EQ(sink_->epoch_bumps(), epochs + 1);
        ASSERT_TRUE(ctx_->autosave.written.has_value());
        // The restore records the slot, the revision just loaded and the session as if this
        // session had written the slot itself. The sweep check after the loop depends on this
        // record.
        EXPECT_EQ(*ctx_->autosave.written, (AutosaveSlot{slot, revision_of(engine()), ctx_->autosave.session}));
        EXPECT_TRUE(home::autosave::written_by(slot, home::autosave::owner_for(ctx_->autosave.session)));
    }

    // The next sweep regards the slot as already written at this revision.
    ASSERT_TRUE(home::autosave::write_meta(slot, home, earlier));
    serve_all({msg::RestoreAutosave{slot, home, earlier}});
    // Read after the restore, so a changed time could only come from the sweep. An equal time
    // means the sweep did not rewrite a slot already recorded at this revision.
    const auto written = fs::last_write_time(slot);
    (void)autosave_sweep(engine(), dir, ctx_->autosave);
    EXPECT_EQ(fs::last_write_time(slot), written);

    // A slot gone since the question: the answer does nothing to the
    // session, and the window says why.
    const auto epochs = sink_->epoch_bumps();
    serve_all({msg::RestoreAutosave{dir / "none.morvane", std::nullopt, earlier}});
    ASSERT_EQ(sink_->errors().size(), 1u);
    EXPECT_EQ(sink_->errors().front(),
              "The unsaved work for \u201Can unsaved project\u201D wasn't restored: it was discarded since you were "
              "asked.");
    EXPECT_EQ(sink_->epoch_bumps(), epochs);
    // One that is there but cannot be read is an error the user sees.
    std::ofstream(dir / "broken.morvane") << "not a project";
    // The description names the same owner as the request, so this case gets past the question of
    // whether the slot is still the one asked about and fails on reading the content instead.
    ASSERT_TRUE(home::autosave::write_meta(dir / "broken.morvane", std::nullopt, earlier));
    serve_all({msg::RestoreAutosave{dir / "broken.morvane", std::nullopt, earlier}});
    ASSERT_EQ(sink_->errors().size(), 2u);
    EXPECT_TRUE(sink_->errors().back().starts_with("Couldn't restore the recovered project " +
                                                   (dir / "broken.morvane").string() + ": "));
}

TEST_F(SessionTest, RemovingUsedMediaNeedsTheFlagAndIsThenOneUndoStep) {
    const auto media = import(worker_media("av.mp4"));
    const models::MediaSource source = *project().media(media);
    const auto video = add_track(models::TrackKind::Video);
    // This track never holds a clip. Removing the media deletes the track that it empties, while a
    // track that was empty before must stay.
    const auto keep = add_track(models::TrackKind::Video);
    const models::TimeRange range{{0, source.frame_rate}, {12, source.frame_rate}};
    // Two clips use the media, at 0 and at 48, each 12 long. Both have to go, together with their
    // track, in the same undo step.
    for (const std::int64_t start : {0, 48}) {
        ASSERT_TRUE(add_clip_content(engine(), video, models::ClipSource::media(media, range), 0, start));
    }
    add_generated(add_track(models::TrackKind::Sticker), solid(9, 9, 9), 0, 10);
    const std::string before = project_text(project());
    const auto depth = undo_depth(engine());

    // Without the flag the request is refused as a whole: the project text is unchanged, and the
    // media service is not told to forget the item.
    serve_all({msg::RemoveMedia{std::to_string(media.value()), false}});
    ASSERT_EQ(sink_->errors().size(), 1u);
    EXPECT_TRUE(sink_->errors().front().starts_with("Couldn't remove the media: ")) << sink_->errors().front();
    EXPECT_EQ(project_text(project()), before);
    EXPECT_TRUE(media_->forgotten().empty());

    serve_all({msg::RemoveMedia{std::to_string(media.value()), true}});
    EXPECT_EQ(project().media(media), nullptr);
    EXPECT_EQ(project().timeline.track(video), nullptr);
    EXPECT_NE(project().timeline.track(keep), nullptr);
    // Two clips, their track and the pool entry disappear, yet the depth grows by one, so the
    // single undo below restores the exact project text.
    EXPECT_EQ(undo_depth(engine()), depth + 1);
    EXPECT_EQ(media_->forgotten(), std::vector<models::MediaId>{media});
    serve_all({msg::Undo{}});
    EXPECT_EQ(project_text(project()), before);

    // Unused media goes without the flag; unknown and unparsable ids do nothing.
    const auto unused = import(worker_media("tone.wav"));
    serve_all({msg::RemoveMedia{std::to_string(unused.value()), false}});
    EXPECT_EQ(project().media(unused), nullptr);
    const auto projections = sink_->projections().size();
    LogCapture log;
    // The first id is well formed but its item was just removed; the second cannot be parsed. Each
    // has its own log line, and neither posts a projection, even with the flag set.
    serve_all({msg::RemoveMedia{std::to_string(unused.value()), true}, msg::RemoveMedia{"x", true}});
    const std::string text = log.text();
    EXPECT_EQ(count_lines_with(text, "delete-media ignored: not in the pool"), 1);
    EXPECT_EQ(count_lines_with(text, "delete-media ignored: unparsable media id"), 1);
    EXPECT_EQ(sink_->projections().size(), projections);
}

// The interface drops a removed item's thumbnail, so the step that brings the
// item back asks for it again; a step that brings no media back asks nothing.
TEST_F(SessionTest, AnUndoneRemovalAsksForTheThumbnailAgain) {
    for (const bool used : {true, false}) {
        SCOPED_TRACE(used ? "used" : "unused");
        engine().reset_project(models::Project("removal", models::Rational{24, 1}));
        const auto media = import(worker_media("av.mp4"));
        const models::MediaSource source = *project().media(media);
        // Built while the item is still in the pool. After the removal the lookup gives null, and
        // there would be no path left to build the expected request from.
        const RecordingMedia::Thumb thumb{source.path, media, ThumbKind::Video};
        if (used) {
            const models::TimeRange range{{0, source.frame_rate}, {12, source.frame_rate}};
            ASSERT_TRUE(add_clip_content(engine(), add_track(models::TrackKind::Video),
                                         models::ClipSource::media(media, range), 0, 0));
        }
        serve_all({msg::RemoveMedia{std::to_string(media.value()), used}});
        ASSERT_EQ(project().media(media), nullptr);
        const auto thumbs = media_->thumbs().size();

        serve_all({msg::Undo{}});
        ASSERT_NE(project().media(media), nullptr);
        ASSERT_EQ(media_->thumbs().size(), thumbs + 1);
        EXPECT_EQ(media_->thumbs().back(), thumb);

        // Each return asks once; undoing the clip, its track and the import
        // brings none.
        serve_all({msg::Redo{}, msg::Undo{}});
        EXPECT_EQ(media_->thumbs().size(), thumbs + 2);
        // The used case needs three undos to lose the item (clip, track, import) and the unused
        // case one. The limit of four keeps the test from looping forever should the item never
        // leave the pool.
        for (int step = 0; step < 4 && project().media(media) != nullptr; ++step) serve_all({msg::Undo{}});
        EXPECT_EQ(project().media(media), nullptr);
        EXPECT_EQ(media_->thumbs().size(), thumbs + 2);
    }
}

// The recording sink, with the unkept-work messages, their withdrawals and
// the editor's closes in the one order the interface receives them.
class NoticeSink final : public UiSink {
public:
    explicit NoticeSink(std::shared_ptr<RecordingSink> inner) : inner_(std::move(inner)) {}

    PostResult post_projection(ProjectionUpdate update) override { return inner_->post_projection(std::move(update)); }
    PostResult post_frame(compositor::RgbaFrame frame, FrameStamp stamp) override {
        return inner_->post_frame(std::move(frame), stamp);
    }
    PostResult post_export_state(ExportState state) override { return inner_->post_export_state(std::move(state)); }
    PostResult post_session_error(std::string text) override { return inner_->post_session_error(std::move(text)); }
    PostResult post_session_epoch_bump() override { return inner_->post_session_epoch_bump(); }
    PostResult post_recent_projects(std::vector<ui::RecentProject> rows) override {
        return inner_->post_recent_projects(std::move(rows));
    }
    PostResult post_save_finished(bool ok) override { return inner_->post_save_finished(ok); }
    PostResult post_transform_revision_bump() override { return inner_->post_transform_revision_bump(); }
    PostResult post_kept_work(home::autosave::RecoveryCandidate kept, std::string question) override {
        return inner_->post_kept_work(std::move(kept), std::move(question));
    }
    // This event has no number and no space. The test below relies on that to tell it from "shown
    // N" and "ended N", whose numbers it rewrites.
    PostResult post_session_closed() override {
        events.push_back("closed");
        return inner_->post_session_closed();
    }
    PostResult post_unkept_work(std::uint64_t notice, std::string text) override {
        events.push_back(fmt::format("shown {}", notice));
        return inner_->post_unkept_work(notice, std::move(text));
    }
    // Unlike the other posts, this one is not passed to the recording sink; the event list is the
    // only record of a withdrawal.
    PostResult post_unkept_work_ended(std::uint64_t notice) override {
        events.push_back(fmt::format("ended {}", notice));
        return {};
    }

    std::vector<std::string> events;  // the worker's thread only

private:
    std::shared_ptr<RecordingSink> inner_;
};

// The message that the edits couldn't be kept is withdrawn as soon as what
// it says is over: a keep (a close's or a tick's) or a save succeeds, or the
// session ends (left as the user was told, replaced, or the program ends);
// before the launch screen shows. It is withdrawn once, and not while the
// project still stays open with its edits unkept.
TEST_F(SessionTest, TheUnkeptWorkMessageIsWithdrawnWhenItEnds) {
    enum Step { Edit, Close, New, Dismiss, FolderBack, Tick, Save, Terminate };
    const struct {
        std::string name;
        std::vector<Step> steps;
        // For example, Edit and Close with a broken folder give "shown 1"; FolderBack and another
        // Close then give "ended 1" and "closed". Closing twice without a new edit shows notice 1
        // again, while an edit in between leads to "shown 2" and no withdrawal of 1.
        std::vector<std::string> events;  // notices counted from this case's first
    } cases[] = {
        {"kept by the next close", {Edit, Close, FolderBack, Close}, {"shown 1", "ended 1", "closed"}},
        {"kept by a second close",
         {Edit, Close, Close, FolderBack, Close},
         {"shown 1", "shown 1", "ended 1", "closed"}},
        {"kept by a tick, then closed", {Edit, Close, FolderBack, Tick, Tick, Close}, {"shown 1", "ended 1", "closed"}},
        {"saved", {Edit, Close, Save, Tick}, {"shown 1", "ended 1"}},
        {"kept by New", {Edit, Close, FolderBack, New}, {"shown 1", "ended 1"}},
        {"left as told", {Edit, Close, Dismiss, Close}, {"shown 1", "ended 1", "closed"}},
        {"replaced as told", {Edit, Close, Dismiss, New}, {"shown 1", "ended 1"}},
        {"ended by a signal", {Edit, Close, Terminate}, {"shown 1", "ended 1"}},
        {"kept as a signal ends it", {Edit, Close, FolderBack, Terminate}, {"shown 1", "ended 1"}},
        {"still unkept", {Edit, Close, Tick, Edit, Tick}, {"shown 1"}},
        {"a newer message for a newer edit", {Edit, Close, Edit, Close}, {"shown 1", "shown 2"}},
    };
    const fs::path dir = files_->path() / "autosave";
    // Puts a regular file where the autosave folder belongs, so no copy can be written under it
    // and every keep fails. Whatever stands there has to be removed first, because the path may
    // hold a folder or a file from an earlier step.
    const auto folder_broken = [&] {
        fs::remove_all(dir);
        std::ofstream(dir) << "not a folder";
    };
    const auto folder_back = [&] {
        fs::remove_all(dir);
        fs::create_directories(dir);
    };
    auto notices = std::make_shared<NoticeSink>(sink_);
    // Replaces the sink in the worker's context for the rest of the test; forwarded posts still
    // reach sink_.
    ctx_->sinks.ui = notices;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: the new project is started while the folder works, the folder is
        // broken only then, and the events are cleared last, so anything posted for a notice left
        // over from the case before is not counted here.
        folder_back();
        serve_all({msg::NewProject{}});
        folder_broken();
        notices->events.clear();
        // The notice counter runs on across the cases. With 6 notices given before, this case's
        // first is number 7 and is compared as 7 - 6 = 1.
        const std::uint64_t before = ctx_->autosave.notices;
        for (const Step step : c.steps) {
            switch (step) {
                case Edit: add_track(models::TrackKind::Sticker); break;
                case Close: serve_all({msg::EndSession{msg::CloseEditor{}}}); break;
                case New: serve_all({msg::EndSession{msg::NewProject{}}}); break;
                // Sends the newest notice number, as the user's answer to the message on show.
                // After it, a close or a new project goes through although the folder is still
                // broken.
                case Dismiss: serve_all({msg::UnkeptNoticeDismissed{ctx_->autosave.notices}}); break;
                case FolderBack: folder_back(); break;
                case Tick: serve_all({msg::AutosaveSweep{}}); break;
                // The target lies beside the autosave folder and not in it, so this save succeeds
                // while the folder is broken.
                case Save: serve_all({msg::SaveProject{files_->path() / "cut.morvane"}}); break;
                case Terminate: serve_all({msg::EndSession{msg::Terminate{}}}); break;
            }
        }
        std::vector<std::string> events;
        for (const std::string& event : notices->events) {
            const auto space = event.find(' ');
            if (space == std::string::npos) {
                events.push_back(event);
                continue;
            }
            const std::uint64_t notice = std::stoull(event.substr(space + 1));
            events.push_back(fmt::format("{} {}", event.substr(0, space), notice - before));
        }
        EXPECT_EQ(events, c.events);
        // Checked after every case, including the one whose notice is still on show: no withdrawal
        // may be left waiting in the autosave state.
        EXPECT_FALSE(ctx_->autosave.unkept_ended.has_value());
    }
    folder_back();
}

}  // namespace
}  // namespace morvane::worker::testing
