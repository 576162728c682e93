/*
 * Attaches a platform hardware device to a codec context, or leaves the context for software
 * decoding. A successful attach hands the new device to the context together with the format
 * callback, through which FFmpeg later asks for the surface format. The decoder can then take a
 * reference of its own to that device.
 */
#include "video/hwaccel.hpp"

#include "morvane/support/log.hpp"

extern "C" {
#include <libavutil/hwcontext.h>
}

namespace morvane::decoder::hwaccel {
namespace {

constexpr const char* kTarget = "morvane_decoder::video::hwaccel";
namespace log = support::log;

void install(AVCodecContext* ctx, AVBufferRef* device) {
    // The context takes over the reference that attach created, so attach must not release it
    // after this call.
    ctx->hw_device_ctx = device;
    ctx->get_format = select_hw_pixel_format;
    ctx->extra_hw_frames = 8;
    log::info(kTarget, "hwaccel enabled", {log::field("backend", backend_name())});
}

}  // namespace

const char* backend_name() {
#if defined(__APPLE__)
    return "videotoolbox";
#else
    return "vaapi";
#endif
}

AVHWDeviceType backend_device_type() {
#if defined(__APPLE__)
    return AV_HWDEVICE_TYPE_VIDEOTOOLBOX;
#else
    return AV_HWDEVICE_TYPE_VAAPI;
#endif
}

AVPixelFormat backend_pixel_format() {
#if defined(__APPLE__)
    return AV_PIX_FMT_VIDEOTOOLBOX;
#else
    return AV_PIX_FMT_VAAPI;
#endif
}

std::expected<bool, DecodeError> attach(AVCodecContext* ctx, HwAccelMode mode) {
    if (mode == HwAccelMode::Off) return false;
    AVBufferRef* device = nullptr;
    int ret = av_hwdevice_ctx_create(&device, backend_device_type(), nullptr, nullptr, 0);
    if (ret < 0 || device == nullptr) {
        av_buffer_unref(&device);
        auto error = DecodeError::hw_accel_unavailable(backend_name());
        // Only Required turns a missing device into an error; any other mode that gets here
        // returns false with the context untouched.
        if (mode == HwAccelMode::Required) return std::unexpected(error);
        log::debug(kTarget, "hwaccel probe failed",
                   {log::field("backend", backend_name()), log::field("error", error.message())});
        log::info(kTarget, "hwaccel unavailable, using software decode");
        return false;
    }
    install(ctx, device);
    return true;
}

AVPixelFormat select_hw_pixel_format(AVCodecContext*, const AVPixelFormat* offered) {
    if (offered == nullptr) return AV_PIX_FMT_NONE;
    for (const AVPixelFormat* p = offered; *p != AV_PIX_FMT_NONE; ++p) {
        if (*p == backend_pixel_format()) return *p;
    }
    // A list holding just its terminator yields AV_PIX_FMT_NONE here.
    return offered[0];
}

ffmpeg::BufferRefPtr retain_device_ref(const AVCodecContext& ctx) {
    AVBufferRef* ref = av_buffer_ref(ctx.hw_device_ctx);
    if (ref == nullptr) log::warn(kTarget, "av_buffer_ref on hw_device_ctx returned null");
    return ffmpeg::BufferRefPtr(ref);
}

}  // namespace morvane::decoder::hwaccel
