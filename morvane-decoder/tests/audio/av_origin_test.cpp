// Sound and picture of one file count their positions from one origin: a clap
// recorded with a flash is heard at the source position where the flash is
// seen, also in MPEG-TS files whose streams start apart.

#include "fixtures.hpp"
#include "morvane/decoder/audio/playback.hpp"
#include "morvane/decoder/video/decoder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string>

namespace morvane::decoder::audio {
namespace {

using test::fixture;

constexpr models::Rational kFps{25, 1};
constexpr std::uint32_t kRate = 48000;

struct Flash {
    double seconds;          // the first bright frame's time from the media's origin
    double picture_start_s;  // the picture's first frame's, from the same origin
};

// The first bright frame, found as the engine asks for frames: at source
// tick i of the frame rate, counted from the media's origin, the last frame
// before half a frame later (nothing before the picture starts).
std::optional<Flash> flash_seconds(const std::filesystem::path& path) {
    auto decoder = Decoder::open_with(path, HwAccelMode::Off);
    EXPECT_TRUE(decoder.has_value()) << path;
    if (!decoder) return std::nullopt;
    for (std::int64_t i = 0; i < 3 * kFps.num; ++i) {
        const std::int64_t target =
            decoder->keyframe_index().seconds_to_stream_ticks(WideTicks{2 * i + 1} * kFps.den, 2 * kFps.num) - 1;
        auto frame = decoder->frame_at_ticks(target);
        EXPECT_TRUE(frame.has_value());
        if (!frame) return std::nullopt;
        if (!*frame) continue;
        const Plane& luma = (*frame)->planes.at(0);
        double sum = 0.0;
        for (std::uint32_t y = 0; y < (*frame)->height; ++y) {
            const auto row = luma.data.begin() + static_cast<std::ptrdiff_t>(y * luma.stride);
            sum = std::accumulate(row, row + (*frame)->width, sum);
        }
        if (sum / ((*frame)->width * (*frame)->height) > 128.0) {
            const KeyframeIndex& index = decoder->keyframe_index();
            const double tick_s = static_cast<double>(index.time_base.num) / index.time_base.den;
            return Flash{.seconds = static_cast<double>((*frame)->pts - index.origin_ticks) * tick_s,
                         .picture_start_s = static_cast<double>(index.start_ticks - index.origin_ticks) * tick_s};
        }
    }
    return std::nullopt;
}

// Source seconds of the first clearly audible sample.
std::optional<double> clap_seconds(const std::filesystem::path& path) {
    const std::vector<float> all = test::read_all(path, kRate);
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (std::fabs(all[i]) > 0.2F) return static_cast<double>(i / 2) / kRate;
    }
    return std::nullopt;
}

TEST(AudioVideoOrigin, ClapIsHeardWhereItsFlashIsSeen) {
    for (const std::string name : {"av_sync_mp2.ts", "av_sync_aac.ts", "av_sync_lead.ts", "av_sync_aac.mkv"}) {
        SCOPED_TRACE(name);
        const auto flash = flash_seconds(fixture(name));
        const auto clap = clap_seconds(fixture(name));
        ASSERT_TRUE(flash.has_value());
        ASSERT_TRUE(clap.has_value());
        // The flash is the picture's 25th frame, one second after its first.
        EXPECT_NEAR(flash->seconds, flash->picture_start_s + 1.0, 1e-6);
        // The burst starts with the flash, and neither leads the other by a
        // frame; the streams' own start times lie 10 ms to 410 ms apart.
        EXPECT_LT(std::fabs(*clap - flash->seconds), 1.0 / kFps.num) << "clap at " << *clap << " s";
        // Audio encoders delay their sound by a few milliseconds at most.
        EXPECT_NEAR(*clap, flash->seconds, 0.005) << "clap at " << *clap << " s";
    }
}

}  // namespace
}  // namespace morvane::decoder::audio
