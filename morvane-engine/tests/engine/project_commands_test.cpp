// Project commands without an engine: importing (dedupe by path and by the
// file behind it, probing, frame cache registration and its preview-sized
// frame spec), saving, opening strictly and tolerantly, registering a loaded
// project's media, and relinking.

#include "engine_test_support.hpp"
#include "morvane/engine/action/project.hpp"
#include "morvane/engine/import.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace morvane::engine {
namespace {

namespace fs = std::filesystem;
using commands::EditCommand;
using commands::ProjectCommand;
using engine_test::copy_fixture;
using engine_test::EditSession;
using engine_test::fixture;
using engine_test::manifest;
using engine_test::registered;
using engine_test::TempDir;
using models::MediaId;
using models::Rational;

// Gives a printable line for either result, so an assertion can stream it without first asking
// whether the command failed.
std::string text(const std::expected<ApplyOutcome, EngineError>& outcome) {
    return outcome ? debug(*outcome) : outcome.error().message();
}

// ---- import ---------------------------------------------------------------

TEST(ImportTest, NewFileBecomesAProbedPoolEntryThatUndoRemovesAndRedoRestores) {
    EditSession s;
    // Resolved first, because the pool stores resolved paths and the entry's path is compared with
    // this one below.
    const fs::path video = fs::canonical(fixture("av_320x240.mp4"));
    const MediaId id = s.import(video);

    const models::MediaSource* entry = s.project.media(id);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->id, id);
    EXPECT_EQ(entry->path, video);
    EXPECT_EQ(entry->width, 320u);
    EXPECT_EQ(entry->height, 240u);
    EXPECT_EQ(entry->frame_rate, (Rational{24, 1}));
    EXPECT_TRUE(entry->has_audio);
    EXPECT_FALSE(entry->is_image);
    ASSERT_EQ(s.history.undo.size(), 1u);

    EditCtx ctx = s.ctx();
    ASSERT_TRUE(undo_step(ctx));
    EXPECT_TRUE(s.project.media_pool.empty());
    // Redo has to bring the entry back under the id it had before the undo, since the lookups that
    // follow still use the old id.
    ASSERT_TRUE(redo_step(ctx));
    ASSERT_NE(s.project.media(id), nullptr);
    EXPECT_EQ(s.project.media(id)->path, video);
}

TEST(ImportTest, SamePathTwiceAnswersTheFirstEntryAndRecordsNoSecondStep) {
    EditSession s;
    const fs::path video = fs::canonical(fixture("av_320x240.mp4"));
    const MediaId first = s.import(video);
    // The second import runs as a full command. The undo count staying at 1 shows that it handed
    // back no inverse to record.
    const MediaId second = s.import(video);
    EXPECT_EQ(second, first);
    EXPECT_EQ(s.project.media_pool.size(), 1u);
    EXPECT_EQ(s.history.undo.size(), 1u);
}

// The pool stores the resolved path; the same file imported again through
// any spelling of it, or through a link to it, finds that entry.
TEST(ImportTest, LinkedAndRespelledPathsStoreTheResolvedPathAndFindTheEntry) {
    EditSession s;
    TempDir media;
    const fs::path real = copy_fixture("av_320x240.mp4", media.path() / "real");
    fs::create_directory_symlink(media.path() / "real", media.path() / "dirlink");
    fs::create_symlink(real, media.path() / "filelink.mp4");

    // The first import goes through the link on purpose: importing the real path first would store
    // that path even if links were not resolved.
    const MediaId id = s.import(media.path() / "filelink.mp4");
    ASSERT_NE(s.project.media(id), nullptr);
    EXPECT_EQ(s.project.media(id)->path, real);

    const std::vector<fs::path> spellings = {
        real,
        media.path() / "filelink.mp4",
        media.path() / "dirlink" / "av_320x240.mp4",
        media.path() / "real" / "." / "av_320x240.mp4",
        media.path() / "real" / ".." / "real" / "av_320x240.mp4",
    };
    for (const fs::path& spelling : spellings) {
        EXPECT_EQ(s.import(spelling), id) << spelling;
    }
    EXPECT_EQ(s.project.media_pool.size(), 1u);
    // Six imports have run by now, one through the link and five spellings, yet they leave one
    // entry and one undo step.
    EXPECT_EQ(s.history.undo.size(), 1u);
}

