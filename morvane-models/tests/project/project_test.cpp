/*
 * Checks a project as a value: its identity and defaults, its copies, the media pool and the JSON
 * text of metadata and media entries. The pool and the timeline meet in remove_media, which looks
 * for clips naming an entry before it touches the pool. Path lookup compares both the written
 * paths and the files they resolve to, so its fixture lays out a real file and a link. The JSON
 * tests compare exact text and exact error messages.
 */
#include "builders.hpp"

#include "morvane/models/project.hpp"
#include "morvane/models/project_json.hpp"
#include "morvane/support/test/temp_dir.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace morvane::models;
using namespace morvane::models::testing;
namespace json = morvane::models::json;
namespace fs = std::filesystem;

namespace {

// The closing flags mean has audio and not a still image, and 250 ticks at 25 per second make ten
// seconds. The reading keeps its default, AsShown.
MediaSource source(std::uint64_t id, fs::path path) {
    return MediaSource{MediaId(id), std::move(path), 1920, 1080, fps(25), RationalTime{250, fps(25)}, true, false};
}

TEST(ProjectNew, StartsEmptyWithAFreshId) {
    // Drawn before the project is built, so a strictly greater p.id shows that the constructor
    // took a later id from the same rising sequence.
    const ProjectId drawn = ProjectId::next();
    Project p("Holiday", fps(30000, 1001));
    EXPECT_GT(p.id, drawn);
    EXPECT_EQ(p.schema, ProjectSchema::current());
    EXPECT_EQ(p.name, "Holiday");
    EXPECT_EQ(p.metadata, ProjectMetadata{});
    EXPECT_TRUE(p.media_pool.empty());
    EXPECT_EQ(p.timeline, Timeline(fps(30000, 1001)));
    Project other("Other", fps(24));
    EXPECT_NE(other.id, p.id);
}

TEST(ProjectClone, KeepsIdsAndSharesNothing) {
    Project p("P", fps(24));
    p.add_media(source(3, "/media/a.mp4"));
    ASSERT_TRUE(p.timeline.add_track(track_with(1, TrackKind::Video)));
    ASSERT_TRUE(p.timeline.add_clip(TrackId(1), media_clip(5, 0, 10, fps(24), 3)));
    Project copy = p;
    EXPECT_EQ(copy, p);
    // The edits reach a clip inside a track, a pool entry and a plain member; storage shared at
    // one of these depths would show up in p below.
    copy.timeline.clip_mut(ClipId(5))->timeline.start.value = 50;
    copy.media_mut(MediaId(3))->path = "/elsewhere.mp4";
    copy.name = "changed";
    EXPECT_EQ(p.clip(ClipId(5))->timeline.start.value, 0);
    EXPECT_EQ(p.media(MediaId(3))->path, "/media/a.mp4");
    EXPECT_EQ(p.name, "P");
}

TEST(ProjectMedia, AddReplacesUnderTheSameId) {
    Project p("P", fps(24));
    EXPECT_EQ(p.add_media(source(3, "/a.mp4")), MediaId(3));
    EXPECT_EQ(p.add_media(source(3, "/b.mp4")), MediaId(3));
    EXPECT_EQ(p.media_pool.size(), 1u);
    EXPECT_EQ(p.media(MediaId(3))->path, "/b.mp4");
    EXPECT_EQ(p.media(MediaId(4)), nullptr);
    EXPECT_EQ(std::ranges::distance(p.media_iter()), 1);
}

TEST(ProjectMedia, RemoveIsRefusedWhileAClipUsesIt) {
    Project p("P", fps(24));
    p.add_media(source(3, "/a.mp4"));
    ASSERT_TRUE(p.timeline.add_track(track_with(1, TrackKind::Video)));
    ASSERT_TRUE(p.timeline.add_track(track_with(2, TrackKind::Audio)));
    // The clip sits on the audio track while the video track stays empty, so the search for users
    // has to go past the first track.
    ASSERT_TRUE(p.timeline.add_clip(TrackId(2), media_clip(5, 0, 10, fps(24), 3)));

    auto refused = p.remove_media(MediaId(3));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), ModelError::media_in_use(MediaId(3)));
    EXPECT_EQ(refused.error().message(), "media MediaId#3 is still referenced by one or more clips");
    EXPECT_NE(p.media(MediaId(3)), nullptr);

    // The clip has to go first; after that the same call succeeds and hands the removed entry back
    // to the caller.
    ASSERT_TRUE(p.timeline.remove_clip(ClipId(5)));
    auto removed = p.remove_media(MediaId(3));
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(removed->path, "/a.mp4");
    EXPECT_EQ(p.remove_media(MediaId(3)).error(), ModelError::unknown_media(MediaId(3)));
}

