#include "morvane/probe/probe.hpp"
#include "fixtures.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <expected>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace morvane::probe {

// Failure messages show the whole description.
void PrintTo(const MediaProbe& p, std::ostream* os) {
    *os << "{codec " << p.codec << ", rate " << p.frame_rate.num << "/" << p.frame_rate.den << ", duration "
        << p.duration_ticks << ", " << p.width << "x" << p.height << ", audio " << p.has_audio << ", image "
        << p.is_image << "}";
}

namespace {

using test::fixture;

// A case's test name: its file name with every character that is not a
// letter or digit as '_'.
template <class Case>
std::string file_test_name(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.file;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
}

struct Described {
    const char* file;
    MediaProbe expected;
};

void PrintTo(const Described& c, std::ostream* os) { *os << c.file; }

class ProbeDescribes : public ::testing::TestWithParam<Described> {};

TEST_P(ProbeDescribes, File) {
    const Described& c = GetParam();
    auto probed = probe(fixture(c.file));
    ASSERT_TRUE(probed.has_value()) << probed.error().message();
    EXPECT_EQ(*probed, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Media, ProbeDescribes,
                         ::testing::Values(
                             // Video with audio: 2 s at 25 fps.
                             Described{"av.mp4", {"h264", {25, 1}, 50, 160, 90, true, false}},
                             Described{"video_only.mkv", {"mpeg4", {15, 1}, 30, 96, 64, false, false}},
                             // 10 s at 30000/1001 is 299.7 frames, rounded down.
                             Described{"ntsc_10s.mov", {"h264", {30000, 1001}, 299, 64, 48, true, false}},
                             // Audio only: milliseconds, rounded down (1234.9 ms).
                             Described{"tone.wav", {"none", {1000, 1}, 1234, 0, 0, true, false}},
                             // Stills by name: five seconds at 1000/1.
                             Described{"still.png", {"png", {1000, 1}, 5000, 64, 48, false, true}},
                             Described{"photo.JPG", {"mjpeg", {1000, 1}, 5000, 80, 60, false, true}},
                             // An animated WebP is its first picture, the size of its canvas.
                             Described{"anim.webp", {"webp", {1000, 1}, 5000, 80, 60, false, true}},
                             // A movie named like a PNG is a still of its first video stream, and
                             // its sound does not count.
                             Described{"video_named.png", {"h264", {1000, 1}, 5000, 160, 90, false, true}},
                             // A PNG named like a movie is video: the image demuxer's rate and a
                             // container without a duration.
                             Described{"png_named.mov", {"png", {25, 1}, 0, 64, 48, false, false}},
                             // No average frame rate reported: 24/1.
                             Described{"elementary.mjpeg", {"mjpeg", {24, 1}, 0, 64, 48, false, false}}),
                         file_test_name<Described>);

// Files whose timestamps are not a plain count from zero: the media lasts
// from the file's first timestamp over all its streams to the last one's
// end, and the rate is the picture's real average.
INSTANTIATE_TEST_SUITE_P(FileTimeline, ProbeDescribes,
                         ::testing::Values(
                             // 75 frames at 30 fps and 60 at 24 fps: 135 frames in 5 s, which
                             // FFmpeg's average (8100/299) puts in 4.98 s.
                             Described{"vfr.mp4", {"h264", {27, 1}, 135, 96, 64, false, false}},
                             // Timestamps from 10 s to 15 s: 5 s, not the 15 s its header claims.
                             Described{"offset10.mkv", {"h264", {25, 1}, 125, 96, 64, false, false}},
                             // The picture from 0.5 s to 6.5 s beside the sound: 6.5 s.
                             Described{"late_picture.mp4", {"h264", {25, 1}, 162, 96, 64, true, false}},
                             // The sound 2 s past the picture's end.
                             Described{"long_sound.mp4", {"h264", {25, 1}, 125, 96, 64, true, false}},
                             // Cut to 70 %: as far as its packets can be read (4.04 s).
                             Described{"cut_short.mp4", {"h264", {25, 1}, 101, 96, 64, true, false}}),
                         file_test_name<Described>);

// Written live (a browser's or a camera's recorder): no Duration, no Cues.
// The media lasts as far as its packets go: 5 s at 25 fps.
INSTANTIATE_TEST_SUITE_P(LiveRecordings, ProbeDescribes,
                         ::testing::Values(Described{"live.webm", {"vp8", {25, 1}, 125, 96, 64, true, false}},
                                           Described{"live.mkv", {"h264", {25, 1}, 125, 96, 64, true, false}}),
                         file_test_name<Described>);

// A file cut short with its index at its end holds nothing that can be read.
TEST(ProbeFileTimeline, CutShortWithItsIndexAtTheEndIsRefused) {
    auto probed = probe(fixture("cut_short_index_end.mp4"));
    ASSERT_FALSE(probed.has_value());
    EXPECT_EQ(probed.error().kind(), ProbeError::Kind::FailedToOpen) << probed.error().message();
}

// MPEG-2 program streams in which some pictures carry no timestamp. FFmpeg's
// estimate spans only the timestamps its demuxer reads and misses untimed
// pictures at either end; the decoder delivers every picture, timed from its
// neighbours, and the duration counts them all.
INSTANTIATE_TEST_SUITE_P(ProgramStreams, ProbeDescribes,
                         ::testing::Values(
                             // Every picture timed: the estimate is right.
                             Described{"ps_timed.mpg", {"mpeg2video", {25, 1}, 120, 96, 48, false, false}},
                             // The first two pictures in decoding order untimed, the first
                             // frame among them.
                             Described{"ps_untimed_start.mpg", {"mpeg2video", {25, 1}, 120, 96, 48, false, false}},
                             // The last four untimed, the end of the file read on its own.
                             Described{"ps_untimed_end.mpg", {"mpeg2video", {25, 1}, 120, 96, 48, false, false}},
                             // The same, with no keyframe near the end to decode it from.
                             Described{"ps_one_keyframe_untimed_end.mpg",
                                       {"mpeg2video", {25, 1}, 120, 96, 48, false, false}},
                             // Small pictures sharing packets: the last timestamp is frame 178's.
                             Described{"ps_shared_packets.mpg", {"mpeg2video", {25, 1}, 200, 160, 48, false, false}}),
                         file_test_name<Described>);

// MP3 durations depend on the encoder's padding, so they are checked as the
// 1.5 s tone in milliseconds; cover art must not make the file a video.
TEST(ProbeAudioOnly, Mp3WithAndWithoutCoverArtIsAudioInMilliseconds) {
    for (const char* file : {"tone.mp3", "cover.mp3"}) {
        SCOPED_TRACE(file);
        auto probed = probe(fixture(file));
        ASSERT_TRUE(probed.has_value()) << probed.error().message();
        EXPECT_EQ(probed->codec, "none");
        EXPECT_EQ(probed->frame_rate, (models::Rational{1000, 1}));
        EXPECT_GE(probed->duration_ticks, 1500);
        EXPECT_LT(probed->duration_ticks, 1600);
        EXPECT_EQ(probed->width, 0u);
        EXPECT_EQ(probed->height, 0u);
        EXPECT_TRUE(probed->has_audio);
        EXPECT_FALSE(probed->is_image);
    }
    // The sleeve changes nothing about the description.
    EXPECT_EQ(probe(fixture("tone.mp3")), probe(fixture("cover.mp3")));
}

// An MP3's length is that of the sound its decoder delivers: the encoder's
// delay and padding named in the LAME header left out, and without that
// header every frame, whatever the bit rate suggests.
TEST(ProbeAudioOnly, Mp3LastsAsLongAsItsDecodedSound) {
    for (const char* file : {"tone.mp3", "vbr_piped.mp3"}) {
        SCOPED_TRACE(file);
        std::ifstream count(fixture(std::string(file) + ".samples"));
        std::int64_t samples = 0;
        ASSERT_TRUE(count >> samples);
        auto probed = probe(fixture(file));
        ASSERT_TRUE(probed.has_value()) << probed.error().message();
        EXPECT_EQ(probed->duration_ticks, samples * 1000 / 44100);
    }
}

// A sound whose container's length is missing (written live), stale (a
// stream-copy cut keeps the uncut file's) or guessed (a raw ADTS stream's,
// from its bit rate) lasts as long as the sound its decoder delivers, to
// the millisecond its timestamps are counted in.
TEST(ProbeAudioOnly, SoundWithoutATrueContainerLengthLastsAsLongAsItsDecodedSound) {
    struct Case {
        const char* file;
        std::int64_t rate;
    };
    for (const Case c :
         {Case{"live_opus.webm", 48000}, Case{"cut.opus", 48000}, Case{"cut.flac", 44100}, Case{"adts.aac", 44100}}) {
        SCOPED_TRACE(c.file);
        std::ifstream count(fixture(std::string(c.file) + ".placed.samples"));
        std::int64_t samples = 0;
        ASSERT_TRUE(count >> samples);
        auto probed = probe(fixture(c.file));
        ASSERT_TRUE(probed.has_value()) << probed.error().message();
        EXPECT_EQ(probed->frame_rate, (models::Rational{1000, 1}));
        EXPECT_NEAR(probed->duration_ticks, samples * 1000 / c.rate, 1);
        EXPECT_TRUE(probed->has_audio);
    }
}

struct Refused {
    const char* file;
    ProbeError::Kind kind;
    const char* message;
};

void PrintTo(const Refused& c, std::ostream* os) { *os << c.file; }

class ProbeRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(ProbeRefuses, File) {
    const Refused& c = GetParam();
    auto probed = probe(fixture(c.file));
    ASSERT_FALSE(probed.has_value()) << "probed as " << probed->codec;
    EXPECT_EQ(probed.error().kind(), c.kind);
    EXPECT_EQ(probed.error().message(), c.message);
    if (c.kind == ProbeError::Kind::FailedToOpen) {
        EXPECT_LT(probed.error().ffmpeg_error(), 0);
    }
}

constexpr auto kFailed = ProbeError::Kind::FailedToOpen;
constexpr auto kUnsupported = ProbeError::Kind::Unsupported;

INSTANTIATE_TEST_SUITE_P(
    Files, ProbeRefuses,
    ::testing::Values(
        // A video stream without a decoder, as a still and as a movie.
        Refused{"undecodable.png", kFailed, "failed to open media"},
        Refused{"undecodable.avi", kFailed, "failed to open media"},
        Refused{"sound_named.png", kUnsupported, "unsupported: image file has no decodable picture"},
        Refused{"text.png", kUnsupported, "unsupported: zero image dimensions"},
        Refused{"text.bmp", kUnsupported, "unsupported: zero video dimensions"},
        Refused{"subtitles.srt", kUnsupported, "unsupported: no video or audio stream found"},
        Refused{"notes.txt", kFailed, "failed to open media"}, Refused{"missing.mp4", kFailed, "failed to open media"},
        // Not regular files: a directory, and a FIFO that would block an
        // open until someone writes to it.
        Refused{"folder.mp4", kFailed, "failed to open media"}, Refused{"pipe.mp4", kFailed, "failed to open media"},
        // The playlist names a real video beside it, which must not be
        // opened on its behalf.
        Refused{"playlist.ffconcat", kFailed, "failed to open media"}),
    file_test_name<Refused>);

TEST(ProbePath, InvalidUtf8IsRefusedBeforeTheFileIsLookedAt) {
    // Neither file exists: the text of the path is judged first.
    auto probed = probe(fixture("bad\xff.mp4"));
    ASSERT_FALSE(probed.has_value());
    EXPECT_EQ(probed.error(), ProbeError::invalid_path());
    EXPECT_EQ(probed.error().message(), "path is not valid UTF-8");

    probed = probe(fixture("overlong\xc0\xaf.png"));
    ASSERT_FALSE(probed.has_value());
    EXPECT_EQ(probed.error().kind(), ProbeError::Kind::InvalidPath);
}

TEST(ProbePath, InteriorNulFailsToOpenRatherThanProbingAShorterName) {
    // Cut at the NUL the path would name av.mp4, which exists.
    std::string text = fixture("av.mp4").native() + std::string(1, '\0') + ".txt";
    auto probed = probe(std::filesystem::path(text));
    ASSERT_FALSE(probed.has_value());
    EXPECT_EQ(probed.error().kind(), ProbeError::Kind::FailedToOpen);
    EXPECT_EQ(probed.error().message(), "failed to open media");
}

TEST(ProbePath, RelativePathsAreResolvedAgainstTheWorkingDirectory) {
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(fixture(""));
    auto probed = probe("still.png");
    std::filesystem::current_path(previous);
    ASSERT_TRUE(probed.has_value()) << probed.error().message();
    EXPECT_EQ(probed->width, 64u);
}

std::size_t open_descriptors() {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

TEST(ProbeResources, NoFileStaysOpenAfterSuccessOrFailure) {
    const std::vector<const char*> files = {"av.mp4",        "tone.wav",        "cover.mp3",       "still.png",
                                            "png_named.mov", "undecodable.png", "undecodable.avi", "text.png",
                                            "text.bmp",      "subtitles.srt",   "notes.txt",       "playlist.ffconcat"};
    // Warm up once, so whatever FFmpeg keeps for the process is already open.
    for (const char* file : files) (void)probe(fixture(file));
    const std::size_t before = open_descriptors();
    for (int round = 0; round < 3; ++round) {
        for (const char* file : files) (void)probe(fixture(file));
    }
    EXPECT_EQ(open_descriptors(), before);
}

TEST(ProbeThreads, ConcurrentProbesAgreeWithSequentialOnes) {
    const std::vector<const char*> files = {"av.mp4", "ntsc_10s.mov", "cover.mp3", "still.png", "text.png"};
    std::vector<std::expected<MediaProbe, ProbeError>> sequential;
    for (const char* file : files) sequential.push_back(probe(fixture(file)));

    constexpr int kThreads = 4;
    std::vector<std::vector<std::expected<MediaProbe, ProbeError>>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (const char* file : files) results[t].push_back(probe(fixture(file)));
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& result : results) EXPECT_EQ(result, sequential);
}

}  // namespace
}  // namespace morvane::probe
