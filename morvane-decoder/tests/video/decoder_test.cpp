// Opening decoders: decode threads, hardware decoding and refused inputs.

#include "morvane/decoder/video/decoder.hpp"
#include "ffmpeg.hpp"
#include "morvane/decoder/image.hpp"
#include "morvane/decoder/video/scale.hpp"
#include "morvane/decoder/video/strip.hpp"
#include "morvane/decoder/video/thumbnail.hpp"
#include "support.hpp"
#include "video/hwaccel.hpp"

extern "C" {
#include <libavutil/hwcontext.h>
}

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace morvane::decoder {
namespace {

using test::fixture;
using test::ThreadsEnv;

// The size, variable and processor count are all passed in, so these results do not depend on the
// machine. The second expected field says whether frame threading is on, and it is off whenever
// the count is one.
TEST(FrameThreading, EnvironmentOverridesTheAutomaticCount) {
    struct Case {
        std::optional<std::string_view> env;
        std::uint32_t width, height;
        std::size_t available;
        FrameThreading expected;
    };
    // The memory cap agrees with 1.5 bytes a pixel: five 3840x2160 frames take 62,208,000 bytes,
    // which fits four times into 268,435,456, and five 7680x4320 frames fit once. At 1920x1080 it
    // would allow 17, so the limit of 16 decides. An unknown processor count (0) counts as 4, and
    // a zero side leaves the cap out. Among set values, one leading plus and leading zeros are
    // accepted, and the largest 64-bit number still parses while the next one up is ignored.
    const Case cases[] = {
        // Automatic: processors up to 16, capped by 256 MiB for five frames.
        {std::nullopt, 1920, 1080, 16, {16, true}},
        {std::nullopt, 3840, 2160, 16, {4, true}},
        {std::nullopt, 7680, 4320, 16, {1, false}},
        {std::nullopt, 1920, 1080, 32, {16, true}},
        {std::nullopt, 1920, 1080, 0, {4, true}},
        {std::nullopt, 1920, 1080, 1, {1, false}},
        {std::nullopt, 1, 1, 16, {16, true}},
        {std::nullopt, 0, 1080, 16, {16, true}},
        {std::nullopt, 7680, 0, 16, {16, true}},
        // Valid values win, without bound or cap.
        {"0", 1920, 1080, 16, {1, false}},
        {"1", 1920, 1080, 16, {1, false}},
        {"+8", 1920, 1080, 16, {8, true}},
        {"64", 7680, 4320, 16, {64, true}},
        {"007", 7680, 4320, 16, {7, true}},
        {"18446744073709551615", 16, 16, 16, {18446744073709551615ull, true}},
        // Anything else is ignored.
        {"-3", 1920, 1080, 16, {16, true}},
        {" 8", 3840, 2160, 16, {4, true}},
        {"8 ", 3840, 2160, 16, {4, true}},
        {"", 3840, 2160, 16, {4, true}},
        {"+", 3840, 2160, 16, {4, true}},
        {"++8", 3840, 2160, 16, {4, true}},
        {"twelve", 3840, 2160, 16, {4, true}},
        {"8a", 3840, 2160, 16, {4, true}},
        {"18446744073709551616", 3840, 2160, 16, {4, true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frame_threading_for(c.width, c.height, c.env, c.available), c.expected)
            << (c.env ? std::string(*c.env) : "(unset)") << " " << c.width << "x" << c.height << " on " << c.available;
    }
}

// Each block ends before the next begins, so the override is undone in between; a value remembered
// from the first call would fail the later checks.
TEST(FrameThreading, ReadsTheEnvironmentAtEveryCall) {
    {
        ThreadsEnv env("3");
        EXPECT_EQ(frame_threading(7680, 4320), (FrameThreading{3, true}));
    }
    {
        ThreadsEnv env("\xff\xfe");  // not valid Unicode: ignored
        // The memory cap brings the automatic count at this size down to one on any machine, so an
        // ignored variable gives the same answer everywhere.
        EXPECT_EQ(frame_threading(7680, 4320), (FrameThreading{1, false}));
    }
    ThreadsEnv env(nullptr);
    EXPECT_EQ(frame_threading(7680, 4320), (FrameThreading{1, false}));
}

// The settings are read back from the FFmpeg context the decoder opened: a count of 3 selects
// frame threading, while both 0 and 1 give one thread with no threading type.
TEST(DecoderOpen, SoftwareDecodingUsesTheConfiguredThreads) {
    struct Case {
        const char* env;
        int thread_count;
        int thread_type;
    };
    for (const Case& c : {Case{"3", 3, FF_THREAD_FRAME}, Case{"0", 1, 0}, Case{"1", 1, 0}}) {
        ThreadsEnv env(c.env);
        auto decoder = Decoder::open_with(fixture("numbered_gop30.mp4"), HwAccelMode::Off);
        ASSERT_TRUE(decoder) << decoder.error().message();
        EXPECT_EQ(decoder->codec_context()->thread_count, c.thread_count) << c.env;
        EXPECT_EQ(decoder->codec_context()->thread_type, c.thread_type) << c.env;
        // Frame threading delays output; the frames must still be exact.
        for (int n : {0, 1, 2, 45, 44, 199}) {
            // Frames in this file are 512 ticks apart, so frame 45 is asked for at 23,040.
            auto frame = decoder->frame_at_ticks(n * 512);
            // Two layers are checked: the outer one is empty on an error, the inner one when there
            // is no frame to give.
            ASSERT_TRUE(frame && *frame) << c.env << " frame " << n;
            EXPECT_EQ(test::frame_number(**frame), n) << c.env;
        }
    }
}

TEST(DecoderOpen, ReportsSizeRangeAndIndex) {
    auto decoder = Decoder::open_with(fixture("numbered_gop30.mp4"), HwAccelMode::Off);
    ASSERT_TRUE(decoder) << decoder.error().message();
    EXPECT_EQ(decoder->width(), 160u);
    EXPECT_EQ(decoder->height(), 48u);
    EXPECT_FALSE(decoder->full_range());
    EXPECT_FALSE(decoder->hardware());
    // No frame has been asked for yet, so there is no last timestamp.
    EXPECT_FALSE(decoder->last_pts());
    // Seven keyframes fit one every 30 frames: 0, 30 and so on up to 180, with frame 199 in the
    // last group.
    EXPECT_EQ(decoder->keyframe_index().keyframes.size(), 7u);
    EXPECT_TRUE(decoder->keyframe_index().belongs_to(fixture("numbered_gop30.mp4")));

    // A JPEG opens as a one-frame video in full-range 4:2:0.
    auto still = Decoder::open_with(fixture("still.jpg"), HwAccelMode::Off);
    ASSERT_TRUE(still) << still.error().message();
    EXPECT_TRUE(still->full_range());
    // The time comes from the index, so the test does not assume that a still starts at tick 0.
    auto frame = still->frame_at_ticks(still->keyframe_index().keyframes.front());
    ASSERT_TRUE(frame && *frame);
    EXPECT_TRUE((*frame)->full_range);
    EXPECT_EQ((*frame)->layout, FrameLayout::Yuv420p);
    EXPECT_EQ((*frame)->width, 320u);
}

// Whether this machine can create the platform's hardware device at all.
bool hardware_device_available() {
    AVBufferRef* device = nullptr;
    // A negative return means failure and leaves the device null, which av_buffer_unref accepts,
    // so the release below needs no branch.
    int ret = av_hwdevice_ctx_create(&device, hwaccel::backend_device_type(), nullptr, nullptr, 0);
    av_buffer_unref(&device);
    return ret >= 0;
}

TEST(HwAccel, RequiredFailsWithoutHardwareAndLogsNothing) {
    if (hardware_device_available()) GTEST_SKIP() << "this machine has a hardware decoding device";
    test::LogCapture capture;
    auto decoder = Decoder::open_with(fixture("numbered_gop30.mp4"), HwAccelMode::Required);
    // The log is taken before the checks, so it holds what opening the decoder wrote and nothing
    // later.
    const std::string logged = capture.text();
    ASSERT_FALSE(decoder);
    EXPECT_EQ(decoder.error().kind(), DecodeError::Kind::HwAccelUnavailable);
    EXPECT_EQ(decoder.error().text(), hwaccel::backend_name());
    EXPECT_EQ(decoder.error().message(), std::string("hardware acceleration unavailable: ") + hwaccel::backend_name());
    // In this mode the failure travels in the error alone; the probe's log lines belong to the
    // automatic mode tested below.
    EXPECT_EQ(test::count_lines_with(logged, "morvane_decoder::video::hwaccel"), 0) << logged;
}

TEST(HwAccel, AutoFallsBackToSoftwareWithItsLogLines) {
    if (hardware_device_available()) GTEST_SKIP() << "this machine has a hardware decoding device";
    test::LogCapture capture;
    auto decoder = Decoder::open_with(fixture("numbered_gop30.mp4"), HwAccelMode::Auto);
    const std::string logged = capture.text();
    ASSERT_TRUE(decoder) << decoder.error().message();
    EXPECT_FALSE(decoder->hardware());
    EXPECT_EQ(decoder->codec_context()->hw_device_ctx, nullptr);
    const std::string backend = hwaccel::backend_name();
    // Each line must appear exactly once, so probing twice in one open would fail here. The text
    // is matched to the letter, including the two spaces after "info", which pad it to the width
    // of "debug".
    EXPECT_EQ(test::count_lines_with(logged,
                                     "debug morvane_decoder::video::hwaccel: hwaccel probe failed backend=" + backend +
                                         " error=\"hardware acceleration unavailable: " + backend + "\""),
              1)
        << logged;
    EXPECT_EQ(test::count_lines_with(
                  logged, "info  morvane_decoder::video::hwaccel: hwaccel unavailable, using software decode"),
              1)
        << logged;
    // Falling back must leave a working decoder and not just an open one: tick 51,200 has to show
    // frame 100.
    auto frame = decoder->frame_at_ticks(100 * 512);
    ASSERT_TRUE(frame && *frame);
    EXPECT_EQ(test::frame_number(**frame), 100);
}

// FFmpeg hands the offered formats over as a list ended by AV_PIX_FMT_NONE. The hardware format
// wins even from second place; without it the first entry is taken, here NV12 and not the more
// common YUV420P; an empty list gives back its own end marker. The context argument is null, so
// the choice has to come from the list alone.
TEST(HwAccel, PixelFormatChoiceFallsBackToTheFirstOffered) {
    const AVPixelFormat hw = hwaccel::backend_pixel_format();
    const std::vector<AVPixelFormat> with_hw{AV_PIX_FMT_YUV420P, hw, AV_PIX_FMT_NV12, AV_PIX_FMT_NONE};
    const std::vector<AVPixelFormat> without{AV_PIX_FMT_NV12, AV_PIX_FMT_YUV420P, AV_PIX_FMT_NONE};
    const std::vector<AVPixelFormat> empty{AV_PIX_FMT_NONE};
    EXPECT_EQ(hwaccel::select_hw_pixel_format(nullptr, with_hw.data()), hw);
    EXPECT_EQ(hwaccel::select_hw_pixel_format(nullptr, without.data()), AV_PIX_FMT_NV12);
    EXPECT_EQ(hwaccel::select_hw_pixel_format(nullptr, empty.data()), AV_PIX_FMT_NONE);
}

// Every entry point refuses what is not a local regular media file, with the
// same error, without blocking or touching the network.
TEST(RefusedInput, EveryEntryPointGivesTheSameError) {
    test::TempDir dir;
    const auto fifo = dir.path() / "pipe.mp4";
    // Opening a pipe for reading waits for a writer, and this one has none: an entry point that
    // opened it in the ordinary way would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Playlist-style inputs that would make FFmpeg open further files.
    const auto playlist = dir.path() / "list.m3u8";
    // The segment really exists beside the playlist, so a refusal cannot come from a missing file.
    // The same goes for clip.mp4 and the concat list below.
    std::filesystem::copy_file(fixture("numbered_gop30.ts"), dir.path() / "segment.ts");
    // The unnamed stream closes at the end of the statement, so the playlist is completely on disk
    // before any case opens it.
    std::ofstream(playlist) << "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:8.0,\nsegment.ts\n#EXT-X-ENDLIST\n";
    const auto concat = dir.path() / "list.mp4";
    std::filesystem::copy_file(fixture("numbered_gop30.mp4"), dir.path() / "clip.mp4");
    // The script carries an .mp4 name, so its extension does not give it away; FFmpeg can
    // recognise such a list by its first line.
    std::ofstream(concat) << "ffconcat version 1.0\nfile clip.mp4\n";

    struct Case {
        std::filesystem::path path;
        DecodeError::Kind kind;
        std::string message;
    };
    const std::string open_failed = "failed to open media";
    // Most cases fail as media that cannot be opened. The last two are told apart as unsupported:
    // a path that is not valid UTF-8, and a sound file that opens properly but has no video
    // stream.
    const std::vector<Case> cases{
        {fixture("empty.mp4"), DecodeError::Kind::FailedToOpen, open_failed},
        {fixture("text.mp4"), DecodeError::Kind::FailedToOpen, open_failed},
        {fixture("truncated.mp4"), DecodeError::Kind::FailedToOpen, open_failed},
        {fixture("does-not-exist.mp4"), DecodeError::Kind::FailedToOpen, open_failed},
        {dir.path(), DecodeError::Kind::FailedToOpen, open_failed},
        {fifo, DecodeError::Kind::FailedToOpen, open_failed},
        {"/dev/zero", DecodeError::Kind::FailedToOpen, open_failed},
        {"http://127.0.0.1:9/clip.mp4", DecodeError::Kind::FailedToOpen, open_failed},
        {"concat:" + fixture("numbered_gop30.mp4").string(), DecodeError::Kind::FailedToOpen, open_failed},
        {playlist, DecodeError::Kind::FailedToOpen, open_failed},
        {concat, DecodeError::Kind::FailedToOpen, open_failed},
        {std::string("/tmp/bad-\xff\xfe.mp4"), DecodeError::Kind::Unsupported, "unsupported: path is not valid UTF-8"},
        {fixture("audio_only.m4a"), DecodeError::Kind::Unsupported, "unsupported: no video stream found"},
    };
    const double instants[] = {1.0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        // The ASSERT checks end the whole test at the first input that gets through, because
        // reading the error of a successful result would make no sense. The cases after it are
        // then not tried.
        auto decoder = Decoder::open_with(c.path, HwAccelMode::Off);
        ASSERT_FALSE(decoder);
        EXPECT_EQ(decoder.error().kind(), c.kind);
        EXPECT_EQ(decoder.error().message(), c.message);

        auto index = KeyframeIndex::build(c.path);
        ASSERT_FALSE(index);
        EXPECT_EQ(index.error().message(), c.message);

        auto thumbnail = video_thumbnail(c.path, 64, 64);
        ASSERT_FALSE(thumbnail);
        EXPECT_EQ(thumbnail.error().message(), c.message);

        // The strip hands out pictures through a callback while it works, so the count shows that
        // the refusal came before any picture was delivered.
        int delivered = 0;
        auto strip = video_strip(c.path, instants, 64, 32, [&](std::size_t, RgbaFrame) { ++delivered; });
        ASSERT_FALSE(strip);
        EXPECT_EQ(strip.error().message(), c.message);
        EXPECT_EQ(delivered, 0);

        auto image = decode_image(c.path, 64, 64);
        ASSERT_FALSE(image);
        // decode_image shares the messages of the other entry points except for the file without
        // video, where it speaks of a picture instead of a stream.
        EXPECT_EQ(image.error().message(),
                  c.kind == DecodeError::Kind::Unsupported && c.message == "unsupported: no video stream found"
                      ? "unsupported: no decodable picture in image file"
                      : c.message);
    }
}

// The FFmpeg code stays out of the message and is read through ffmpeg_error(), so the text is the
// same whatever the code was.
TEST(DecodeErrorText, FixedTextsPerVariant) {
    EXPECT_EQ(DecodeError::failed_to_open(-5).message(), "failed to open media");
    EXPECT_EQ(DecodeError::demux(-5).message(), "demuxer read failed");
    EXPECT_EQ(DecodeError::decode(-5).message(), "decode failed");
    EXPECT_EQ(DecodeError::decode(-5).ffmpeg_error(), -5);
    EXPECT_EQ(DecodeError::unsupported("no video stream found").message(), "unsupported: no video stream found");
    // Formatting the error directly must give the same form of text as message() does.
    EXPECT_EQ(fmt::format("{}", DecodeError::hw_accel_unavailable("videotoolbox")),
              "hardware acceleration unavailable: videotoolbox");
    EXPECT_EQ(DecodeError::stopped().message(), "decode stopped");
}

}  // namespace
}  // namespace morvane::decoder

namespace morvane::decoder {
namespace {

// The samples a frame shows, plane by plane, without row padding.
std::vector<std::vector<std::uint8_t>> visible(const DecodedFrame& frame) {
    // Rows are copied one at a time by stride, because two frames with equal pictures may be
    // padded differently and would not compare equal as raw buffers. A 160x48 frame gives 160x48
    // luma samples and 80x24 for each chroma plane.
    std::vector<std::vector<std::uint8_t>> planes;
    for (std::size_t i = 0; i < frame.planes.size(); ++i) {
        const std::size_t rows = i == 0 ? frame.height : frame.height / 2;
        const std::size_t columns = i == 0 ? frame.width : (frame.width + 1) / 2;
        std::vector<std::uint8_t>& plane = planes.emplace_back();
        for (std::size_t r = 0; r < rows; ++r) {
            const auto row = frame.planes[i].data.begin() + static_cast<std::ptrdiff_t>(r * frame.planes[i].stride);
            plane.insert(plane.end(), row, row + static_cast<std::ptrdiff_t>(columns));
        }
    }
    return planes;
}

// A frame asked for at another size is the frame scale_yuv420p makes of the
// full-size one, on the walk forward, on the same frame again and after
// seeking back; one asked for at its own size is the frame itself.
TEST(DecoderDelivery, AFrameAskedForAtASizeIsTheResizedFrame) {
    // Two decoders on the same file keep the resized requests apart from the reference ones: the
    // full-size frame cannot come from a state the sized request left behind.
    auto sized = Decoder::open_with(fixture("numbered_gop30.mp4"), HwAccelMode::Off);
    auto plain = Decoder::open_with(fixture("numbered_gop30.mp4"), HwAccelMode::Off);
    ASSERT_TRUE(sized && plain);
    const auto ticks = [&](std::int64_t n) {
        // Frame numbers are counted at 25 a second and converted to the stream's own ticks, so
        // frame 40 stands for 1.6 s.
        return plain->keyframe_index().rate_ticks_to_stream_ticks(n, models::Rational{25, 1});
    };
    struct Step {
        std::int64_t frame;
        FrameSize size;
    };
    // The steps depend on their order. Frames 0 to 2 walk forward, the second request for 2
    // repeats a frame already delivered, 40 jumps ahead with a different size, and 3 goes back
    // with the first size again. Frame 4 is asked for at the file's own 160x48, and 5 returns to
    // the smaller size, so a size kept from the step before would be noticed.
    const Step steps[] = {{0, {96, 32}},  {1, {96, 32}}, {2, {96, 32}},  {2, {96, 32}},
                          {40, {64, 24}}, {3, {96, 32}}, {4, {160, 48}}, {5, {96, 32}}};
    for (const Step& step : steps) {
        auto got = sized->frame_at_ticks(ticks(step.frame), step.size);
        auto full = plain->frame_at_ticks(ticks(step.frame));
        ASSERT_TRUE(got && full && *got && *full) << "frame " << step.frame;
        auto expected = scale_yuv420p(**full, step.size.width, step.size.height);
        ASSERT_TRUE(expected);
        // The samples must be identical, not merely close, so delivery at a size has to give the
        // same result as scaling the full frame afterwards.
        EXPECT_EQ(visible(**got), visible(*expected))
            << "frame " << step.frame << " at " << step.size.width << "x" << step.size.height;
        // Resizing must also carry the timestamp and the range over, which the sample comparison
        // cannot see.
        EXPECT_EQ(std::tie((*got)->width, (*got)->height, (*got)->pts, (*got)->full_range),
                  std::tie(expected->width, expected->height, expected->pts, expected->full_range));
    }
}

}  // namespace
}  // namespace morvane::decoder
