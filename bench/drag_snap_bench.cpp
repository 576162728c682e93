// Resolving a clip drag on a 500-clip timeline, as happens on every pointer
// move while a clip is dragged. Snapping walks every clip edge and beat of
// the sequence. The goal is under 0.5 ms, a small part of a 60 Hz frame.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "morvane/interface/geometry/drag_snap.hpp"

namespace {

using namespace morvane::ui;

constexpr int kLanes = 5;
constexpr int kClipsPerLane = 100;
constexpr std::int32_t kLength = 90;
constexpr std::int32_t kGap = 10;

// Four video lanes (the last is the main track) and one audio lane, 100
// clips each, every clip with four beats.
Sequence generated_sequence() {
    Sequence sequence;
    sequence.fps_num = 30;
    int next = 1;
    for (int lane = 0; lane < kLanes; ++lane) {
        Track track;
        track.id = std::to_string(1000 + lane);
        track.kind = lane == kLanes - 1 ? TrackKind::Audio : TrackKind::Video;
        for (int c = 0; c < kClipsPerLane; ++c) {
            Clip clip;
            clip.id = std::to_string(next++);
            // Lanes are offset so that their edges do not coincide.
            const std::int32_t start = c * (kLength + kGap) + lane * 7;
            clip.timeline.start = {.den = 1, .num = 30, .value = start};
            clip.timeline.duration = {.den = 1, .num = 30, .value = kLength};
            for (int b = 1; b <= 4; ++b) clip.beats.push_back(start + b * 18);
            track.clips.push_back(std::move(clip));
        }
        sequence.tracks.push_back(std::move(track));
    }
    return sequence;
}

// A clip from the middle of the first lane dragged onto the middle of the
// second; the argument is the main-track magnet (0 off, 1 on), which turns
// the drag onto the main track into an insertion.
void BM_ResolveClipDrag(benchmark::State& state) {
    const Sequence sequence = generated_sequence();
    const auto magnet = state.range(0) ? geometry::Magnet::On : geometry::Magnet::Off;
    const std::int32_t target_row = state.range(0) ? kLanes - 2 : 1;
    std::int32_t delta = 0;
    std::size_t clips = 0;
    for (const Track& track : sequence.tracks) clips += track.clips.size();
    for (auto _ : state) {
        // A different pointer position every call, as during a drag.
        delta = (delta + 37) % 3000;
        ClipDragResolution r =
            geometry::resolve_clip_drag(sequence, "1000", "50", delta - 1500, target_row, 2500, 12, magnet);
        benchmark::DoNotOptimize(r);
    }
    state.counters["clips"] = static_cast<double>(clips);
}
BENCHMARK(BM_ResolveClipDrag)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