// Only videos get frame cache storage: sound has no picture and a still is
// decoded once.
TEST(ImportTest, RegistersVideosWithTheFrameCacheButNotSoundOrStills) {
    struct Case {
        std::string file;
        bool cached;
        bool is_image;
        bool has_audio;
        std::uint32_t width;
    };
    // The sound file has no picture, so its width is expected to be 0. The two stills differ in
    // format but are treated alike: marked as images, and not cached.
    const std::vector<Case> cases = {
        {"av_320x240.mp4", true, false, true, 320},  {"ntsc_64x48.mp4", true, false, false, 64},
        {"tone.m4a", false, false, true, 0},         {"still_64x48.png", false, true, false, 64},
        {"still_64x48.jpg", false, true, false, 64},
    };
    EditSession s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path path = fs::canonical(fixture(c.file));
        const MediaId id = s.import(path);
        const models::MediaSource* entry = s.project.media(id);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->is_image, c.is_image);
        EXPECT_EQ(entry->has_audio, c.has_audio);
        EXPECT_EQ(entry->width, c.width);
        EXPECT_EQ(registered(s.cache_dir, path), c.cached);
    }
    // The .yuv files were checked while the cache was open; the manifests are read after it is
    // closed, as in the other tests that decode one.
    s.close_cache();
    for (const Case& c : cases) {
        EXPECT_EQ(manifest(s.cache_dir, fs::canonical(fixture(c.file))).has_value(), c.cached) << c.file;
    }
}

TEST(ImportTest, KeepsTheFrameRateOfA30000Over1001Clip) {
    EditSession s;
    const MediaId id = s.import(fs::canonical(fixture("ntsc_64x48.mp4")));
    ASSERT_NE(s.project.media(id), nullptr);
    // The rate is kept as an exact fraction, about 29.97 frames a second. Rounding it to 30/1
    // would fail here.
    EXPECT_EQ(s.project.media(id)->frame_rate, (Rational{30000, 1001}));
}

// Preview frames are cached at most 720 lines high with even sides.
TEST(ImportTest, CachesVideoFramesUnderThePreviewSizedSpec) {
    struct Case {
        std::string file;
        std::uint32_t width, height;
    };
    // The size is scaled to 720 lines when the source is higher, then made even. 3840x2160 shrinks
    // by 3 to 1280x720. For 3x2000 the width is 3 x 720 / 2000 = 1.08, which rounds to 1 and is
    // raised to 2. 320x240 is below the cap and even already, so it stays as it is.
    const std::vector<Case> cases = {
        {"size_3840x2160.mkv", 1280, 720},
        // 720 / 1081 x 1920 = 1278.8..., rounded to 1279, then up to even.
        {"size_1920x1081.mkv", 1280, 720},
        // 1280.5... rounds to 1281, then up to even.
        {"size_1919x1079.mkv", 1282, 720},
        // Below the cap both sides are only rounded up to even.
        {"size_1279x719.mkv", 1280, 720},
        // Never narrower than 2.
        {"size_3x2000.mkv", 2, 720},
        {"av_320x240.mp4", 320, 240},
    };
    EditSession s;
    for (const Case& c : cases) s.import(fs::canonical(fixture(c.file)));
    s.close_cache();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::optional<cache::SourceManifest> written = manifest(s.cache_dir, fs::canonical(fixture(c.file)));
        ASSERT_TRUE(written.has_value());
        // The whole spec is compared, so a change to the pixel format name fails this test as
        // surely as a wrong size does.
        EXPECT_EQ(written->spec, (cache::FrameSpec{c.width, c.height, "yuv420p-placed"}));
        // The format name does not depend on the size: it is the same even for a picture of 0 by
        // 0.
        EXPECT_EQ(import::preview_frame_spec(0, 0).pixel_format, "yuv420p-placed");
    }
}

