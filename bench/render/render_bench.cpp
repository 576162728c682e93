// Preview frame rendering on a generated project: a 1920 x 1080, 30 fps
// H.264 video (GOP 30) on the bottom track, the same file again as a
// picture-in-picture at 40 % further along the source, and a title on top.
// Frames are rendered with preview::get_frame at random ticks (fixed seed):
//  - cold: a fresh disk frame cache, every tick distinct, so each video
//    frame is decoded, scaled to the preview size and queued for the cache;
//  - warm: the same ticks in another order once the cache writer has stored
//    them, so each video frame is read back from the cache.
// Reported: median and p95 milliseconds per frame for both passes, and the
// hits and misses of the frame cache, counted by looking each clip's
// (source, timestamp) key up in the cache just before the frame is rendered.
// Both clips read the same file, so a cold frame can already find a source
// frame that the other clip showed earlier in the pass.

#include "morvane/cache/cache.hpp"
#include "morvane/compositor/compositor.hpp"
#include "morvane/compositor/context.hpp"
#include "morvane/engine/composite.hpp"
#include "morvane/engine/decoder_pool.hpp"
#include "morvane/engine/preview.hpp"
#include "morvane/engine/raster/generator_raster.hpp"
#include "morvane/models/edit.hpp"
#include "morvane/models/project.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace morvane;
using Clock = std::chrono::steady_clock;

namespace {

constexpr models::Rational kRate{30, 1};
constexpr int kSeconds = 8;
constexpr int kFrames = kSeconds * 30;
constexpr int kSamples = 60;
constexpr std::uint32_t kSeed = 20261214;

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t mid = v.size() / 2;
    return v.size() % 2 == 1 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto rank = static_cast<std::size_t>(std::max(1.0, std::ceil(p / 100.0 * v.size())));
    return v[std::min(rank, v.size()) - 1];
}

models::RationalTime at(std::int64_t t) { return models::RationalTime{t, kRate}; }

struct Key {
    std::uint64_t source;
    std::int64_t pts;
};

