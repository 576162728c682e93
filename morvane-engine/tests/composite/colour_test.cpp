// Files in each colour standard users import, shown and exported as FFmpeg reads them: the
// preview (the GPU compositor on lavapipe, and the CPU path), frames served again from the
// disk frame cache, and the export, whose tags must say what it wrote. Every picture is
// compared with FFmpeg's own RGB reading of the same file; the wrong matrix costs about
// 25 dB there, against 40 dB and more with the right one.

#include "../gpu_test_support.hpp"
#include "composite_test_support.hpp"
#include "export/export_stages.hpp"
#include "morvane/cache/cache.hpp"
#include "morvane/compositor/compositor.hpp"
#include "morvane/compositor/context.hpp"
#include "morvane/engine/composite.hpp"
#include "morvane/engine/export.hpp"
#include "morvane/engine/preview.hpp"
#include "morvane/support/test/temp_dir.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace morvane::engine::test {
namespace {

namespace fs = std::filesystem;

fs::path colour_fixture(const std::string& name) {
    const char* root = std::getenv("MORVANE_FIXTURES");
    if (root == nullptr) throw std::runtime_error("MORVANE_FIXTURES is not set");
    return fs::path(root) / "engine_colour" / name;
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

std::string run(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>/dev/null").c_str(), "r"), pclose);
    if (!pipe) return {};
    std::string out;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) out.append(buffer.data(), n);
    return out;
}

// Every frame of the file as FFmpeg's command line reads it into RGB (honouring the file's
// tags, turned as its display matrix says and widened by its sample aspect ratio), width x
// height x 3 bytes each.
std::vector<std::vector<std::uint8_t>> ffmpeg_rgb(const fs::path& file, const fs::path& raw, std::uint32_t width,
                                                  std::uint32_t height) {
    run("ffmpeg -v error -nostdin -y -i " + quoted(file) + " -vf 'scale=trunc(iw*sar):ih' -f rawvideo -pix_fmt rgb24 " +
        quoted(raw));
    std::ifstream in(raw, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const std::size_t size = std::size_t{width} * height * 3;
    std::vector<std::vector<std::uint8_t>> frames;
    for (std::size_t at = 0; at + size <= bytes.size(); at += size) {
        frames.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                            bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    }
    return frames;
}

// PSNR over R, G and B of an RGBA picture against an RGB one of the same size.
double psnr_rgba(const compositor::RgbaFrame& got, const std::vector<std::uint8_t>& rgb) {
    const std::size_t pixels = std::size_t{got.width} * got.height;
    if (got.data.size() != pixels * 4 || rgb.size() != pixels * 3) return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < pixels; ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            const double d = double(got.data[i * 4 + c]) - double(rgb[i * 3 + c]);
            sum += d * d;
        }
    }
    const double mse = sum / double(pixels * 3);
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

double psnr_rgb(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    const double mse = sum / double(a.size());
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

std::map<std::string, std::string> probe_video(const fs::path& file) {
    const std::string text =
        run("ffprobe -v error -select_streams v:0 -show_entries stream=color_range,color_space,color_transfer,"
            "color_primaries -of default=nw=1 " +
            quoted(file));
    std::map<std::string, std::string> fields;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return fields;
}

struct ColourFile {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
};

// Untagged files as FFmpeg reads them (BT.601 at any size), then each tag.
constexpr ColourFile kFiles[] = {
    {"untagged_640x360.mp4", 640, 360},
    {"untagged_1280x720.mp4", 1280, 720},
    {"bt709_1280x720.mp4", 1280, 720},
    {"bt709_640x360.mp4", 640, 360},
    {"bt709_full_1280x720.mp4", 1280, 720},
    {"bt2020_hevc10_1280x720.mp4", 1280, 720},
    {"bt709_dnxhr_1280x720.mov", 1280, 720},
    {"gbrp_640x360.mkv", 640, 360},
    // Full range through the decoder's 10-bit and 4:4:4 conversions and its reshaping.
    {"bt709_full_10bit_640x360.mp4", 640, 360},
    {"bt709_full_444_turn90_360x640.mp4", 360, 640},
    {"bt709_full_444_sar_640x360.mp4", 640, 360},
};

constexpr std::int64_t kFrames = 10;
constexpr std::int64_t kTimes[] = {0, 3, 7, 9};

// With the right matrix the preview lies within rounding and chroma placement of FFmpeg's
// reading (40-49 dB); reading BT.709 or BT.2020 as BT.601 gives 25-29 dB.
constexpr double kPreviewMinDb = 36.0;
// The export adds a second 4:2:0 conversion and the H.264 encoder's loss (41-53 dB with the
// right matrices; 25-29 dB with a wrong one).
constexpr double kExportMinDb = 34.0;

class Colour : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (gpu_) return;
        gpu_test::open_compositor(gpu_, compositor_);
    }
    static void TearDownTestSuite() {
        compositor_.reset();  // before its context
        gpu_.reset();
    }

    // A project whose canvas is the file itself: one clip over its ten frames.
    models::Project project_of(const ColourFile& file) {
        models::Project project = new_project();
        const auto track = add_track(project, models::TrackKind::Video);
        const fs::path path = colour_fixture(file.name);
        place(project, track, add_video(project, path, file.width, file.height, kFrames), 0, kFrames);
        return project;
    }

    support::test::TempDir temp_{"morvane-colour-test"};
    const fs::path dir_ = temp_.path();

    inline static std::unique_ptr<compositor::GpuContext> gpu_;
    inline static std::unique_ptr<compositor::Compositor> compositor_;
};