// Frames earlier versions cached for a file (under the plain "yuv420p"
// name, sideways for a turned file, and the frame after a timestamp between
// two frames; under "yuv420p-shown", the first decodable frame before it)
// are dropped when the file is imported again, never shown.
TEST(ImportTest, FramesAnEarlierVersionCachedAreDropped) {
    const fs::path path = fs::canonical(fixture("av_320x240.mp4"));
    // A new session for each format keeps the frame stored in one round out of the next.
    for (const char* earlier_format : {"yuv420p", "yuv420p-shown"}) {
        SCOPED_TRACE(earlier_format);
        EditSession s;
        // The session is wanted just for its directory. Its own cache is closed before the test
        // opens others on the same files.
        s.close_cache();
        {
            // The inner block ends this cache's life before the manifest is read and before the
            // next cache is created in the same directory.
            auto earlier = cache::FrameCache::create(s.cache_dir, 1 << 24);
            ASSERT_TRUE(earlier) << earlier.error().message();
            auto fingerprint = cache::SourceFingerprint::from_path(path);
            ASSERT_TRUE(fingerprint);
            auto id = earlier->register_source(*fingerprint, cache::FrameSpec{320, 240, earlier_format});
            ASSERT_TRUE(id) << id.error().message();
            // A 4:2:0 frame holds one full plane and two quarter planes: 320 x 240 = 76800 bytes,
            // plus twice 19200, makes 115200, which is 320 x 240 x 3 / 2.
            earlier->cache_frame(*id, 0, std::vector<std::uint8_t>(320 * 240 * 3 / 2, 7));
        }
        std::optional<cache::SourceManifest> before = manifest(s.cache_dir, path);
        ASSERT_TRUE(before);
        // Proves that the old frame did reach the disk. Without this the missing frame at the end
        // could just mean that nothing was stored.
        ASSERT_EQ(before->index.size(), 1u);

        auto cache = cache::FrameCache::create(s.cache_dir, 1 << 24);
        ASSERT_TRUE(cache) << cache.error().message();
        // Imports straight into the cache opened above, without a command, because the session's
        // own cache is closed.
        auto imported = import::import_media(path, *cache);
        ASSERT_TRUE(imported) << imported.error().message();
        auto fingerprint = cache::SourceFingerprint::from_path(path);
        ASSERT_TRUE(fingerprint);
        // The file has not changed, so its fingerprint gives the id the old frame was stored
        // under. Finding nothing at frame 0 means the import dropped it.
        EXPECT_FALSE(cache->get(fingerprint->id(), 0).has_value());
    }
}

TEST(ImportTest, FailuresAddNothingAndRecordNothing) {
    TempDir dir;
    { std::ofstream(dir / "notes.mp4") << "not a video"; }
    struct Case {
        fs::path path;
        EngineError::Kind kind;
    };
    // The two failures come from different stages: a file that is not there is an Io error, while
    // one that exists but holds no media gets as far as probing.
    const std::vector<Case> cases = {
        {dir / "missing.mp4", EngineError::Kind::Io},
        {dir / "notes.mp4", EngineError::Kind::Probe},
    };
    EditSession s;
    for (const Case& c : cases) {
        auto outcome = s.run(ProjectCommand(ProjectCommand::Import{c.path.string()}));
        ASSERT_FALSE(outcome) << c.path;
        EXPECT_EQ(outcome.error().kind(), c.kind) << c.path << ": " << outcome.error().message();
    }
    // Checked after both failures, so neither may leave an entry or a step behind.
    EXPECT_TRUE(s.project.media_pool.empty());
    EXPECT_TRUE(s.history.undo.empty());
}

// ---- save, open, load ------------------------------------------------------

TEST(SaveTest, WritesTheFileAndMakesItTheProjectPathWithoutAnUndoStep) {
    EditSession s;
    TempDir dir;
    s.import(fs::canonical(fixture("av_320x240.mp4")));
    // A copy taken before saving serves twice: the save must leave the open project equal to it,
    // and the file read back later must hold the same pool.
    const models::Project before = s.project;

    auto saved = s.run(ProjectCommand(ProjectCommand::Save{(dir / "a.morvane").string()}));
    ASSERT_TRUE(saved) << text(saved);
    EXPECT_EQ(*saved, ApplyOutcome(ApplyOutcome::Saved{}));
    EXPECT_EQ(s.project_path, dir / "a.morvane");
    EXPECT_EQ(s.project, before);
    // The one step belongs to the import; saving adds none.
    EXPECT_EQ(s.history.undo.size(), 1u);

    auto again = s.run(ProjectCommand(ProjectCommand::Save{(dir / "b.morvane").string()}));
    ASSERT_TRUE(again) << text(again);
    // The project path follows the latest successful save, not the first.
    EXPECT_EQ(s.project_path, dir / "b.morvane");
    auto reread = models::Project::load_from_file(dir / "b.morvane");
    ASSERT_TRUE(reread) << reread.error().message();
    EXPECT_EQ(reread->media_pool, before.media_pool);
}

