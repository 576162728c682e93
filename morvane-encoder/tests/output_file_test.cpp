// The export replaces its target only when it finishes: abandoned or failed
// exports leave an existing file as it was and no partial file behind.

#include "morvane/encoder/export.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace morvane::encoder {
namespace {

using test::TempDir;

// At 30 pictures a second and 48000 samples a second, one picture lasts 48000 / 30 = 1600 samples,
// the step the tests use when they push audio. 64x48 is also wide enough for test_picture to draw
// its eight number blocks.
ExportConfig small_config(bool audio) {
    ExportConfig config;
    config.width = 64;
    config.height = 48;
    config.frame_rate = {30, 1};
    config.bit_rate = 2000000;
    if (audio) config.audio_sample_rate = 48000;
    return config;
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and a later
// read finds the whole text.
void write_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A missing file reads as an empty string, so comparing with non-empty text fails for a lost file
// as well as for a changed one.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// How the export ends without finishing.
enum class Ending { DroppedAfterCreate, DroppedMidway, FailedPush };

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of Ending.
void PrintTo(Ending ending, std::ostream* os) { *os << static_cast<int>(ending); }

class UnfinishedExportTest : public testing::TestWithParam<Ending> {};

TEST_P(UnfinishedExportTest, LeavesAnExistingFileUntouchedAndNoPartialFile) {
    for (const bool existing : {true, false}) {
        TempDir dir;
        const auto target = dir / "movie.mp4";
        if (existing) write_text(target, "the previous export");
        {
            // The export lives in this inner block so that its destructor runs before the
            // directory is inspected below. While it is alive, the directory holds one entry more
            // than before.
            auto created = VideoExport::create(target, small_config(true));
            ASSERT_TRUE(created) << created.error().message();
            EXPECT_EQ(dir.entries().size(), existing ? 2u : 1u) << "the export writes beside the target";
            if (GetParam() != Ending::DroppedAfterCreate) {
                // 40 pictures at 30 per second and 40 * 1600 = 64000 samples at 48000 Hz both last
                // 1.33 seconds, so the two tracks stay level.
                for (int i = 0; i < 40; ++i) {
                    ASSERT_TRUE(created->push_yuv420p(test::test_picture(64, 48, i)));
                    ASSERT_TRUE(created->push_audio(test::stereo_tone(i * 1600ULL, 1600)));
                }
            }
            if (GetParam() == Ending::FailedPush) {
                test::Yuv420pImage bad = test::test_picture(64, 48, 0);
                // The luma plane is now 3071 bytes, while width and height still ask for 64 * 48 =
                // 3072, so the push has to be refused.
                bad.y.pop_back();
                ASSERT_FALSE(created->push_yuv420p(bad));
            }
        }
        if (existing) {
            EXPECT_EQ(dir.entries(), std::vector<std::string>{"movie.mp4"});
            EXPECT_EQ(read_text(target), "the previous export");
        } else {
            EXPECT_TRUE(dir.entries().empty());
        }
    }
}

// The last argument names the instances. GoogleTest requires these names to be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(Endings, UnfinishedExportTest,
                         testing::Values(Ending::DroppedAfterCreate, Ending::DroppedMidway, Ending::FailedPush),
                         [](const testing::TestParamInfo<Ending>& info) {
                             switch (info.param) {
                                 case Ending::DroppedAfterCreate: return "DroppedAfterCreate";
                                 case Ending::DroppedMidway: return "DroppedMidway";
                                 case Ending::FailedPush: return "FailedPush";
                             }
                             return "";
                         });

TEST(OutputFileTest, FinishedExportReplacesTheExistingFile) {
    TempDir dir;
    const auto target = dir / "movie.mkv";
    write_text(target, "the previous export");
    auto created = VideoExport::create(target, small_config(false));
    ASSERT_TRUE(created) << created.error().message();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(created->push_yuv420p(test::test_picture(64, 48, i)));
    // Until it finishes, the old file is still what the target holds.
    EXPECT_EQ(read_text(target), "the previous export");
    // finish is called on an rvalue: it uses the export up, so nothing may be pushed to it
    // afterwards.
    ASSERT_TRUE(std::move(*created).finish());
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"movie.mkv"});
    // ffprobe's values are kept as text, hence "3". A missing entry would give an empty string and
    // fail the comparison.
    EXPECT_EQ(test::probe(target).first("video")["nb_read_frames"], "3");
}

