#pragma once
// FFmpeg pieces shared by the audio reader and the peak decoder: the
// resampler handle, the channel-layout rule and opening an audio decoder.

#include "ffmpeg.hpp"
#include "morvane/decoder/error.hpp"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace morvane::decoder::audio {

// Exact intermediates for timestamp and rate arithmetic.
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

struct SwrContextDeleter {
    void operator()(SwrContext* ctx) const noexcept { swr_free(&ctx); }
};
using SwrContextPtr = std::unique_ptr<SwrContext, SwrContextDeleter>;

// An owned AVChannelLayout (custom layouts allocate).
class ChannelLayout {
public:
    ChannelLayout() = default;
    ChannelLayout(const ChannelLayout&) = delete;
    ChannelLayout& operator=(const ChannelLayout&) = delete;
    ~ChannelLayout() { av_channel_layout_uninit(&layout_); }
    AVChannelLayout* get() { return &layout_; }
    const AVChannelLayout* get() const { return &layout_; }

private:
    AVChannelLayout layout_{};
};

// Whether a layout names at least one channel (not just a count).
bool names_channels(const AVChannelLayout& layout);

// An opened file with its best audio stream's decoder.
struct AudioInput {
    ffmpeg::FormatContextPtr input;
    ffmpeg::CodecContextPtr decoder;
    int stream_index = -1;
    // The decoder's channel layout, or FFmpeg's default for its channel
    // count when the stream names none; also written back into the decoder.
    std::unique_ptr<ChannelLayout> source_layout;
};

// Initialisation guard, path check, opening, best audio stream ("no audio
// stream found"), decoder ("audio stream reports zero sample rate" when it
// has no rate) and the source layout.
// With `stopped` (which must outlive the result), the opening and every read
// ask it (see ffmpeg::open_local_input).
std::expected<AudioInput, DecodeError> open_audio_input(const std::filesystem::path& path,
                                                        const std::function<bool()>* stopped = nullptr);

// Where output frame 0 lies, in ticks of `time_base`: the media's origin,
// FFmpeg's start of the file (see ffmpeg::media_origin_ticks), from which the
// video decoder counts source positions too, so that sound and picture of
// one file share one origin and a stream that starts after the other starts
// late (in MPEG-TS the streams start milliseconds or more apart, a cut may
// start its picture half a second into its sound). A sound alone counts from
// there too, so that its first sample lies where FFmpeg's decode puts it: a
// Vorbis stream's first packet decodes to nothing, and an Opus stream in
// Matroska or WebM starts its timestamps before the pre-skip the decoder
// drops. None when the file gives no start at all (a WAV): frame 0 is then
// the first sample the decoder delivers.
std::optional<std::int64_t> media_origin(AVFormatContext& input, AVRational time_base);

// A resampler from the decoder's format, `source_layout` and rate to packed
// float in `out_layout` at `out_rate`; Decode on failure.
std::expected<SwrContextPtr, DecodeError> make_resampler(const AVCodecContext& decoder,
                                                         const AVChannelLayout& source_layout,
                                                         const AVChannelLayout& out_layout, int out_rate);

}  // namespace morvane::decoder::audio