TEST(SaveTest, ASaveThatFailsKeepsTheProjectPath) {
    EditSession s;
    TempDir dir;
    s.project_path = dir / "kept.morvane";
    // The parent directory does not exist and saving does not create it, which makes the write
    // fail.
    auto saved = s.run(ProjectCommand(ProjectCommand::Save{(dir / "no such dir" / "a.morvane").string()}));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind(), EngineError::Kind::Io);
    EXPECT_EQ(s.project_path, dir / "kept.morvane");
}

// A project file with a video, a second video and a still, all copied into
// a directory of their own so the test may take them away.
struct SavedProject {
    TempDir dir;
    fs::path file, video, other, still;
    models::Project project{"saved", Rational{24, 1}};

    // The imports run in a session local to this constructor. A test that opens the file later
    // uses a session that has not imported these files, so a registration found there comes from
    // the open or load itself.
    SavedProject() {
        video = copy_fixture("av_320x240.mp4", dir.path() / "media");
        other = copy_fixture("bars_160x120.mp4", dir.path() / "media");
        still = copy_fixture("still_64x48.png", dir.path() / "media");
        EditSession s;
        s.project = project;
        s.import(video);
        s.import(other);
        s.import(still);
        // Taken back before saving, so that the project member and the file describe the same
        // state and tests can compare a loaded project with the member.
        project = s.project;
        file = dir / "saved.morvane";
        auto saved = project.save_to_file(file);
        // googletest's fatal assertions cannot be used in a constructor, so the failure is added
        // without stopping.
        if (!saved) ADD_FAILURE() << saved.error().message();
    }
};

// An open session with state of its own: a media entry, a track, an undo
// step and a project path.
void seed(EditSession& s) {
    // This import and the track added next leave two undo steps, the count the tests of refused
    // opens expect to find again.
    s.import(fs::canonical(fixture("still_64x48.jpg")));
    auto track = s.run(EditCommand(EditCommand::AddTrack{models::TrackKind::Video, "V1", std::nullopt}));
    // A failure here returns from this helper alone; the calling test goes on.
    ASSERT_TRUE(track) << text(track);
    // Set directly, with no file written there. Tests just compare the path.
    s.project_path = s.dir / "current.morvane";
}

TEST(OpenTest, StrictOpenRegistersVideosReplacesTheProjectAndClearsTheHistory) {
    SavedProject saved;
    EditSession s;
    seed(s);
    // An open undo group is part of the state a successful open has to clear, besides both stacks.
    s.history.begin_group();

    auto opened = s.run(ProjectCommand(ProjectCommand::Open{saved.file.string()}));
    ASSERT_TRUE(opened) << text(opened);
    EXPECT_EQ(*opened, ApplyOutcome(ApplyOutcome::Opened{}));
    EXPECT_EQ(s.project, saved.project);
    EXPECT_EQ(s.project_path, saved.file);
    EXPECT_TRUE(s.history.undo.empty());
    EXPECT_TRUE(s.history.redo.empty());
    EXPECT_FALSE(s.history.group.has_value());
    // The session had imported just a still of its own, so these registrations were made by
    // opening the project. The saved still gets none, the same rule as for an import.
    EXPECT_TRUE(registered(s.cache_dir, saved.video));
    EXPECT_TRUE(registered(s.cache_dir, saved.other));
    EXPECT_FALSE(registered(s.cache_dir, saved.still));
}

TEST(OpenTest, StrictOpenWithAMissingFileIsRefusedAndTheOpenProjectStays) {
    SavedProject saved;
    // The project file still lists this video; just the media file is gone.
    fs::remove(saved.other);
    EditSession s;
    seed(s);
    const models::Project before = s.project;
    const auto path_before = s.project_path;

    auto opened = s.run(ProjectCommand(ProjectCommand::Open{saved.file.string()}));
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind(), EngineError::Kind::MediaNotFound);
    EXPECT_EQ(opened.error().message(), "media file not found: " + saved.other.string());
    EXPECT_EQ(s.project, before);
    EXPECT_EQ(s.project_path, path_before);
    // The two steps made by the seeding survive, so the refused open did not touch the history.
    EXPECT_EQ(s.history.undo.size(), 2u);
}

TEST(OpenTest, TolerantLoadKeepsTheMissingEntryForRelinking) {
    SavedProject saved;
    fs::remove(saved.other);
    EditSession s;
    seed(s);

    auto loaded = s.run(ProjectCommand(ProjectCommand::Load{saved.file.string()}));
    ASSERT_TRUE(loaded) << text(loaded);
    EXPECT_EQ(*loaded, ApplyOutcome(ApplyOutcome::Loaded{}));
    EXPECT_EQ(s.project, saved.project);
    // The entry whose file was removed is counted too: video, missing video and still.
    EXPECT_EQ(s.project.media_pool.size(), 3u);
    EXPECT_EQ(s.project_path, saved.file);
    EXPECT_TRUE(s.history.undo.empty());
    EXPECT_TRUE(registered(s.cache_dir, saved.video));
}

