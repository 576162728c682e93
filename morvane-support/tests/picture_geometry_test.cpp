// How a stored picture is seen: the EXIF orientation table agrees with the
// display matrix FFmpeg's JPEG decoder gives each of the eight tags (the
// matrix is read first, the tag where a decoder gives only the tag), and the
// size as seen is the stored size widened by the sample aspect ratio, its
// sides swapped by a quarter turn.
#include "morvane/support/ffmpeg/picture_geometry.hpp"
#include "morvane/support/ffmpeg/decode.hpp"
#include "morvane/support/ffmpeg/init.hpp"
#include "morvane/support/ffmpeg/input.hpp"
#include "morvane/support/test/log_capture.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace morvane::support::ffmpeg {
namespace {

std::filesystem::path geometry_fixture(const std::string& name) {
    const char* dir = std::getenv("MORVANE_FIXTURES");
    EXPECT_NE(dir, nullptr) << "MORVANE_FIXTURES is not set (run the tests through ctest)";
    return std::filesystem::path(dir ? dir : ".") / "geometry" / name;
}

// The first decoded picture of a still.
FramePtr first_picture(const std::filesystem::path& path) {
    auto input = open_local_input(path);
    EXPECT_TRUE(input);
    if (!input) return nullptr;
    const int stream = av_find_best_stream(input->get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    EXPECT_GE(stream, 0);
    if (stream < 0) return nullptr;
    const AVCodecParameters* par = (*input)->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    EXPECT_GE(avcodec_parameters_to_context(decoder.get(), par), 0);
    EXPECT_GE(avcodec_open2(decoder.get(), codec, nullptr), 0);
    PacketPtr packet = make_packet();
    FramePtr frame = make_frame();
    bool eof_sent = false;
    auto got = receive_frame(**input, stream, *decoder, *packet, eof_sent, *frame);
    EXPECT_TRUE(got && *got);
    return got && *got ? std::move(frame) : nullptr;
}

TEST(PictureGeometry, TheExifTableAgreesWithTheJpegDecodersMatrices) {
    ASSERT_TRUE(ensure_initialised());
    for (int tag = 1; tag <= 8; ++tag) {
        SCOPED_TRACE(testing::Message() << "orientation " << tag);
        FramePtr picture = first_picture(geometry_fixture("exif" + std::to_string(tag) + ".jpg"));
        ASSERT_TRUE(picture);
        const Orientation expected = orientation_of_exif(tag);
        if (const AVFrameSideData* side = av_frame_get_side_data(picture.get(), AV_FRAME_DATA_DISPLAYMATRIX)) {
            EXPECT_EQ(orientation_of_matrix(reinterpret_cast<const std::int32_t*>(side->data)), expected);
        } else {
            EXPECT_TRUE(expected.upright());
        }
        EXPECT_EQ(frame_orientation(*picture), expected);
        // A decoder that gives only the tag.
        av_frame_remove_side_data(picture.get(), AV_FRAME_DATA_DISPLAYMATRIX);
        EXPECT_EQ(frame_orientation(*picture), expected);
    }
    EXPECT_TRUE(orientation_of_exif(0).upright());
    EXPECT_TRUE(orientation_of_exif(9).upright());
    const std::int32_t degenerate[9] = {};
    EXPECT_TRUE(orientation_of_matrix(degenerate).upright());
}

TEST(PictureGeometry, TheSizeAsSeen) {
    struct Case {
        std::uint32_t width, height;
        AVRational sample_aspect;
        Orientation orientation;
        SeenSize seen;
    };
    const Case cases[] = {
        {720, 576, {16, 15}, {}, {768, 576}},
        {720, 576, {64, 45}, {}, {1024, 576}},
        {720, 480, {8, 9}, {}, {640, 480}},
        {1920, 1080, {1, 1}, {1, false}, {1080, 1920}},
        {1920, 1080, {1, 1}, {3, true}, {1080, 1920}},
        {1920, 1080, {1, 1}, {2, true}, {1920, 1080}},
        {720, 576, {64, 45}, {1, false}, {576, 1024}},
        {1917, 1079, {1, 1}, {}, {1917, 1079}},
        // Unknown, broken or absurd ratios are square pixels: beyond 1:4 or
        // 4:1 no real pixel is so shaped.
        {720, 576, {0, 1}, {}, {720, 576}},
        {720, 576, {1, 0}, {}, {720, 576}},
        {720, 576, {1000, 1}, {}, {720, 576}},
        {320, 180, {90, 1}, {}, {320, 180}},
        {720, 576, {4, 1}, {}, {2880, 576}},
        {720, 576, {1, 4}, {}, {180, 576}},
        {720, 576, {401, 100}, {}, {720, 576}},
        {720, 576, {100, 401}, {}, {720, 576}},
        // Nor is a ratio that widens the picture past what the compositor and
        // the encoder take; one that reaches it is.
        {4096, 2160, {3, 1}, {}, {4096, 2160}},
        {4096, 2160, {2, 1}, {}, {8192, 2160}},
        {10000, 100, {1, 2}, {}, {5000, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.sample_aspect.num << ":"
                                        << c.sample_aspect.den << " turns " << c.orientation.quarter_turns);
        EXPECT_EQ(seen_size(c.width, c.height, c.sample_aspect, c.orientation), c.seen);
    }
}

// A stream whose header claims pixels ninety times wider than tall is read
// with square pixels, and the log says why.
TEST(PictureGeometry, AnAbsurdSampleAspectIsNotAppliedAndIsLogged) {
    ASSERT_TRUE(ensure_initialised());
    auto input = open_local_input(geometry_fixture("absurd_sar.mp4"));
    ASSERT_TRUE(input);
    const int index = av_find_best_stream(input->get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    ASSERT_GE(index, 0);
    AVStream& stream = *(*input)->streams[index];
    const AVRational claimed = av_guess_sample_aspect_ratio(input->get(), &stream, nullptr);
    ASSERT_EQ(claimed.num, 90 * claimed.den) << "the fixture claims 90:1";
    test::LogCapture log;
    const AVRational used = sample_aspect(**input, stream);
    const std::string& text = log.text();
    EXPECT_TRUE(square_pixels(used));
    EXPECT_EQ(test::count_lines_with(text, "sample aspect ratio not applied"), 1) << text;
    EXPECT_EQ(test::count_lines_with(text, "90:1"), 1) << text;
}

}  // namespace
}  // namespace morvane::support::ffmpeg
