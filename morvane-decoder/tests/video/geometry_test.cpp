// Pictures seen otherwise than stored (a display matrix's turn or mirror,
// non-square pixels, odd sides, a still's EXIF orientation) leave the decoder
// as FFmpeg's own reading of the same file shows them: the frames at full
// size and at a preview's size, the thumbnail and the filmstrip tiles, each
// compared with the fixture script's raw frames of the ffmpeg command line.

#include "morvane/decoder/image.hpp"
#include "morvane/decoder/video/decoder.hpp"
#include "morvane/decoder/video/strip.hpp"
#include "morvane/decoder/video/thumbnail.hpp"
#include "support.hpp"

extern "C" {
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace morvane::decoder {
namespace {

namespace fs = std::filesystem;

fs::path geometry_fixture(const std::string& name) {
    const char* dir = std::getenv("MORVANE_FIXTURES");
    EXPECT_NE(dir, nullptr) << "MORVANE_FIXTURES is not set (run the tests through ctest)";
    return fs::path(dir ? dir : ".") / "geometry" / name;
}

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t even_up(std::uint32_t side) { return side + (side & 1U); }

// One 8-bit 4:2:0 picture, tightly packed: Y, then U and V of (n + 1) / 2
// samples a side.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;

    int chroma_width() const { return (width + 1) / 2; }
    int chroma_height() const { return (height + 1) / 2; }
    std::size_t plane_offset(int plane) const {
        const std::size_t luma = std::size_t(width) * height;
        const std::size_t chroma = std::size_t(chroma_width()) * chroma_height();
        return plane == 0 ? 0 : luma + chroma * std::size_t(plane - 1);
    }
};

// Every frame of FFmpeg's reading of a fixture.
std::vector<Picture> reading(const std::string& name, int width, int height) {
    const std::vector<std::uint8_t> all = read_bytes(geometry_fixture(name + ".yuv"));
    Picture shape{width, height, {}};
    const std::size_t frame_bytes = shape.plane_offset(2) + std::size_t(shape.chroma_width()) * shape.chroma_height();
    EXPECT_GT(all.size(), 0u);
    EXPECT_EQ(all.size() % frame_bytes, 0u) << name << " is not made of " << width << "x" << height << " frames";
    std::vector<Picture> frames;
    for (std::size_t at = 0; at + frame_bytes <= all.size(); at += frame_bytes) {
        frames.push_back(
            Picture{width, height, {all.begin() + std::ptrdiff_t(at), all.begin() + std::ptrdiff_t(at + frame_bytes)}});
    }
    return frames;
}

struct SwsDeleter {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

// The picture resized (and, for RGBA, converted) by swscale's area filter:
// the reading as a smaller picture of the decoder would show it.
std::vector<std::uint8_t> scaled(const Picture& picture, int width, int height, AVPixelFormat format) {
    std::unique_ptr<SwsContext, SwsDeleter> context(sws_getContext(
        picture.width, picture.height, AV_PIX_FMT_YUV420P, width, height, format, SWS_AREA, nullptr, nullptr, nullptr));
    EXPECT_TRUE(context);
    if (!context) return {};
    const std::uint8_t* src[4] = {};
    int src_stride[4] = {};
    for (int i = 0; i < 3; ++i) {
        src[i] = picture.bytes.data() + picture.plane_offset(i);
        src_stride[i] = i == 0 ? picture.width : picture.chroma_width();
    }
    std::vector<std::uint8_t> out;
    std::uint8_t* dst[4] = {};
    int dst_stride[4] = {};
    if (format == AV_PIX_FMT_RGBA) {
        out.resize(std::size_t(width) * height * 4);
        dst[0] = out.data();
        dst_stride[0] = width * 4;
    } else {
        const Picture shape{width, height, {}};
        out.resize(shape.plane_offset(2) + std::size_t(shape.chroma_width()) * shape.chroma_height());
        for (int i = 0; i < 3; ++i) {
            dst[i] = out.data() + shape.plane_offset(i);
            dst_stride[i] = i == 0 ? width : shape.chroma_width();
        }
    }
    sws_scale(context.get(), src, src_stride, 0, picture.height, dst, dst_stride);
    return out;
}

// The mean absolute difference over the picture's samples (every plane),
// comparing `frame`'s top-left corner of the picture's size.
double difference(const DecodedFrame& frame, const Picture& want) {
    EXPECT_EQ(frame.layout, FrameLayout::Yuv420p);
    if (frame.layout != FrameLayout::Yuv420p || frame.planes.size() != 3) return 255;
    double total = 0;
    std::size_t count = 0;
    for (int i = 0; i < 3; ++i) {
        const int width = i == 0 ? want.width : want.chroma_width();
        const int height = i == 0 ? want.height : want.chroma_height();
        const std::uint8_t* expected = want.bytes.data() + want.plane_offset(i);
        const Plane& plane = frame.planes[std::size_t(i)];
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                total += std::abs(int(plane.data[std::size_t(y) * plane.stride + std::size_t(x)]) -
                                  int(expected[std::size_t(y) * width + std::size_t(x)]));
                ++count;
            }
        }
    }
    return total / double(count);
}

double difference(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want) {
    EXPECT_EQ(got.size(), want.size());
    if (got.size() != want.size() || got.empty()) return 255;
    double total = 0;
    for (std::size_t i = 0; i < got.size(); ++i) total += std::abs(int(got[i]) - int(want[i]));
    return total / double(got.size());
}

// The RGBA picture against the reading frame it is nearest to: a thumbnail
// or tile is one frame of the file, and which one is not what is tested here.
double nearest_difference(const RgbaFrame& got, const std::vector<Picture>& frames) {
    double best = std::numeric_limits<double>::max();
    for (const Picture& frame : frames) {
        best = std::min(best, difference(got.pixels, scaled(frame, int(got.width), int(got.height), AV_PIX_FMT_RGBA)));
    }
    return best;
}

struct SeenCase {
    const char* file;
    std::uint32_t width;  // as seen
    std::uint32_t height;
};

std::ostream& operator<<(std::ostream& os, const SeenCase& c) { return os << c.file; }

class SeenAsFfmpegReadsIt : public ::testing::TestWithParam<SeenCase> {};

// Full-size frames are FFmpeg's pixels moved (turns, mirrors, odd sides) or
// resized with the same filter (sample aspect, 4:4:4 to 4:2:0); smaller
// pictures are resized from another size in another order.
constexpr double kFullSizeTolerance = 1.0;
constexpr double kResizedTolerance = 3.0;
// A filmstrip tile is a few dozen samples a side, each turned one averaging
// a few source rows where the reading's averages columns.
constexpr double kTileTolerance = 6.0;

TEST_P(SeenAsFfmpegReadsIt, AtFullSizeAtAPreviewSizeInTheThumbnailAndTheFilmstrip) {
    const SeenCase& c = GetParam();
    const fs::path path = geometry_fixture(c.file);
    const std::vector<Picture> frames = reading(c.file, int(c.width), int(c.height));
    ASSERT_EQ(frames.size(), 10u);

    auto decoder = Decoder::open_with(path, HwAccelMode::Off);
    ASSERT_TRUE(decoder) << decoder.error().message();
    auto preview_decoder = Decoder::open_with(path, HwAccelMode::Off);
    ASSERT_TRUE(preview_decoder) << preview_decoder.error().message();
    const FrameSize preview{even_up(c.width / 2), even_up(c.height / 2)};
    for (const int n : {0, 4, 9}) {
        SCOPED_TRACE(testing::Message() << "frame " << n);
        const std::int64_t pts = decoder->keyframe_index().rate_ticks_to_stream_ticks(n, models::Rational{10, 1});
        auto full = decoder->frame_at_ticks(pts);
        ASSERT_TRUE(full) << full.error().message();
        ASSERT_TRUE(*full);
        // Odd sides grow to the next even number; the picture lies in the
        // top-left corner.
        EXPECT_EQ((*full)->width, even_up(c.width));
        EXPECT_EQ((*full)->height, even_up(c.height));
        EXPECT_LE(difference(**full, frames[std::size_t(n)]), kFullSizeTolerance);
        if (c.width % 2 != 0) {
            const Plane& y = (*full)->planes[0];
            EXPECT_EQ(y.data[c.width], y.data[c.width - 1]) << "the added column repeats the last";
        }

        auto small = preview_decoder->frame_at_ticks(pts, preview);
        ASSERT_TRUE(small) << small.error().message();
        ASSERT_TRUE(*small);
        ASSERT_EQ((*small)->width, preview.width);
        ASSERT_EQ((*small)->height, preview.height);
        const Picture want{int(preview.width), int(preview.height),
                           scaled(frames[std::size_t(n)], int(preview.width), int(preview.height), AV_PIX_FMT_YUV420P)};
        EXPECT_LE(difference(**small, want), kResizedTolerance);
    }

    auto thumbnail = video_thumbnail(path, 160, 160);
    ASSERT_TRUE(thumbnail) << thumbnail.error().message();
    const double fit = std::min({160.0 / c.width, 160.0 / c.height, 1.0});
    EXPECT_EQ(thumbnail->width, std::uint32_t(std::lround(fit * c.width)));
    EXPECT_EQ(thumbnail->height, std::uint32_t(std::lround(fit * c.height)));
    EXPECT_LE(nearest_difference(*thumbnail, frames), kResizedTolerance) << "thumbnail";

    const std::array<double, 3> instants{0.0, 0.45, 0.85};
    std::vector<RgbaFrame> tiles(instants.size());
    std::size_t delivered = 0;
    auto strip = video_strip(path, instants, 96, 96, [&](std::size_t at, RgbaFrame tile) {
        tiles.at(at) = std::move(tile);
        ++delivered;
    });
    ASSERT_TRUE(strip) << strip.error().message();
    ASSERT_EQ(delivered, instants.size());
    for (const RgbaFrame& tile : tiles) {
        EXPECT_EQ(double(tile.width) / tile.height > 1.0, c.width > c.height);
        EXPECT_LE(nearest_difference(tile, frames), kTileTolerance) << "filmstrip tile";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SeenAsFfmpegReadsIt,
                         ::testing::Values(SeenCase{"upright.mp4", 320, 180}, SeenCase{"turn90.mp4", 180, 320},
                                           SeenCase{"turn270.mp4", 180, 320}, SeenCase{"turn180.mp4", 320, 180},
                                           SeenCase{"mirror.mp4", 320, 180}, SeenCase{"turn90_mirror.mp4", 180, 320},
                                           SeenCase{"pal_4x3.mp4", 768, 576}, SeenCase{"pal_16x9.mp4", 1024, 576},
                                           SeenCase{"odd_vp9.webm", 319, 179}, SeenCase{"odd_444.mp4", 319, 179},
                                           SeenCase{"odd_444_turn90.mp4", 179, 319},
                                           // Pixels ninety times wider than tall: square ones.
                                           SeenCase{"absurd_sar.mp4", 320, 180}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             std::replace_if(
                                 name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                             return name;
                         });

TEST(SeenAsFfmpegReadsIt, AStillIsTurnedByItsExifOrientation) {
    for (const auto& [file, tag] : {std::pair{"exif6.jpg", 6}, std::pair{"exif5.jpg", 5}}) {
        SCOPED_TRACE(file);
        const std::vector<std::uint8_t> want = read_bytes(geometry_fixture(std::string(file) + ".rgba"));
        auto picture = decode_image(geometry_fixture(file), 4096, 4096);
        ASSERT_TRUE(picture) << picture.error().message();
        // Stored 320x180.
        EXPECT_EQ(picture->width, 180u);
        EXPECT_EQ(picture->height, 320u);
        EXPECT_LE(difference(picture->pixels, want), kResizedTolerance) << "orientation " << tag;
    }
}

// A 1080i50 H.264 recording in MPEG-TS with a single keyframe: the seek
// into it lands past the keyframe, where nothing decodes.
TEST(SeenAsFfmpegReadsIt, AnInterlacedTransportStreamHasAThumbnailAndTiles) {
    const fs::path path = geometry_fixture("interlaced.mts");
    const std::vector<Picture> first = reading("interlaced.mts", 1920, 1080);
    ASSERT_EQ(first.size(), 1u);

    auto thumbnail = video_thumbnail(path, 160, 160);
    ASSERT_TRUE(thumbnail) << thumbnail.error().message();
    EXPECT_EQ(thumbnail->width, 160u);
    EXPECT_EQ(thumbnail->height, 90u);
    EXPECT_LE(nearest_difference(*thumbnail, first), kResizedTolerance);

    // As the filmstrip asks, half a frame on from each instant: the picture
    // starts 5 ms after the sound.
    const std::array<double, 3> instants{0.02, 0.52, 0.92};
    std::size_t delivered = 0;
    auto strip = video_strip(path, instants, 96, 54, [&](std::size_t, RgbaFrame tile) {
        EXPECT_EQ(tile.width, 96u);
        ++delivered;
    });
    ASSERT_TRUE(strip) << strip.error().message();
    EXPECT_EQ(delivered, instants.size());
}

}  // namespace
}  // namespace morvane::decoder
