/*
 * Scales pictures with swscale, split into slices that run on several threads. A thread count is
 * derived from the output height and the CPUs open to the caller, a context is built for one fixed
 * pair of sizes and formats, and frames are then passed through that context without copying their
 * source planes.
 */
#include "morvane/support/ffmpeg/sliced_scale.hpp"

extern "C" {
#include <libavutil/opt.h>
}

#include <sched.h>

#include <algorithm>
#include <thread>

namespace morvane::support::ffmpeg {

// Counts the CPUs in the calling thread's affinity mask, so a restricted process does not count
// the whole machine. The fallback may return 0, which slice_threads_for raises to 1.
std::size_t available_parallelism() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<std::size_t>(count);
    }
    return std::thread::hardware_concurrency();
}

int slice_threads_for(int out_height) {
    const std::size_t available = std::max<std::size_t>(available_parallelism(), 1);
    // One thread per full 120 rows, between 1 and 8: with enough CPUs, 720 rows give 6, 1080 give
    // 9 cut to 8, and 100 give 0 raised to 1.
    const std::size_t by_rows = std::max<std::size_t>(static_cast<std::size_t>(std::max(out_height, 0)) / 120, 1);
    return static_cast<int>(std::min({available, by_rows, std::size_t{8}}));
}

SwsContextPtr make_sliced_scaler(ScaleSide in, ScaleSide out, int flags, int threads) {
    // swscale asserts on formats it does not know.
    if (in.format == AV_PIX_FMT_NONE || out.format == AV_PIX_FMT_NONE || !sws_isSupportedInput(in.format) ||
        !sws_isSupportedOutput(out.format)) {
        return nullptr;
    }
    SwsContextPtr context(sws_alloc_context());
    if (!context) return nullptr;
    SwsContext* c = context.get();
    // The options must be in place before sws_init_context, which sets up the scaler and its
    // threads from them.
    const bool set =
        av_opt_set_int(c, "srcw", in.width, 0) >= 0 && av_opt_set_int(c, "srch", in.height, 0) >= 0 &&
        av_opt_set_int(c, "src_format", in.format, 0) >= 0 && av_opt_set_int(c, "dstw", out.width, 0) >= 0 &&
        av_opt_set_int(c, "dsth", out.height, 0) >= 0 && av_opt_set_int(c, "dst_format", out.format, 0) >= 0 &&
        av_opt_set_int(c, "sws_flags", flags, 0) >= 0 && av_opt_set_int(c, "threads", std::max(threads, 1), 0) >= 0;
    if (!set || sws_init_context(c, nullptr, nullptr) < 0) return nullptr;
    return context;
}

namespace {

// Owns nothing: it only makes a frame whose planes lie elsewhere count as
// referenced, so the scaler refers to them instead of copying the picture.
void keep_nothing(void*, std::uint8_t*) {}

}  // namespace

int scale_sliced(SwsContext* scaler, const AVFrame& src, AVFrame& dst) {
    // The destination must already own its buffers; only the source may be borrowed memory.
    if (scaler == nullptr || dst.buf[0] == nullptr) return AVERROR(EINVAL);
    FramePtr source = make_frame();
    if (!source) return AVERROR(ENOMEM);
    source->format = src.format;
    source->width = src.width;
    source->height = src.height;
    for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
        source->data[i] = src.data[i];
        source->linesize[i] = src.linesize[i];
    }
    static std::uint8_t no_bytes = 0;
    source->buf[0] = av_buffer_create(&no_bytes, 0, keep_nothing, nullptr, AV_BUFFER_FLAG_READONLY);
    if (source->buf[0] == nullptr) return AVERROR(ENOMEM);
    return sws_scale_frame(scaler, &dst, source.get());
}

}  // namespace morvane::support::ffmpeg
