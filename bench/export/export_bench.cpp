// Run: export_bench [rounds] [ours | ours-legacy] [composition...]
//
// Export throughput on generated 1080p30 timelines of 600 frames with sound,
// each exported three ways in the same run:
//  - our export loop (export_project_with, building its own GPU context,
//    compositor and decoders as the export job does);
//  - melt (MLT) rendering the same composition;
//  - a plain ffmpeg transcode of the composition's bottom sources (trim and
//    concat, no compositing): decode plus encode, the practical floor.
// The compositions are the five of bench/compositions (cross-fade, wipe and
// slide, picture-in-picture, blur, 4K source); name them on the command line
// to run only those.
// All sides use libx264 preset medium, crf 18, yuv420p and AAC at 192 kb/s,
// 48000 Hz stereo. The sides run interleaved for several rounds and the
// medians are compared, so load from other processes falls on all alike.
// Goals: ours at most 0.85x melt's time; without an effect, at most 1.15x
// the transcode's.

#include "compositions.hpp"
#include "morvane/engine/export.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
namespace export_loop = morvane::engine::export_loop;
using morvane::bench::Composition;
using morvane::bench::kFrames;
using morvane::bench::quoted;
using morvane::bench::run;
using morvane::engine::PixelPath;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::string melt_consumer(const fs::path& out, unsigned threads) {
    return " -consumer avformat:" + quoted(out) +
           " vcodec=libx264 preset=medium crf=18 pix_fmt=yuv420p acodec=aac ab=192k ar=48000 channels=2 real_time=-" +
           std::to_string(threads) + " >/dev/null 2>&1";
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 3;
    // "ours" runs only our export, for profiling; "ours-legacy" does the same
    // on the engine's legacy CPU pixel path (RGBA composite, YUV conversion on
    // the CPU). Any other word picks a composition.
    std::string only;
    std::vector<std::string> picked;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!arg.empty() && std::isdigit(static_cast<unsigned char>(arg[0]))) {
            rounds = std::max(1, std::atoi(arg.c_str()));
        } else if (arg == "ours" || arg == "ours-legacy") {
            only = arg;
        } else {
            picked.push_back(arg);
        }
    }
    const PixelPath pixel_path = only == "ours-legacy" ? PixelPath::LegacyCpu : PixelPath::Gpu;
    const bool ours_only = !only.empty();
    const fs::path dir = fs::temp_directory_path() / ("morvane_export_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const morvane::bench::Sources s = morvane::bench::Sources::in(dir);
    std::vector<Composition> all = morvane::bench::compositions(s);
    if (!morvane::bench::pick(all, picked)) return 1;
    std::printf("generating the sources in %s\n", dir.c_str());
    if (!morvane::bench::generate_sources(s, all)) return 1;
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    const fs::path ours_out = dir / "ours.mp4";
    const fs::path melt_out = dir / "melt.mp4";
    const fs::path plain_out = dir / "plain.mp4";

    // Every side writes 1080p: the 4K source's project has a 4K canvas, which
    // the export scales down as a user choosing 1080p in the dialog would.
    export_loop::ExportOptions options;
    options.crf = 18;
    options.height = 1080;
    struct Times {
        std::vector<double> ours, melt, plain;
    };
    std::vector<Times> times(all.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t c = 0; c < all.size(); ++c) {
            const Composition& composition = all[c];
            Times& t = times[c];
            const std::string melt_cmd = composition.melt + melt_consumer(melt_out, threads);
            const std::string plain_cmd = composition.plain + quoted(plain_out);
            // Rotate who goes first so a burst of outside load hits each side.
            for (int k = 0; k < 3; ++k) {
                const int side = (round + k) % 3;
                if (ours_only && side != 0) continue;
                const auto start = Clock::now();
                if (side == 0) {
                    auto stats =
                        export_loop::export_project_with(composition.project, ours_out.string(), pixel_path, options,
                                                         [](std::uint64_t, std::uint64_t) { return true; });
                    if (!stats) {
                        std::fprintf(stderr, "export failed: %s\n", stats.error().message().c_str());
                        return 1;
                    }
                    t.ours.push_back(seconds_since(start));
                } else if (side == 1) {
                    if (!run(melt_cmd)) {
                        std::fprintf(stderr, "melt failed: %s\n", melt_cmd.c_str());
                        return 1;
                    }
                    t.melt.push_back(seconds_since(start));
                } else {
                    if (!run(plain_cmd)) {
                        std::fprintf(stderr, "ffmpeg failed: %s\n", plain_cmd.c_str());
                        return 1;
                    }
                    t.plain.push_back(seconds_since(start));
                }
            }
            if (ours_only) {
                std::printf("round %d %-10s ours %.2f s\n", round + 1, composition.name.c_str(), t.ours.back());
            } else {
                std::printf("round %d %-10s ours %.2f s, melt %.2f s, plain transcode %.2f s\n", round + 1,
                            composition.name.c_str(), t.ours.back(), t.melt.back(), t.plain.back());
            }
            std::fflush(stdout);
        }
    }
    if (!ours_only) {
        std::printf("\n1080p30, %d frames, x264 medium crf 18, AAC 192 kb/s; medians over %d rounds\n", kFrames,
                    rounds);
        std::printf("%-10s %8s %8s %8s %12s %12s\n", "", "ours s", "melt s", "plain s", "ours/melt", "ours/plain");
        for (std::size_t c = 0; c < all.size(); ++c) {
            const double t_ours = median(times[c].ours);
            const double t_melt = median(times[c].melt);
            const double t_plain = median(times[c].plain);
            // Only compositions without an effect have the transcode as a goal.
            const bool plain_goal = all[c].name != "blur";
            const bool met = t_ours / t_melt <= 0.85 && (!plain_goal || t_ours / t_plain <= 1.15);
            std::printf("%-10s %8.2f %8.2f %8.2f %12.3f %12.3f  %s  (%s)\n", all[c].name.c_str(), t_ours, t_melt,
                        t_plain, t_ours / t_melt, t_ours / t_plain, met ? "met" : "NOT met",
                        all[c].description.c_str());
        }
        std::printf("goals: ours/melt <= 0.85; ours/plain <= 1.15 without an effect\n");
    }
    fs::remove_all(dir);
    return 0;
}
