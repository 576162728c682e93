// Loading and saving a project file of 5,000 clips, beside a plain
// nlohmann parse and dump of the same text: the ratio shows what the
// model's reader and writer add over the bare JSON library.

#include "morvane/models/project.hpp"
#include "morvane/models/project_file.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

using namespace morvane::models;

constexpr int kTracks = 10;
constexpr int kClipsPerTrack = 500;

// Ten video and audio tracks of abutting clips with the records a real edit
// carries: keyframed transforms, an effect, fades, links and transitions.
Project generated_project() {
    Project p("bench", Rational{30, 1});
    // The media is 1,000,000 frames long, far beyond the last clip's source end at 500 * 60 =
    // 30,000, so each clip's source range lies inside it.
    p.add_media(MediaSource{MediaId(1), "/media/source.mp4", 1920, 1080, Rational{30, 1},
                            RationalTime{1'000'000, Rational{30, 1}}, true, false});
    // Runs on across the tracks, so ids are unique in the whole project: clip c of track t gets t
    // * 500 + c + 1, and track 1 starts at 501.
    std::uint64_t clip_id = 1;
    for (int t = 0; t < kTracks; ++t) {
        const TrackKind kind = t % 2 == 0 ? TrackKind::Video : TrackKind::Audio;
        Track track(TrackId(static_cast<std::uint64_t>(t + 1)), kind, "track " + std::to_string(t));
        for (int c = 0; c < kClipsPerTrack; ++c, ++clip_id) {
            // Clips are 60 frames long, so each starts where the one before ends: clip 2 starts at
            // 120 and clip 3 at 180.
            const std::int64_t start = c * 60;
            Clip clip(ClipId(clip_id), ClipSource::media(MediaId(1), TimeRange{{start, {30, 1}}, {60, {30, 1}}}),
                      TimeRange{{start, {30, 1}}, {60, {30, 1}}});
            // Depends on c alone, so the ten clips at the same place on the ten tracks share one
            // link id.
            clip.link = LinkId(static_cast<std::uint64_t>(c + 1));
            clip.transform.scale.set_keyframe(0, 1.0f, Easing::ease_in_out());
            clip.transform.scale.set_keyframe(59, 1.25f, Easing::linear());
            clip.transform.position.set_constant(Vec2{0.1f * static_cast<float>(c % 7), -0.05f});
            clip.fade_in = 3;
            clip.fade_out = 5;
            if (c % 3 == 0) {
                EffectInstance blur("blur");
                blur.params.emplace("radius", ScalarParam(2.5f));
                clip.effects.push_back(std::move(blur));
            }
            // The first clip is left out because clip_id - 1 would then name the last clip of the
            // previous track, or 0 on the first track. Clips 4, 8, ... 496 give 124 transitions a
            // track.
            if (c > 0 && c % 4 == 0)
                track.transitions.push_back({ClipId(clip_id - 1), ClipId(clip_id), "crossfade", 10});
            track.clips.emplace(clip.id, std::move(clip));
        }
        // The track id and clip ids are copied out here because the track is moved into the
        // timeline before the index is filled.
        const TrackId id = track.id;
        std::vector<ClipId> ids;
        for (const auto& [key, clip] : track.clips) ids.push_back(key);
        (void)p.timeline.add_track(std::move(track));
        for (ClipId c : ids) p.timeline.clip_index.emplace(c, id);
    }
    return p;
}

const Project& project() {
    static const Project p = generated_project();
    return p;
}

// Written once from project() and then kept, so both loaders read identical text and the
// throughput figures share one byte count.
const std::string& file_text() {
    static const std::string text = *project_file_text(project());
    return text;
}

void set_bytes(benchmark::State& state) {
    // Needs the final iteration count, so callers run it after their timing loop.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_text().size()));
}

// The loaded result is destroyed inside the loop body, so its release counts towards the time, as
// it does for the document in BM_NlohmannParse.
void BM_ProjectLoad(benchmark::State& state) {
    for (auto _ : state) {
        auto loaded = load_project_text(file_text());
        if (!loaded) state.SkipWithError(loaded.error().message().c_str());
        benchmark::DoNotOptimize(loaded);
    }
    set_bytes(state);
}

void BM_ProjectSave(benchmark::State& state) {
    for (auto _ : state) {
        auto text = project_file_text(project());
        benchmark::DoNotOptimize(text);
    }
    set_bytes(state);
}

void BM_NlohmannParse(benchmark::State& state) {
    for (auto _ : state) {
        auto document = nlohmann::json::parse(file_text());
        benchmark::DoNotOptimize(document);
    }
    set_bytes(state);
}

void BM_NlohmannDump(benchmark::State& state) {
    // Parsed before the loop so that only the dump is timed.
    const nlohmann::json document = nlohmann::json::parse(file_text());
    for (auto _ : state) {
        std::string text = document.dump(2);
        benchmark::DoNotOptimize(text);
    }
    set_bytes(state);
}

// The file operations, including the read, the temporary file, its flush to
// the device and the rename.
void BM_ProjectSaveAndLoadFile(benchmark::State& state) {
    // The process id keeps benchmark processes running at the same time from sharing a file.
    const auto path =
        std::filesystem::temp_directory_path() / ("morvane-bench-" + std::to_string(::getpid()) + ".morvane");
    for (auto _ : state) {
        if (!project().save_to_file(path)) state.SkipWithError("save failed");
        auto loaded = Project::load_from_file(path);
        benchmark::DoNotOptimize(loaded);
    }
    std::filesystem::remove(path);
    // Doubled because an iteration both writes and reads the text: 10 iterations over 1 MB count
    // as 20 MB.
    state.SetBytesProcessed(static_cast<std::int64_t>(2 * state.iterations() * file_text().size()));
}

BENCHMARK(BM_ProjectLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannDump)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectSaveAndLoadFile)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, which has to be at global scope, hence its place after the unnamed namespace.
BENCHMARK_MAIN();