TEST(OpenTest, AnUnreadableOrInvalidFileChangesNothing) {
    TempDir dir;
    { std::ofstream(dir / "broken.morvane") << "{ this is not json"; }
    struct Case {
        fs::path path;
        std::string prefix;
    };
    // An empty prefix matches any message, so for the absent file the test checks the error kind
    // and not the wording.
    const std::vector<Case> cases = {
        {dir / "broken.morvane", "invalid project file: "},
        {dir / "absent.morvane", ""},
    };
    // Tolerance covers missing media, not the project file itself, so both ways of opening must
    // fail alike.
    for (bool strict : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.path.string() + (strict ? " (open)" : " (load)"));
            // Each of the four combinations starts from a newly seeded session, so one failure
            // cannot hide the effects of another.
            EditSession s;
            seed(s);
            const models::Project before = s.project;
            auto outcome = strict ? s.run(ProjectCommand(ProjectCommand::Open{c.path.string()}))
                                  : s.run(ProjectCommand(ProjectCommand::Load{c.path.string()}));
            ASSERT_FALSE(outcome);
            EXPECT_EQ(outcome.error().kind(), EngineError::Kind::Model);
            EXPECT_TRUE(outcome.error().message().starts_with(c.prefix)) << outcome.error().message();
            EXPECT_EQ(s.project, before);
            EXPECT_EQ(s.project_path, s.dir / "current.morvane");
            EXPECT_EQ(s.history.undo.size(), 2u);
        }
    }
}

TEST(RelinkMediaCacheTest, StrictStopsAtTheFirstMissingFileAndTolerantSkipsIt) {
    SavedProject saved;
    fs::remove(saved.other);
    {
        // The strict run has a session of its own in this block; whatever it registered before
        // stopping cannot satisfy the checks on the tolerant run.
        EditSession s;
        auto strict =
            action::project::relink_media_cache(s.cache(), saved.project, action::project::MissingMedia::Refuse);
        ASSERT_FALSE(strict);
        EXPECT_EQ(strict.error().message(), "media file not found: " + saved.other.string());
    }
    EditSession s;
    auto tolerant =
        action::project::relink_media_cache(s.cache(), saved.project, action::project::MissingMedia::Tolerate);
    ASSERT_TRUE(tolerant) << tolerant.error().message();
    // The first video is registered although another file of the project is missing.
    EXPECT_TRUE(registered(s.cache_dir, saved.video));
    EXPECT_FALSE(registered(s.cache_dir, saved.still));
    s.close_cache();
    std::optional<cache::SourceManifest> written = manifest(s.cache_dir, saved.video);
    ASSERT_TRUE(written);
    // Registering a loaded project uses the same preview spec as an import, and 320x240 needs no
    // scaling.
    EXPECT_EQ(written->spec, (cache::FrameSpec{320, 240, "yuv420p-placed"}));
}

// ---- relink ----------------------------------------------------------------

// A video in the pool with a clip on a video track.
struct ClipOnTrack {
    EditSession s;
    TempDir media;
    fs::path video;
    MediaId id;
    models::ClipId clip;

    ClipOnTrack() {
        video = copy_fixture("av_320x240.mp4", media.path() / "first");
        id = s.import(video);
        auto track = s.run(EditCommand(EditCommand::AddTrack{models::TrackKind::Video, "V1", std::nullopt}));
        auto track_id = track->get_if<ApplyOutcome::Edited>()->change.get_if<EditChange::CreatedTrack>()->id;
        // The source range is counted in the clip's own rate and the track position in 24/1. For
        // this 24/1 fixture, the first 12 frames last half a second.
        const Rational rate = s.project.media(id)->frame_rate;
        auto added = s.run(EditCommand(EditCommand::AddClip{
            track_id, id, models::TimeRange{models::RationalTime{0, rate}, models::RationalTime{12, rate}},
            models::RationalTime{0, Rational{24, 1}}}));
        if (!added) {
            ADD_FAILURE() << text(added);
            // Leaves the clip id at its default; the failure has already been reported.
            return;
        }
        clip = added->get_if<ApplyOutcome::Edited>()->change.get_if<EditChange::Created>()->id;
    }
};

