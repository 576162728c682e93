// The size the probe reports is the picture's as seen, as FFmpeg reads it:
// turned by the display matrix or a still's EXIF orientation, the width
// widened by the sample aspect ratio, odd sides as they are. A new project's
// canvas and the assistant's description of the media take it from here.

#include "morvane/probe/probe.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace morvane::probe {
namespace {

std::filesystem::path geometry_fixture(const std::string& name) {
    const char* dir = std::getenv("MORVANE_FIXTURES");
    EXPECT_NE(dir, nullptr) << "MORVANE_FIXTURES is not set (run the tests through ctest)";
    return std::filesystem::path(dir ? dir : ".") / "geometry" / name;
}

struct SeenCase {
    const char* file;
    std::uint32_t width;
    std::uint32_t height;
    bool is_image;
};

std::ostream& operator<<(std::ostream& os, const SeenCase& c) { return os << c.file; }

class ProbeSeenSize : public ::testing::TestWithParam<SeenCase> {};

TEST_P(ProbeSeenSize, IsTheSizeAsSeen) {
    const SeenCase& c = GetParam();
    auto probed = probe(geometry_fixture(c.file));
    ASSERT_TRUE(probed) << probed.error().message();
    EXPECT_EQ(probed->width, c.width);
    EXPECT_EQ(probed->height, c.height);
    EXPECT_EQ(probed->is_image, c.is_image);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProbeSeenSize,
    ::testing::Values(SeenCase{"upright.mp4", 320, 180, false}, SeenCase{"turn90.mp4", 180, 320, false},
                      SeenCase{"turn270.mp4", 180, 320, false}, SeenCase{"turn180.mp4", 320, 180, false},
                      SeenCase{"mirror.mp4", 320, 180, false}, SeenCase{"turn90_mirror.mp4", 180, 320, false},
                      SeenCase{"pal_4x3.mp4", 768, 576, false}, SeenCase{"pal_16x9.mp4", 1024, 576, false},
                      SeenCase{"odd_vp9.webm", 319, 179, false}, SeenCase{"odd_444.mp4", 319, 179, false},
                      SeenCase{"odd_444_turn90.mp4", 179, 319, false}, SeenCase{"interlaced.mts", 1920, 1080, false},
                      SeenCase{"still.jpg", 320, 180, true}, SeenCase{"exif6.jpg", 180, 320, true},
                      SeenCase{"exif5.jpg", 180, 320, true},
                      // Pixels ninety times wider than tall are a broken header.
                      SeenCase{"absurd_sar.mp4", 320, 180, false}),
    [](const auto& info) {
        std::string name = info.param.file;
        std::replace_if(
            name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
        return name;
    });

}  // namespace
}  // namespace morvane::probe
