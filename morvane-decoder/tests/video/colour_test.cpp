// The colour a decoded frame says it is in: the stream's tagged matrix and range, BT.601
// when untagged, also for frames first brought to 4:2:0 (4:4:4, 10-bit; RGB is written
// as BT.601 studio range); the same for frames resized on delivery. Thumbnails, the decoder's own
// RGB pictures, read each file as FFmpeg does.

#include "morvane/decoder/video/decoder.hpp"
#include "morvane/decoder/video/thumbnail.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace morvane::decoder {
namespace {

using support::YuvMatrix;

struct ColourCase {
    const char* file;
    YuvMatrix matrix;
    bool full_range;
};

constexpr ColourCase kCases[] = {
    {"colour_untagged.mp4", YuvMatrix::Bt601, false},
    {"colour_bt709.mp4", YuvMatrix::Bt709, false},
    {"colour_bt709_full.mp4", YuvMatrix::Bt709, true},
    // Brought to 4:2:0 in its own matrix and range.
    {"colour_bt709_444.mp4", YuvMatrix::Bt709, false},
    {"colour_bt2020_10bit.mp4", YuvMatrix::Bt2020, false},
    // swscale writes RGB as BT.601 studio range.
    {"colour_gbrp.mkv", YuvMatrix::Bt601, false},
};

TEST(FrameColour, FramesCarryTheStreamsMatrixAndRange) {
    for (const ColourCase& c : kCases) {
        SCOPED_TRACE(c.file);
        auto decoder = Decoder::open_with(test::fixture(c.file), HwAccelMode::Off);
        ASSERT_TRUE(decoder.has_value()) << decoder.error().message();
        EXPECT_EQ(decoder->matrix(), c.matrix);
        EXPECT_EQ(decoder->full_range(), c.full_range);
        const std::int64_t second = decoder->keyframe_index().keyframes.front() + 1;
        for (const std::optional<FrameSize> size : {std::optional<FrameSize>(), std::optional(FrameSize{160, 120})}) {
            SCOPED_TRACE(size ? "resized on delivery" : "as decoded");
            auto frame = size ? decoder->frame_at_ticks(second, *size) : decoder->frame_at_ticks(second);
            ASSERT_TRUE(frame.has_value()) << frame.error().message();
            ASSERT_TRUE(frame->has_value());
            EXPECT_EQ((*frame)->layout, FrameLayout::Yuv420p);
            EXPECT_EQ((*frame)->matrix, c.matrix);
            EXPECT_EQ((*frame)->full_range, c.full_range);
        }
    }
}

// Full-range pictures stay full range through every conversion the decoder
// makes: 10-bit taken to 8, 4:4:4 to 4:2:0, and pictures reshaped (an odd
// size, a quarter turn, pixels wider than square). The luma samples delivered
// are FFmpeg's full-range reading of the same picture at the size as seen,
// not its studio-range one (which would lift black to 16 and white to 235).
TEST(FrameColour, FullRangePicturesKeepTheirSamplesOnEveryPath) {
    struct Case {
        const char* file;
        std::uint32_t width;
        std::uint32_t height;
    };
    for (const Case c : {Case{"full_ramp_10bit.mp4", 320, 180}, Case{"full_ramp_444_odd.mp4", 319, 179},
                         Case{"full_ramp_444_turn90.mp4", 180, 320}, Case{"full_ramp_444_sar.mp4", 320, 180}}) {
        SCOPED_TRACE(c.file);
        std::ifstream in(test::fixture(std::string(c.file) + ".yuv"), std::ios::binary);
        const std::vector<std::uint8_t> reference{std::istreambuf_iterator<char>(in), {}};
        ASSERT_GE(reference.size(), std::size_t{c.width} * c.height);
        auto decoder = Decoder::open_with(test::fixture(c.file), HwAccelMode::Off);
        ASSERT_TRUE(decoder.has_value()) << decoder.error().message();
        EXPECT_TRUE(decoder->full_range());
        for (const std::optional<FrameSize> size : {std::optional<FrameSize>(), std::optional(FrameSize{160, 90})}) {
            SCOPED_TRACE(size ? "resized on delivery" : "as seen");
            auto frame = size ? decoder->frame_at_ticks(decoder->keyframe_index().keyframes.front(), *size)
                              : decoder->frame_at_ticks(decoder->keyframe_index().keyframes.front());
            ASSERT_TRUE(frame.has_value()) << frame.error().message();
            ASSERT_TRUE(frame->has_value());
            EXPECT_TRUE((*frame)->full_range);
            if (size) continue;
            ASSERT_GE((*frame)->width, c.width);
            ASSERT_GE((*frame)->height, c.height);
            int worst = 0;
            const Plane& y = (*frame)->planes.at(0);
            for (std::uint32_t row = 0; row < c.height; ++row) {
                for (std::uint32_t x = 0; x < c.width; ++x) {
                    const int ours = y.data[row * y.stride + x];
                    const int theirs = reference[std::size_t{row} * c.width + x];
                    worst = std::max(worst, std::abs(ours - theirs));
                }
            }
            EXPECT_LE(worst, 2);
        }
    }
}

std::vector<std::uint8_t> ffmpeg_first_rgb(const std::filesystem::path& file) {
    const std::string command =
        "ffmpeg -v error -nostdin -i '" + file.string() + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::vector<std::uint8_t> out;
    if (!pipe) return out;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) {
        out.insert(out.end(), buffer.data(), buffer.data() + n);
    }
    return out;
}

// With the right matrix a thumbnail of the bars lies within rounding of FFmpeg's reading
// (the 10-bit file, whose chroma the two filter differently at the bars' edges, within
// 40 dB); reading BT.709 or BT.2020 bars as BT.601 gives 28-31 dB.
TEST(FrameColour, ThumbnailsReadEachFileAsFfmpegDoes) {
    for (const ColourCase& c : kCases) {
        SCOPED_TRACE(c.file);
        const auto reference = ffmpeg_first_rgb(test::fixture(c.file));
        ASSERT_EQ(reference.size(), 320u * 240u * 3u);
        auto thumbnail = video_thumbnail(test::fixture(c.file), 320, 240, std::stop_token{});
        ASSERT_TRUE(thumbnail.has_value()) << thumbnail.error().message();
        ASSERT_EQ(thumbnail->width, 320u);
        ASSERT_EQ(thumbnail->height, 240u);
        double sum = 0.0;
        for (std::size_t i = 0; i < 320u * 240u; ++i) {
            for (std::size_t ch = 0; ch < 3; ++ch) {
                const double d = double(thumbnail->pixels[i * 4 + ch]) - double(reference[i * 3 + ch]);
                sum += d * d;
            }
        }
        const double mse = sum / (320.0 * 240.0 * 3.0);
        const double psnr = mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
        EXPECT_GE(psnr, 36.0);
    }
}

}  // namespace
}  // namespace morvane::decoder
