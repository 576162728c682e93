// Rebuilding the interface's rows from a project of 500 clips, as happens
// after every edit. The goal is well under one frame at 60 Hz (5 ms), so an
// edit never stalls the interface.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "morvane/interface/rows/projection.hpp"
#include "morvane/models/project.hpp"
#include "support/generated_project.hpp"

namespace {

using namespace morvane::models;
using morvane::bench::generated_project;
namespace projection = morvane::ui::projection;

void BM_ProjectToUi(benchmark::State& state) {
    const Project project = generated_project();
    projection::GeneratorSizes sizes;
    for (const auto& [id, track] : project.timeline.tracks)
        if (track.kind == TrackKind::Text)
            for (const auto& [clip_id, clip] : track.clips) sizes.emplace(clip_id, std::pair{1200u, 160u});
    const auto pixels = std::make_shared<const std::vector<std::uint8_t>>(160 * 90 * 4, 128);
    const projection::ThumbnailLookup thumbnails = [&](MediaId) { return morvane::ui::Image{160, 90, pixels}; };

    std::size_t clips = 0;
    for (const auto& [id, track] : project.timeline.tracks) clips += track.clips.size();
    for (auto _ : state) {
        morvane::ui::Project rows = projection::project_to_ui(project, sizes, {}, {1920, 1080}, thumbnails);
        benchmark::DoNotOptimize(rows);
    }
    state.counters["clips"] = static_cast<double>(clips);
}
BENCHMARK(BM_ProjectToUi)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