TEST(ProjectMedia, AClipNamingAMissingEntryStillCountsAsUse) {
    Project p("P", fps(24));
    ASSERT_TRUE(p.timeline.add_track(track_with(1, TrackKind::Video)));
    ASSERT_TRUE(p.timeline.add_clip(TrackId(1), media_clip(5, 0, 10, fps(24), 8)));
    // The pool has no entry 8, yet the error is not unknown_media: clips are searched before the
    // pool. add_clip in turn took a clip whose media is absent.
    EXPECT_EQ(p.remove_media(MediaId(8)).error(), ModelError::media_in_use(MediaId(8)));
}

class FindMediaByPath : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "clips");
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // the link to it is made.
        std::ofstream(dir / "clips" / "a.mp4") << "x";
        fs::create_symlink(dir / "clips" / "a.mp4", dir / "link.mp4");
    }
    // Declared before dir because members are initialised in declaration order and dir is taken
    // from temp.
    morvane::support::test::TempDir temp{"morvane-find-media"};
    const fs::path dir = temp.path();
};

TEST_F(FindMediaByPath, LiteralMatchIgnoresSeparatorsAndDots) {
    Project p("P", fps(24));
    // The files need not exist, as the match rests on path components: the doubled slash, the
    // inner dot and the trailing slash drop out.
    p.add_media(source(1, "/no/such//dir/./file.mp4/"));
    p.add_media(source(2, "rel/x.mp4"));
    p.add_media(source(3, "./rel/x.mp4"));
    EXPECT_EQ(p.find_media_by_path("/no/such/dir/file.mp4"), MediaId(1));
    EXPECT_EQ(p.find_media_by_path("rel/./x.mp4"), MediaId(2));
    // A leading dot does count: this query finds entry 3, while rel/./x.mp4 above finds entry 2.
    EXPECT_EQ(p.find_media_by_path("./rel//x.mp4"), MediaId(3));
    // ".." is compared as it stands, and a missing file matches only literally.
    EXPECT_FALSE(p.find_media_by_path("/no/such/other/../dir/file.mp4").has_value());
}

TEST_F(FindMediaByPath, CanonicalMatchFollowsLinks) {
    Project p("P", fps(24));
    p.add_media(source(7, dir / "link.mp4"));
    // The query and the stored link differ as text but both resolve to clips/a.mp4. The b.mp4
    // below was never created, so it matches nothing.
    EXPECT_EQ(p.find_media_by_path(dir / "clips" / ".." / "clips" / "a.mp4"), MediaId(7));
    EXPECT_FALSE(p.find_media_by_path(dir / "clips" / "b.mp4").has_value());
}

TEST(FindMediaByPathEmpty, EmptyPoolFindsNothing) {
    Project p("P", fps(24));
    EXPECT_FALSE(p.find_media_by_path("/anything").has_value());
}

// ---------------------------------------------------------------- JSON

TEST(MetadataJson, WrittenOnlyWhenSet) {
    EXPECT_EQ(*json::to_text(ProjectMetadata{}, json::Style::Compact), "{}");
    EXPECT_EQ(*json::to_text(ProjectMetadata{"d", "me"}, json::Style::Compact), R"({"description":"d","author":"me"})");
    EXPECT_EQ(*json::from_text<ProjectMetadata>("{}"), ProjectMetadata{});
    EXPECT_EQ(*json::from_text<ProjectMetadata>(R"({"author": null, "x": 1})"), ProjectMetadata{});
    // The array form goes by position, description first, and may stop early: the missing author
    // stays unset.
    EXPECT_EQ(*json::from_text<ProjectMetadata>(R"(["d"])"), (ProjectMetadata{"d", std::nullopt}));
    EXPECT_EQ(*json::from_text<ProjectMetadata>(R"(["d", "a"])"), (ProjectMetadata{"d", "a"}));
    EXPECT_EQ(json::from_text<ProjectMetadata>("3").error().message,
              "invalid type: integer `3`, expected struct ProjectMetadata");
}