TEST_F(Colour, PreviewShowsEachFileAsFfmpegReadsIt) {
    for (const ColourFile& file : kFiles) {
        const auto reference = ffmpeg_rgb(colour_fixture(file.name), dir_ / "reference.rgb", file.width, file.height);
        ASSERT_EQ(reference.size(), std::size_t(kFrames)) << file.name;
        for (const PixelPath path : {PixelPath::Gpu, PixelPath::LegacyCpu}) {
            SCOPED_TRACE(fmt::format("{} on the {} path", file.name, path == PixelPath::Gpu ? "GPU" : "CPU"));
            models::Project project = project_of(file);
            const fs::path cache_dir = dir_ / "cache";
            fs::remove_all(cache_dir);
            auto cache = cache::FrameCache::create(cache_dir, 256ull << 20);
            ASSERT_TRUE(cache.has_value()) << cache.error().message();
            auto fingerprint = cache::SourceFingerprint::from_path(colour_fixture(file.name));
            ASSERT_TRUE(fingerprint.has_value());
            ASSERT_TRUE(
                cache->register_source(*fingerprint, cache::FrameSpec{file.width, file.height, "yuv420p"}).has_value());
            DecoderPool pool = DecoderPool::with_hw_accel(decoder::HwAccelMode::Off);
            GeneratorRaster raster;
            const preview::FramePipeline pipeline{.project = project,
                                                  .frame_cache = *cache,
                                                  .decoders = pool,
                                                  .raster = raster,
                                                  .gpu = *gpu_,
                                                  .compositor = *compositor_,
                                                  .pixel_path = path};
            // The second round is served from the frames kept by the first.
            for (int round = 0; round < 2; ++round) {
                for (const std::int64_t t : kTimes) {
                    SCOPED_TRACE(fmt::format("frame {}, round {}", t, round));
                    auto frame = preview::get_frame(pipeline, tick(t));
                    ASSERT_TRUE(frame.has_value()) << frame.error().message();
                    ASSERT_EQ(frame->width, file.width);
                    ASSERT_EQ(frame->height, file.height);
                    EXPECT_GE(psnr_rgba(*frame, reference[std::size_t(t)]), kPreviewMinDb);
                }
            }
        }
    }
}

// An export of footage in BT.601 or BT.709 is written and tagged in the footage's matrix
// (an untagged file is BT.601, as FFmpeg reads it); of other footage (BT.2020) in BT.709 on
// an HD canvas and BT.601 on a smaller one; always in studio range. FFmpeg reading the
// export by its tags sees the source's picture, also where a picture in another matrix is
// taken to the export's on its samples.
TEST_F(Colour, ExportIsWrittenInTheStandardItIsTaggedWith) {
    for (const ColourFile& file : kFiles) {
        const auto reference = ffmpeg_rgb(colour_fixture(file.name), dir_ / "reference.rgb", file.width, file.height);
        ASSERT_EQ(reference.size(), std::size_t(kFrames)) << file.name;
        for (const PixelPath path : {PixelPath::Gpu, PixelPath::LegacyCpu}) {
            SCOPED_TRACE(fmt::format("{} on the {} path", file.name, path == PixelPath::Gpu ? "GPU" : "CPU"));
            const models::Project project = project_of(file);
            const fs::path out = dir_ / "export.mp4";
            DecoderPool pool = DecoderPool::with_hw_accel(decoder::HwAccelMode::Off);
            const export_loop::ExportProgress always = [](std::uint64_t, std::uint64_t) { return true; };
            auto stats = export_loop::export_timeline_with(project, pool, *gpu_, *compositor_, out.string(), path,
                                                           export_loop::ExportOptions{}, always);
            ASSERT_TRUE(stats.has_value()) << stats.error().message();

            const auto tags = probe_video(out);
            const std::string name = file.name;
            const bool bt709 = name.starts_with("bt709") || (name.starts_with("bt2020") && file.height >= 720);
            const char* standard = bt709 ? "bt709" : "smpte170m";
            EXPECT_EQ(tags.at("color_range"), "tv");
            EXPECT_EQ(tags.at("color_space"), standard);
            EXPECT_EQ(tags.at("color_primaries"), standard);
            EXPECT_EQ(tags.at("color_transfer"), standard);

            // A studio-range picture filling the canvas goes to the encoder without the
            // compositor, in the export's matrix or taken to it on its samples.
            if (path == PixelPath::Gpu) {
                GeneratorRaster raster;
                auto layers = preview::export_frame_layers(project, pool, raster, tick(3), path, 0.0f);
                ASSERT_TRUE(layers.has_value()) << layers.error().message();
                const bool studio = std::string(file.name).find("full") == std::string::npos;
                EXPECT_EQ(
                    export_loop::skips_compositor(*layers, file.width, file.height, preview::export_matrix(project)),
                    studio);
                // Footage in BT.601 or BT.709 is written in its own matrix, so its samples
                // go to the encoder as they are, as fast as before colour tags were read.
                const bool kept = studio && !name.starts_with("bt2020");
                EXPECT_EQ(export_loop::unchanged_picture(*layers, file.width, file.height,
                                                         preview::export_matrix(project)) != nullptr,
                          kept);
            }

            const auto exported = ffmpeg_rgb(out, dir_ / "export.rgb", file.width, file.height);
            ASSERT_EQ(exported.size(), std::size_t(kFrames));
            for (const std::int64_t t : kTimes) {
                SCOPED_TRACE(fmt::format("frame {}", t));
                EXPECT_GE(psnr_rgb(exported[std::size_t(t)], reference[std::size_t(t)]), kExportMinDb);
            }
        }
    }
}

}  // namespace
}  // namespace morvane::engine::test
