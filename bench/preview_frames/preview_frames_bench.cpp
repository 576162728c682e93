// Run: preview_frames_bench [composition...]
//
// Preview frames of the export bench's five compositions (bench/compositions;
// name them on the command line to run only those), each measured with an
// empty frame cache (cold) and with one that holds every frame the
// composition shows (warm), side by side in one run:
//  - sequential: every frame in playback order through a fresh engine, in
//    frames per second, and the mean time of resolving a frame's layers
//    alone (what the worker's prefetch does), which leaves compositing and
//    read-back as the rest of a frame's time;
//  - random: 40 frames at fixed pseudo-random ticks through a fresh engine,
//    the median and 90th percentile of one frame's time;
//  - seek and play through the real edit and preview worker, as the window
//    drives it: a playhead move to a random tick (first frame after a seek),
//    a pause of 300 ms, then playback from there with a playhead move every
//    1/30 s for one second (first frame of playback, frames delivered in
//    that second). Medians and 90th percentiles over 12 seeks.
// The warm cache is the one the cold sequential pass filled. Goal on this
// machine: the blurred clip's cached (warm) preview at 30 frames per second.

#include "compositions.hpp"
#include "morvane/engine/engine.hpp"
#include "morvane/worker/messages.hpp"
#include "morvane/worker/sink.hpp"
#include "morvane/worker/worker.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace morvane;
namespace worker = morvane::worker;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRandomFrames = 40;
constexpr int kSeeks = 12;
constexpr int kPlayFrames = 30;
constexpr std::uint64_t kCacheBudget = 8ull << 30;
const models::Rational kRate{30, 1};
constexpr std::chrono::milliseconds kPause{300};
constexpr std::chrono::seconds kFrameLimit{20};

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

std::vector<std::int64_t> random_ticks(int count, std::int64_t below, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::int64_t> pick(0, below - 1);
    std::vector<std::int64_t> ticks;
    for (int i = 0; i < count; ++i) ticks.push_back(pick(random));
    return ticks;
}

std::optional<engine::Engine> open_engine(const fs::path& cache, const fs::path& project) {
    engine::EngineConfig config;
    config.cache_dir = cache;
    config.cache_budget_bytes = kCacheBudget;
    auto engine = engine::Engine::create(config);
    if (!engine) {
        std::fprintf(stderr, "engine: %s\n", engine.error().message().c_str());
        return std::nullopt;
    }
    if (auto restored = engine->restore_session(project, std::nullopt); !restored) {
        std::fprintf(stderr, "open: %s\n", restored.error().message().c_str());
        return std::nullopt;
    }
    return std::move(*engine);
}

enum class Pass { Frames, Layers };

// Frames per second over every tick in order, or with `Pass::Layers` the
// mean milliseconds of resolving a frame's layers alone (decoding or cache
// lookups and rasters, no compositing); nothing on a failure.
std::optional<double> sequential(const fs::path& cache, const fs::path& project, Pass pass) {
    auto engine = open_engine(cache, project);
    if (!engine) return std::nullopt;
    const auto start = Clock::now();
    for (std::int64_t tick = 0; tick < bench::kFrames; ++tick) {
        std::expected<void, engine::EngineError> done;
        if (pass == Pass::Frames) {
            if (auto frame = engine->get_frame({tick, kRate}); !frame) done = std::unexpected(std::move(frame.error()));
        } else {
            done = engine->prefetch({tick, kRate});
        }
        if (!done) {
            std::fprintf(stderr, "frame %lld: %s\n", static_cast<long long>(tick), done.error().message().c_str());
            return std::nullopt;
        }
    }
    const double ms = ms_since(start);
    // Releasing the engine on return waits for the cache's writer to store
    // every frame, so the next engine on this cache finds them.
    return pass == Pass::Frames ? bench::kFrames / (ms / 1000.0) : ms / bench::kFrames;
}