// A finished export that keeps existing files: files that appear at its
// target and at the next path while it is being written stay byte for byte,
// and the file lands at the first path the landing offers that is free. With
// no path left it fails and leaves nothing of its own.
TEST(OutputFileTest, FinishedExportThatKeepsExistingFilesTakesTheNextFreePath) {
    for (const bool paths_left : {true, false}) {
        SCOPED_TRACE(paths_left ? "paths left" : "no path left");
        TempDir dir;
        const auto target = dir / "take.mp4";
        std::vector<std::filesystem::path> asked;
        // The callback holds asked and dir by reference, so both must outlive the landing. It gets
        // the path found taken and answers the next one to try.
        const Landing landing = Landing::keeping([&](const std::filesystem::path& taken) {
            asked.push_back(taken);
            // The number follows from the calls so far: the first call has size 1 and offers "take
            // 2.mp4", the second has size 2 and offers "take 3.mp4".
            const std::filesystem::path next = dir / ("take " + std::to_string(asked.size() + 1) + ".mp4");
            // Without paths left, the first call still offers "take 2.mp4" because 1 < 2, and the
            // second answers nothing. Both rounds therefore ask about the same two paths and
            // differ in the last answer.
            return paths_left || asked.size() < 2 ? std::optional(next) : std::nullopt;
        });
        auto created = VideoExport::create(target, small_config(false));
        ASSERT_TRUE(created) << created.error().message();
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(created->push_yuv420p(test::test_picture(64, 48, i)));
        // Both files are written after create and before finish, so the target was free when the
        // export started and the collision shows up at landing time.
        write_text(target, "a copy made meanwhile");
        write_text(dir / "take 2.mp4", "a second window's export");
        const auto finished = std::move(*created).finish(landing);
        EXPECT_EQ(read_text(target), "a copy made meanwhile");
        EXPECT_EQ(read_text(dir / "take 2.mp4"), "a second window's export");
        EXPECT_EQ(asked, (std::vector<std::filesystem::path>{target, dir / "take 2.mp4"}));
        if (paths_left) {
            ASSERT_TRUE(finished) << finished.error().message();
            EXPECT_EQ(finished->path, dir / "take 3.mp4");
            EXPECT_EQ(test::probe(finished->path).first("video")["nb_read_frames"], "3");
            // A space sorts before a dot, which puts "take 2.mp4" and "take 3.mp4" ahead of
            // "take.mp4".
            EXPECT_EQ(dir.entries(), (std::vector<std::string>{"take 2.mp4", "take 3.mp4", "take.mp4"}));
        } else {
            ASSERT_FALSE(finished);
            EXPECT_EQ(finished.error(), EncodeError::target_taken());
            EXPECT_EQ(dir.entries(), (std::vector<std::string>{"take 2.mp4", "take.mp4"}));
        }
    }
}

TEST(OutputFileTest, NamesAreLocalFilesNotProtocols) {
    // Names that FFmpeg would otherwise take for a protocol or a pipe.
    for (const std::string name : {"pipe:1.mp4", "concat:a.mp4", "data:x.mkv"}) {
        TempDir dir;
        auto created = VideoExport::create(dir / name, small_config(false));
        ASSERT_TRUE(created) << name << ": " << created.error().message();
        ASSERT_TRUE(created->push_yuv420p(test::test_picture(64, 48, 0)));
        ASSERT_TRUE(std::move(*created).finish()) << name;
        // A single entry with the full name, colon included, shows that the name was not split at
        // the prefix.
        EXPECT_EQ(dir.entries(), std::vector<std::string>{name});
    }
}

// The name already fills the limit, so a temporary name made by lengthening it would be refused by
// such a file system.
TEST(OutputFileTest, LongestFileNameStillWorks) {
    TempDir dir;
    const std::string name = std::string(251, 'n') + ".mkv";  // 255 bytes, the usual limit
    auto created = VideoExport::create(dir / name, small_config(false));
    ASSERT_TRUE(created) << created.error().message();
    ASSERT_TRUE(created->push_yuv420p(test::test_picture(64, 48, 0)));
    ASSERT_TRUE(std::move(*created).finish());
    EXPECT_EQ(dir.entries(), std::vector<std::string>{name});
}

TEST(OutputFileTest, RelativeTargetLandsInTheWorkingDirectory) {
    TempDir dir;
    const auto previous = std::filesystem::current_path();
    // The working directory belongs to the whole process. It is restored before the first
    // assertion, so a failure here cannot leave later tests running in the temporary directory.
    std::filesystem::current_path(dir.path());
    auto created = VideoExport::create("relative.mp4", small_config(false));
    std::filesystem::current_path(previous);
    ASSERT_TRUE(created) << created.error().message();
    ASSERT_TRUE(created->push_yuv420p(test::test_picture(64, 48, 0)));
    // The working directory is the old one again by now, so the file lands in dir only if the
    // export settled the location at creation.
    ASSERT_TRUE(std::move(*created).finish());
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"relative.mp4"});
}

}  // namespace
}  // namespace morvane::encoder
