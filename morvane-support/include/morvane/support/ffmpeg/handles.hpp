#pragma once
// Owning wrappers for the FFmpeg handles of the decoder, the probe and the
// encoder, so that no error path leaks one, and small helpers around them.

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

namespace morvane::support::ffmpeg {

// Closes a demuxer. One reading through I/O of its own (AVFMT_FLAG_CUSTOM_IO,
// as open_local_input makes them) has its file closed too, since FFmpeg
// leaves custom I/O to its owner.
struct FormatContextDeleter {
    void operator()(AVFormatContext* ctx) const noexcept {
        AVIOContext* pb = (ctx->flags & AVFMT_FLAG_CUSTOM_IO) != 0 ? ctx->pb : nullptr;
        avformat_close_input(&ctx);
        avio_closep(&pb);
    }
};
// Closes a muxer's file (without writing a trailer) and frees the muxer.
struct OutputContextDeleter {
    void operator()(AVFormatContext* ctx) const noexcept {
        if (ctx->pb != nullptr && (ctx->oformat->flags & AVFMT_NOFILE) == 0) avio_closep(&ctx->pb);
        avformat_free_context(ctx);
    }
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
using OutputContextPtr = std::unique_ptr<AVFormatContext, OutputContextDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using BufferRefPtr = std::unique_ptr<AVBufferRef, BufferRefDeleter>;
using SwsContextPtr = std::unique_ptr<SwsContext, SwsContextDeleter>;
using DictionaryPtr = std::unique_ptr<AVDictionary, DictionaryDeleter>;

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

}  // namespace morvane::support::ffmpeg