// One frame's time at each tick.
std::optional<std::vector<double>> random_ms(const fs::path& cache, const fs::path& project,
                                             const std::vector<std::int64_t>& ticks) {
    auto engine = open_engine(cache, project);
    if (!engine) return std::nullopt;
    std::vector<double> times;
    for (const std::int64_t tick : ticks) {
        const auto start = Clock::now();
        if (auto frame = engine->get_frame({tick, kRate}); !frame) {
            std::fprintf(stderr, "frame %lld: %s\n", static_cast<long long>(tick), frame.error().message().c_str());
            return std::nullopt;
        }
        times.push_back(ms_since(start));
    }
    return times;
}

// The interface's side of the worker: notes when each frame arrives.
class FrameClock final : public worker::UiSink {
public:
    worker::PostResult post_projection(worker::ProjectionUpdate) override { return {}; }
    worker::PostResult post_frame(compositor::RgbaFrame, worker::FrameStamp) override {
        {
            std::lock_guard lock(mutex_);
            arrivals_.push_back(Clock::now());
        }
        changed_.notify_all();
        return {};
    }
    worker::PostResult post_export_state(worker::ExportState) override { return {}; }
    worker::PostResult post_session_error(std::string text) override {
        std::fprintf(stderr, "worker: %s\n", text.c_str());
        return {};
    }
    worker::PostResult post_session_epoch_bump() override { return {}; }
    worker::PostResult post_recent_projects(std::vector<ui::RecentProject>) override { return {}; }
    worker::PostResult post_save_finished(bool) override { return {}; }
    worker::PostResult post_transform_revision_bump() override { return {}; }
    worker::PostResult post_kept_work(home::autosave::RecoveryCandidate, std::string) override { return {}; }
    worker::PostResult post_session_closed() override { return {}; }
    worker::PostResult post_unkept_work(std::uint64_t, std::string) override { return {}; }

    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return arrivals_.size();
    }
    // The arrival of frame number `n` (counted from 0), waiting for it.
    std::optional<Clock::time_point> wait_for(std::size_t n) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, kFrameLimit, [&] { return arrivals_.size() > n; })) return std::nullopt;
        return arrivals_[n];
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Clock::time_point> arrivals_;
};

struct SeekTimes {
    std::vector<double> seek_ms;
    std::vector<double> play_ms;
    std::vector<double> play_frames;
};