TEST(MediaSourceJson, FormsAndRefusals) {
    MediaSource still = source(4, "/p/still.png");
    still.is_image = true;
    const std::string image_text = *json::to_text(still, json::Style::Compact);
    // is_image is written only when true. The video entry further down has no such key, and a
    // reader takes its absence as false.
    EXPECT_EQ(image_text, R"({"id":4,"path":"/p/still.png","width":1920,"height":1080,"frame_rate":{"num":25,"den":1},)"
                          R"("duration":{"value":250,"rate":{"num":25,"den":1}},"has_audio":true,"is_image":true,)"
                          R"("reading":"AsShown"})");
    EXPECT_EQ(*json::from_text<MediaSource>(image_text), still);
    EXPECT_EQ(json::to_text(source(4, "/p/a.mp4"), json::Style::Compact)->find("is_image"), std::string::npos);

    // The array may leave out its eighth element, is_image, which then reads as false. It has no
    // place for the reading, so the entry gets StoredPicture, unlike a freshly built one. With six
    // elements has_audio is missing too, and that is refused.
    auto seven = json::from_text<MediaSource>(R"([4, "/a", 1, 2, [25, 1], [10, [25, 1]], false])");
    ASSERT_TRUE(seven.has_value());
    EXPECT_FALSE(seven->is_image);
    EXPECT_EQ(seven->reading, MediaReading::StoredPicture);
    EXPECT_EQ(json::from_text<MediaSource>(R"([4, "/a", 1, 2, [25, 1], [10, [25, 1]]])").error().message,
              "invalid length 6, expected struct MediaSource with 8 elements");
    EXPECT_EQ(json::from_text<MediaSource>(R"({"id": 4, "path": "/a", "width": 1, "height": 2,
        "frame_rate": [25, 1], "duration": [10, [25, 1]]})")
                  .error()
                  .message,
              "missing field `has_audio`");
    EXPECT_EQ(json::from_text<MediaSource>("null").error().message, "invalid type: null, expected struct MediaSource");
}

// What an item's positions and size mean: written for an item read as
// shown, in the keyed form only; an item that does not say (every item a
// file saved before it was recorded holds) takes the earlier reading, and
// keeps it when written again.
TEST(MediaSourceJson, ReadingIsKeyedAndAnItemThatDoesNotSayIsOfTheEarlierReading) {
    const MediaSource today = source(4, "/p/a.mp4");
    EXPECT_EQ(today.reading, MediaReading::AsShown);
    const std::string today_text = *json::to_text(today, json::Style::Compact);
    EXPECT_NE(today_text.find(R"("has_audio":true,"reading":"AsShown"})"), std::string::npos) << today_text;
    EXPECT_EQ(*json::from_text<MediaSource>(today_text), today);

    const std::string earlier_text = R"({"id":4,"path":"/p/a.mp4","width":320,"height":180,)"
                                     R"("frame_rate":{"num":25,"den":1},"duration":{"value":250,"rate":{"num":25,)"
                                     R"("den":1}},"has_audio":true})";
    auto earlier = json::from_text<MediaSource>(earlier_text);
    ASSERT_TRUE(earlier) << earlier.error().message;
    EXPECT_EQ(earlier->reading, MediaReading::StoredPicture);
    // StoredPicture is written by leaving the key out, so the text comes back unchanged. For this
    // comparison earlier_text has to follow the compact layout and key order of the writer.
    EXPECT_EQ(*json::to_text(*earlier, json::Style::Compact), earlier_text);
    EXPECT_EQ(json::from_text<MediaSource>(R"({"id":4,"path":"/p/a.mp4","width":320,"height":180,)"
                                           R"("frame_rate":[25,1],"duration":[250,[25,1]],"has_audio":true,)"
                                           R"("reading":"Sideways"})")
                  .error()
                  .message,
              "unknown variant `Sideways`, expected `StoredPicture` or `AsShown`");
    // The positional form keeps its eight members.
    EXPECT_EQ(json::from_text<MediaSource>(R"([4, "/a", 1, 2, [25, 1], [10, [25, 1]], false, false, "AsShown"])")
                  .error()
                  .message,
              "invalid length 9, expected fewer elements in array");
}

TEST(MediaSourceJson, NonUtf8PathCannotBeWritten) {
    // The bytes ff and fe never occur in UTF-8, while a POSIX path may hold them. The writer
    // reports an error instead of replacing them, since an altered path would no longer name the
    // file.
    auto text = json::to_text(source(4, fs::path(std::string("/p/\xff\xfe.mp4"))));
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().message, "path contains invalid UTF-8 characters");
}

}  // namespace
