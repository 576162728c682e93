#pragma once
// Owning wrappers for the FFmpeg handles the probe uses, so no error path
// leaks one.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <memory>

namespace morvane::probe::ffmpeg {

// Closes a demuxer; for one reading through I/O we opened ourselves
// (AVFMT_FLAG_CUSTOM_IO, as open_local_file makes them) the file is closed
// too, since FFmpeg leaves custom I/O to its owner.
struct FormatContextDeleter {
    void operator()(AVFormatContext* ctx) const noexcept {
        AVIOContext* pb = (ctx->flags & AVFMT_FLAG_CUSTOM_IO) != 0 ? ctx->pb : nullptr;
        avformat_close_input(&ctx);
        avio_closep(&pb);
    }
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* ctx) const noexcept { avcodec_free_context(&ctx); }
};
struct DictionaryDeleter {
    void operator()(AVDictionary* dict) const noexcept { av_dict_free(&dict); }
};

using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using DictionaryPtr = std::unique_ptr<AVDictionary, DictionaryDeleter>;

}  // namespace morvane::probe::ffmpeg