std::optional<SeekTimes> seek_and_play(const fs::path& cache, const fs::path& project, const fs::path& home,
                                       const std::vector<std::int64_t>& ticks) {
    engine::EngineConfig config;
    config.cache_dir = cache;
    config.cache_budget_bytes = kCacheBudget;
    auto frames = std::make_shared<FrameClock>();
    worker::WorkerSinks sinks{frames, nullptr, nullptr};
    auto spawned =
        worker::PreviewWorker::spawn(config, sinks, worker::WorkerPaths{home / "autosave", home / "recent.json"});
    if (!spawned) {
        std::fprintf(stderr, "worker: %s\n", spawned.error().c_str());
        return std::nullopt;
    }
    // Handles are taken per message: one kept alive would keep the worker
    // from ending at shutdown.
    const auto send = [&](worker::WorkerMsg message) { spawned->handle().send(std::move(message)); };
    // Opening renders the first frame again.
    send(worker::msg::OpenProject{project});
    if (!frames->wait_for(0)) return std::nullopt;
    std::this_thread::sleep_for(kPause);

    SeekTimes times;
    for (const std::int64_t tick : ticks) {
        std::size_t n = frames->count();
        const auto seek = Clock::now();
        send(worker::msg::RenderFrame{tick});
        const auto shown = frames->wait_for(n);
        if (!shown) return std::nullopt;
        times.seek_ms.push_back(std::chrono::duration<double, std::milli>(*shown - seek).count());
        std::this_thread::sleep_for(kPause);

        // The playhead moves on a fixed schedule whatever the worker delivers.
        n = frames->count();
        const auto play = Clock::now();
        for (int k = 1; k <= kPlayFrames && tick + k < bench::kFrames; ++k) {
            std::this_thread::sleep_until(play + std::chrono::microseconds(1'000'000 * (k - 1) / 30));
            send(worker::msg::RenderFrame{tick + k});
        }
        const auto first = frames->wait_for(n);
        if (!first) return std::nullopt;
        times.play_ms.push_back(std::chrono::duration<double, std::milli>(*first - play).count());
        std::this_thread::sleep_until(play + std::chrono::seconds(1));
        times.play_frames.push_back(static_cast<double>(frames->count() - n));
        std::this_thread::sleep_for(kPause);
    }
    spawned->shutdown();
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> picked(argv + 1, argv + argc);
    const fs::path dir = fs::temp_directory_path() / ("morvane_preview_frames_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const bench::Sources sources = bench::Sources::in(dir);
    std::vector<bench::Composition> all = bench::compositions(sources);
    if (!bench::pick(all, picked)) return 1;
    std::printf("generating the sources in %s\n", dir.c_str());
    if (!bench::generate_sources(sources, all)) return 1;

    const std::vector<std::int64_t> random = random_ticks(kRandomFrames, bench::kFrames, 61);
    // Seeks leave room for a second of playback after them.
    const std::vector<std::int64_t> seeks = random_ticks(kSeeks, bench::kFrames - kPlayFrames, 62);
    std::printf("%-10s %-5s %9s %9s %10s %10s %10s %10s %10s %10s %10s\n", "", "cache", "seq fps", "layers", "rand med",
                "rand p90", "seek med", "seek p90", "play med", "play p90", "play fps");
    bool failed = false;
    for (const bench::Composition& composition : all) {
        const fs::path project = dir / (composition.name + ".morvane");
        if (!composition.project.save_to_file(project)) {
            std::fprintf(stderr, "could not save %s\n", project.c_str());
            return 1;
        }
        const fs::path filled = dir / "cache_filled";
        const fs::path empty = dir / "cache_empty";
        const fs::path home = dir / "home";
        std::error_code ignored;
        fs::remove_all(filled, ignored);

        auto fresh = [&] {
            fs::remove_all(empty, ignored);
            return empty;
        };
        const auto seq_cold = sequential(filled, project, Pass::Frames);
        const auto layers_cold = sequential(fresh(), project, Pass::Layers);
        const auto rand_cold = random_ms(fresh(), project, random);
        const auto seek_cold = seek_and_play(fresh(), project, home, seeks);
        const auto seq_warm = sequential(filled, project, Pass::Frames);
        const auto layers_warm = sequential(filled, project, Pass::Layers);
        const auto rand_warm = random_ms(filled, project, random);
        const auto seek_warm = seek_and_play(filled, project, home, seeks);
        fs::remove_all(filled, ignored);
        fs::remove_all(empty, ignored);
        if (!seq_cold || !layers_cold || !rand_cold || !seek_cold || !seq_warm || !layers_warm || !rand_warm ||
            !seek_warm) {
            std::fprintf(stderr, "%s failed\n", composition.name.c_str());
            failed = true;
            continue;
        }
        const auto print = [&](const char* cache, double fps, double layers, const std::vector<double>& rand,
                               const SeekTimes& w) {
            std::printf("%-10s %-5s %9.1f %9.1f %10.1f %10.1f %10.1f %10.1f %10.1f %10.1f %10.1f\n",
                        composition.name.c_str(), cache, fps, layers, percentile(rand, 0.5), percentile(rand, 0.9),
                        percentile(w.seek_ms, 0.5), percentile(w.seek_ms, 0.9), percentile(w.play_ms, 0.5),
                        percentile(w.play_ms, 0.9), percentile(w.play_frames, 0.5));
        };
        print("cold", *seq_cold, *layers_cold, *rand_cold, *seek_cold);
        print("warm", *seq_warm, *layers_warm, *rand_warm, *seek_warm);
        std::fflush(stdout);
    }
    std::printf(
        "preview size 1280x720; times in ms; layers: a frame's layer resolution alone in sequential order (the rest "
        "of a frame's time is compositing and read-back); seek: first frame after a playhead move to a random tick; play: first "
        "frame after playback starts there, play fps: frames delivered in its first second (median)\n");
    fs::remove_all(dir);
    return failed ? 1 : 0;
}
