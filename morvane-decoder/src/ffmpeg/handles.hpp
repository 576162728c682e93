#pragma once
// Owning wrappers for FFmpeg handles, so that no error path leaks one, and
// small helpers shared by the video and audio modules.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/buffer.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace morvane::decoder::ffmpeg {

// Closes an input context; one with custom I/O (as open_local_input makes
// them) has its file handle closed too.
struct FormatContextDeleter {
    void operator()(AVFormatContext* ctx) const noexcept;
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* ctx) const noexcept { avcodec_free_context(&ctx); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const noexcept { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const noexcept { av_packet_free(&packet); }
};
struct BufferRefDeleter {
    void operator()(AVBufferRef* ref) const noexcept { av_buffer_unref(&ref); }
};
struct SwsContextDeleter {
    void operator()(SwsContext* ctx) const noexcept { sws_freeContext(ctx); }
};
struct DictionaryDeleter {
    void operator()(AVDictionary* dict) const noexcept { av_dict_free(&dict); }
};

using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using BufferRefPtr = std::unique_ptr<AVBufferRef, BufferRefDeleter>;
using SwsContextPtr = std::unique_ptr<SwsContext, SwsContextDeleter>;

// Allocation failures become AVERROR(ENOMEM) at the call sites.
inline FramePtr make_frame() { return FramePtr(av_frame_alloc()); }
inline PacketPtr make_packet() { return PacketPtr(av_packet_alloc()); }

// FFmpeg's text for an error code, for log fields.
inline std::string error_text(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

// A frame's timestamp: its best-effort timestamp, else its pts; absent when
// it has neither.
inline std::optional<std::int64_t> frame_timestamp(const AVFrame& frame) {
    if (frame.best_effort_timestamp != AV_NOPTS_VALUE) return frame.best_effort_timestamp;
    if (frame.pts != AV_NOPTS_VALUE) return frame.pts;
    return std::nullopt;
}

}  // namespace morvane::decoder::ffmpeg