TEST(RelinkTest, AMovedFileKeepsTheEntryIdAndItsClips) {
    ClipOnTrack t;
    // Counted after the setup has recorded its own steps, so that the comparison below shows
    // relinking adds none.
    const std::size_t steps = t.s.history.undo.size();
    const fs::path moved = t.media / "moved" / "renamed.mp4";
    fs::create_directories(moved.parent_path());
    // Renaming rather than copying leaves nothing at the stored path, as when a user has moved the
    // file.
    fs::rename(t.video, moved);
    // A copy, not a pointer, so it still holds the old values once the relink has run.
    const models::Clip clip_before = *t.s.project.clip(t.clip);

    auto relinked = t.s.run(ProjectCommand(ProjectCommand::Relink{t.id, moved.string()}));
    ASSERT_TRUE(relinked) << text(relinked);
    EXPECT_EQ(*relinked, ApplyOutcome(ApplyOutcome::Relinked{t.id}));
    ASSERT_EQ(t.s.project.media_pool.size(), 1u);
    const models::MediaSource* entry = t.s.project.media(t.id);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->id, t.id);
    // The command was given the path as spelled; the entry must hold the resolved one, as after an
    // import.
    EXPECT_EQ(entry->path, fs::canonical(moved));
    EXPECT_EQ(*t.s.project.clip(t.clip), clip_before);
    EXPECT_EQ(t.s.history.undo.size(), steps);
    // Relinking also registers the video with the frame cache, so no separate import of the new
    // location is needed.
    EXPECT_TRUE(registered(t.s.cache_dir, moved));
}

// An item of the earlier reading (a project saved before items recorded
// it) relinked takes today's reading with the new file's facts.
TEST(RelinkTest, TakesTheFactsOfTheNewFile) {
    ClipOnTrack t;
    // Set behind the commands' back, because an import gives an entry today's reading.
    t.s.project.media_mut(t.id)->reading = models::MediaReading::StoredPicture;
    // This file differs from the first in each fact checked: 160x120 against 320x240, 25 frames a
    // second against 24, and no sound. A value left over from the old file would show.
    const fs::path other = fs::canonical(fixture("bars_160x120.mp4"));
    auto relinked = t.s.run(ProjectCommand(ProjectCommand::Relink{t.id, other.string()}));
    ASSERT_TRUE(relinked) << text(relinked);
    const models::MediaSource* entry = t.s.project.media(t.id);
    EXPECT_EQ(entry->path, other);
    EXPECT_EQ(entry->width, 160u);
    EXPECT_EQ(entry->height, 120u);
    EXPECT_EQ(entry->frame_rate, (Rational{25, 1}));
    EXPECT_FALSE(entry->has_audio);
    EXPECT_EQ(entry->reading, models::MediaReading::AsShown);
}

TEST(RelinkTest, FailuresLeaveTheEntryUnchanged) {
    ClipOnTrack t;
    { std::ofstream(t.media / "notes.mp4") << "not a video"; }
    struct Case {
        MediaId media;
        fs::path path;
        std::string message;
        EngineError::Kind kind;
    };
    // The pool holds one entry, so an id other than its own is unknown.
    const MediaId unknown(t.id.value() + 1000);
    // Each case has one thing wrong. The unknown id comes with a good file and the known id with
    // bad ones, so the error kind shows which check refused it.
    const std::vector<Case> cases = {
        {unknown, fs::canonical(fixture("bars_160x120.mp4")), "unknown media: " + fmt::format("{}", unknown),
         EngineError::Kind::Model},
        {t.id, t.media / "missing.mp4", "", EngineError::Kind::Io},
        {t.id, t.media / "notes.mp4", "", EngineError::Kind::Probe},
    };
    // The cases share one project and are compared with the same copy, so a change made by one
    // failure would also fail the cases after it.
    const models::Project before = t.s.project;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        auto relinked = t.s.run(ProjectCommand(ProjectCommand::Relink{c.media, c.path.string()}));
        ASSERT_FALSE(relinked);
        EXPECT_EQ(relinked.error().kind(), c.kind) << relinked.error().message();
        // An empty message in the table means that just the kind is checked.
        if (!c.message.empty()) {
            EXPECT_EQ(relinked.error().message(), c.message);
        }
        EXPECT_EQ(t.s.project, before);
    }
}

}  // namespace
}  // namespace morvane::engine
