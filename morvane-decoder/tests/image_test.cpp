// Still images.

#include "morvane/decoder/image.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace morvane::decoder {
namespace {

using test::fixture;

// The picture is scaled by the smaller of the two side ratios and is not enlarged: 4000x3000 in
// 256x256 takes 256/4000 = 0.064, giving 256x192, while 320x240 in a 4096 box stays as it is.
TEST(DecodeImage, FitsLargeStillsIntoTheBox) {
    struct Case {
        const char* file;
        std::uint32_t box_w, box_h, out_w, out_h;
    };
    const Case cases[] = {
        {"still_4000x3000.png", 4096, 4096, 4000, 3000},
        {"still_4000x3000.png", 256, 256, 256, 192},
        {"still.jpg", 4096, 4096, 320, 240},
        {"still.jpg", 256, 256, 256, 192},
    };
    for (const auto& c : cases) {
        auto image = decode_image(fixture(c.file), c.box_w, c.box_h);
        ASSERT_TRUE(image) << c.file << ": " << image.error().message();
        EXPECT_EQ(image->width, c.out_w) << c.file;
        EXPECT_EQ(image->height, c.out_h) << c.file;
        // Four bytes a pixel and no padding between rows, which the offsets computed below rely
        // on. The 4000x3000 case must hold 48,000,000 bytes.
        ASSERT_EQ(image->pixels.size(), std::size_t{c.out_w} * c.out_h * 4);
    }
    // The PNG is flat #3366cc (up to the generator's own rounding).
    auto png = decode_image(fixture("still_4000x3000.png"), 256, 256);
    ASSERT_TRUE(png);
    // Byte offset of row 96, column 128, the middle of the 256x192 result: 24,704 pixels times 4
    // is 98,816.
    const std::size_t mid = (96 * 256 + 128) * 4;
    EXPECT_NEAR(png->pixels[mid + 0], 0x33, 4);
    EXPECT_NEAR(png->pixels[mid + 1], 0x66, 4);
    EXPECT_NEAR(png->pixels[mid + 2], 0xcc, 4);
    EXPECT_EQ(png->pixels[mid + 3], 0xff);
}

// FFmpeg has no decoder for WebP's animation: its first picture stands for
// it, as the animation shows it, and fits the box like any still.
TEST(DecodeImage, AnAnimatedWebpIsItsFirstPicture) {
    std::ifstream in(fixture("anim.webp.rgba"), std::ios::binary);
    const std::vector<std::uint8_t> first{std::istreambuf_iterator<char>(in), {}};
    // A file that cannot be opened reads as an empty vector, so this stops the test before the
    // comparison: 160 x 120 x 4 is 76,800 bytes.
    ASSERT_EQ(first.size(), 160u * 120u * 4u);
    auto image = decode_image(fixture("anim.webp"), 4096, 4096);
    ASSERT_TRUE(image) << image.error().message();
    EXPECT_EQ(image->width, 160u);
    EXPECT_EQ(image->height, 120u);
    EXPECT_TRUE(image->pixels == first);
    // The width decides here: 80/160 halves both sides, so 120 rows become 60.
    auto small = decode_image(fixture("anim.webp"), 80, 80);
    ASSERT_TRUE(small) << small.error().message();
    EXPECT_EQ(small->width, 80u);
    EXPECT_EQ(small->height, 60u);
}

TEST(DecodeImage, RefusesAZeroBoxAndFilesWithoutPictures) {
    // One zero side is enough to be refused, even with a usable height of 10.
    EXPECT_EQ(decode_image(fixture("still.jpg"), 0, 10).error().message(),
              "unsupported: zero image dimensions requested");
    EXPECT_EQ(decode_image(fixture("audio_only.m4a"), 64, 64).error().message(),
              "unsupported: no decodable picture in image file");
}

}  // namespace
}  // namespace morvane::decoder
