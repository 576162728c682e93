// Milliseconds per 1080p frame: 1, 4 and 8 video layers, with and without a blur on the
// top layer, read back as RGBA or converted to YUV 4:2:0 on the GPU.
//   cmake -DMORVANE_BENCHMARKS=ON ...; VK_ICD_FILENAMES=.../lvp_icd.x86_64.json ./morvane_compositor_bench

#include "morvane/compositor/compositor.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace morvane::compositor;

constexpr std::uint32_t width = 1920;
constexpr std::uint32_t height = 1080;

// The compositor is built from the context. Members are destroyed in reverse order, so the
// compositor goes first; keep this order of declaration.
struct Gpu {
    std::unique_ptr<GpuContext> context;
    std::unique_ptr<Compositor> compositor;
};

// Set up once on the first call and shared by all cases. A failure aborts, since nothing can be
// measured without a device.
Gpu& gpu() {
    static Gpu g = [] {
        Gpu out;
        auto ctx = GpuContext::new_headless_blocking();
        if (!ctx) std::abort();
        out.context = std::make_unique<GpuContext>(std::move(*ctx));
        auto comp = Compositor::create(*out.context);
        if (!comp) std::abort();
        out.compositor = std::make_unique<Compositor>(std::move(*comp));
        return out;
    }();
    return g;
}

// Builds a 4:2:0 frame with flat planes: 1920x1080 luma, 960x540 for each chroma plane, rows
// without padding. Luma rises by 20 per layer, from 40 to 180 at index 7, so it fits a byte with
// eight layers.
CompositeLayer video_layer(int index) {
    Yuv yuv;
    yuv.width = width;
    yuv.height = height;
    yuv.y_stride = width;
    yuv.u_stride = width / 2;
    yuv.v_stride = width / 2;
    yuv.y.assign(std::size_t(width) * height, std::uint8_t(40 + index * 20));
    yuv.u.assign(std::size_t(width / 2) * (height / 2), 100);
    yuv.v.assign(std::size_t(width / 2) * (height / 2), 150);
    // Each layer a little smaller, so the ones below stay visible.
    const float scale = 1.0f - 0.05f * index;
    return CompositeLayer{.content = std::move(yuv),
                          .placement = {{width / 2.0f, height / 2.0f}, {width * scale, height * scale}, 0.0f, 0.9f}};
}

void composite(benchmark::State& state) {
    const int layer_count = int(state.range(0));
    const bool blur = state.range(1) != 0;
    const bool yuv_out = state.range(2) != 0;
    std::vector<CompositeLayer> layers;
    // Layers are filled before the timed loop, so only compositing and its output are measured.
    for (int i = 0; i < layer_count; ++i) layers.push_back(video_layer(i));
    if (blur) layers.back().effects.push_back(LayerEffect{"gaussian_blur", {4}});
    const CompositeCanvas canvas{width, height, {0, 0, 0}};
    // Fetched outside the loop to keep device creation out of the first case's time.
    Gpu& g = gpu();
    for (auto _ : state) {
        if (yuv_out) {
            auto frame = g.compositor->composite_yuv420p(*g.context, canvas, layers);
            if (!frame) state.SkipWithError(frame.error().message().c_str());
            benchmark::DoNotOptimize(frame);
        } else {
            auto frame = g.compositor->composite(*g.context, canvas, layers);
            if (!frame) state.SkipWithError(frame.error().message().c_str());
            benchmark::DoNotOptimize(frame);
        }
    }
}

// Makes 3 x 2 x 2 = 12 cases. Wall time is used because this thread's CPU time would miss the
// waits for the GPU.
BENCHMARK(composite)
    ->ArgNames({"layers", "blur", "yuv"})
    ->ArgsProduct({{1, 4, 8}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