struct Pass {
    std::vector<double> ms;
    int hits = 0;
    int misses = 0;
};

}  // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / ("morvane-render-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path video = dir / "source_1080p30.mp4";
    std::printf("generating %d s of 1920x1080 H.264 in %s\n", kSeconds, dir.c_str());
    if (!run("ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=" +
             std::to_string(kSeconds) +
             " -c:v libx264 -preset veryfast -crf 20 -g 30 -keyint_min 30 -sc_threshold 0 -pix_fmt yuv420p -an " +
             video.string())) {
        std::printf("ffmpeg failed\n");
        return 1;
    }

    // The project.
    models::Project project("render bench", kRate);
    models::MediaSource source;
    source.id = models::MediaId::next();
    source.path = video;
    source.width = 1920;
    source.height = 1080;
    source.frame_rate = kRate;
    source.duration = at(kFrames);
    const models::MediaId media = project.add_media(source);
    auto add_track = [&](models::TrackKind kind) {
        return *project.timeline.add_track(models::Track(models::TrackId::next(), kind, "track"));
    };
    const auto base_track = add_track(models::TrackKind::Video);
    const auto pip_track = add_track(models::TrackKind::Video);
    const auto text_track = add_track(models::TrackKind::Text);
    const auto base = models::add_clip(project, base_track, media, {at(0), at(kFrames)}, at(0));
    const auto pip = models::add_clip(project, pip_track, media, {at(kFrames / 2), at(kFrames / 2)}, at(0));
    models::Generator::Text title;
    title.content = "Render benchmark";
    const auto text = models::add_generated(project, text_track, models::Generator(title), {at(0), at(kFrames)});
    if (!base || !pip || !text) {
        std::printf("building the project failed\n");
        return 1;
    }
    models::ClipTransform corner;
    corner.scale = 0.4f;
    corner.position = {0.25f, 0.25f};
    (void)models::set_transform(project, *pip, corner, std::nullopt);

    // The engine's services.
    auto gpu = compositor::GpuContext::new_headless_blocking();
    if (!gpu) {
        std::printf("no GPU: %s\n", gpu.error().message().c_str());
        return 1;
    }
    auto comp = compositor::Compositor::create(*gpu);
    if (!comp) {
        std::printf("compositor: %s\n", comp.error().message().c_str());
        return 1;
    }
    auto created = cache::FrameCache::create(dir / "cache", 2ull << 30);
    if (!created) {
        std::printf("frame cache: %s\n", created.error().message().c_str());
        return 1;
    }
    // Released before the directory is removed: the writer finishes first.
    std::optional<cache::FrameCache> cache(std::move(*created));
    auto fingerprint = cache::SourceFingerprint::from_path(video);
    const auto [pw, ph] = engine::composite::preview_scaled_dims(1920, 1080);
    if (!fingerprint || !cache->register_source(*fingerprint, cache::FrameSpec{pw, ph, "yuv420p"})) {
        std::printf("registering the source failed\n");
        return 1;
    }
    const std::uint64_t source_id = fingerprint->id();
    auto pool = engine::DecoderPool::with_hw_accel(decoder::HwAccelMode::Off);
    engine::GeneratorRaster raster;

    auto render = [&](std::int64_t t) -> std::optional<double> {
        const auto start = Clock::now();
        const engine::preview::FramePipeline pipeline{
            .project = project,
            .frame_cache = *cache,
            .decoders = pool,
            .raster = raster,
            .gpu = *gpu,
            .compositor = *comp,
        };
        auto frame = engine::preview::get_frame(pipeline, at(t));
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!frame) {
            std::printf("frame %lld failed: %s\n", static_cast<long long>(t), frame.error().message().c_str());
            return std::nullopt;
        }
        return ms;
    };
    // The cache keys of the frame's video clips: the source timestamps the
    // pipeline looks up.
    auto keys_of = [&](std::int64_t t) {
        std::vector<Key> keys;
        const auto index = pool.index(media);
        for (const models::ClipId id : {*base, *pip}) {
            const models::Clip* clip = project.clip(id);
            if (!index) continue;
            auto shown = engine::composite::shown_stream_ticks(project, *clip, at(t), *index);
            if (!shown || !*shown) continue;
            keys.push_back({source_id, **shown});
        }
        return keys;
    };
    auto measure = [&](const std::vector<std::int64_t>& ticks, Pass& pass) {
        for (std::int64_t t : ticks) {
            for (const Key& key : keys_of(t)) (cache->get(key.source, key.pts) ? pass.hits : pass.misses)++;
            auto ms = render(t);
            if (!ms) return false;
            pass.ms.push_back(*ms);
        }
        return true;
    };

    // Warm-up outside the measured ticks: opens the decoders, builds the
    // keyframe index, creates the canvas target and draws the title once.
    if (!render(kFrames - 1)) return 1;

    std::mt19937 rng(kSeed);
    std::vector<std::int64_t> all(kFrames - 1);
    std::iota(all.begin(), all.end(), 0);
    std::shuffle(all.begin(), all.end(), rng);
    std::vector<std::int64_t> ticks(all.begin(), all.begin() + kSamples);

    Pass cold;
    if (!measure(ticks, cold)) return 1;

    // Let the writer store every queued frame before the warm pass.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    for (;;) {
        bool stored = true;
        for (std::int64_t t : ticks) {
            for (const Key& key : keys_of(t)) stored = stored && cache->get(key.source, key.pts).has_value();
        }
        if (stored) break;
        if (Clock::now() > deadline) {
            std::printf("the cache writer did not store every frame within 60 s\n");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    std::shuffle(ticks.begin(), ticks.end(), rng);
    Pass warm;
    if (!measure(ticks, warm)) return 1;

    auto report = [](const char* name, const Pass& pass) {
        const int lookups = pass.hits + pass.misses;
        std::printf("%-5s %3zu frames  median %7.2f ms  p95 %7.2f ms  cache hits %3d misses %3d  hit ratio %.2f\n",
                    name, pass.ms.size(), median(pass.ms), percentile(pass.ms, 95), pass.hits, pass.misses,
                    lookups > 0 ? double(pass.hits) / lookups : 0.0);
    };
    std::printf("preview %ux%u of a 1920x1080 project (2 video clips, 1 title), %d random ticks, seed %u\n", pw, ph,
                kSamples, kSeed);
    report("cold", cold);
    report("warm", warm);
    std::printf("warm / cold median: %.2f\n", median(warm.ms) / std::max(median(cold.ms), 1e-9));

    cache.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
