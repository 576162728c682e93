#pragma once
// Pieces shared by the one-shot decoders (thumbnails, strips, stills): opening
// a file's best video stream with a plain software decoder, pulling decoded
// frames; video/geometry.hpp fits a frame into a box as RGBA.

#include "ffmpeg.hpp"
#include "morvane/decoder/error.hpp"
#include "morvane/decoder/video/scale.hpp"
#include "stoppable.hpp"
#include "video/geometry.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>

namespace morvane::decoder {

struct OpenedVideo {
    ffmpeg::FormatContextPtr input;
    ffmpeg::CodecContextPtr decoder;
    int stream_index = -1;
    // End of input has been signalled to the decoder.
    bool eof_sent = false;
    ffmpeg::PacketPtr packet;
    // How the stream's pictures are seen (a still's own orientation is read
    // from its decoded picture).
    PictureShape shape;
    // Asked before each packet is read; when empty, nothing stops the decode.
    StopCheck stopped;

    // Receives the next frame into `frame`: true with a frame, false at the
    // end of the stream (or when the decoder wants input after end of input
    // was signalled). Errors: Demux for packet reads, Decode for sending,
    // signalling end of input and receiving, Stopped when `stopped` said so
    // before a packet read.
    std::expected<bool, DecodeError> receive(AVFrame& frame);
};

// Opens `path` (after the initialisation guard has been checked): the best
// video stream (none: Unsupported with `no_stream_text`) and its decoder,
// with nothing else configured.
// With `stopped` (which must outlive the result), the opening and every
// read ask it.
std::expected<OpenedVideo, DecodeError> open_video(const std::filesystem::path& path, const char* no_stream_text,
                                                   const std::function<bool()>* stopped = nullptr);

// The first frame the decoder produces; Unsupported "no decodable video
// frames" when it produces none.
std::expected<ffmpeg::FramePtr, DecodeError> decode_first_frame(OpenedVideo& video);

// Fits `frame` as stored (square pixels, upright) into max_width x
// max_height, never enlarging; tightly packed RGBA.
inline std::expected<RgbaFrame, DecodeError> scale_to_rgba(const AVFrame& frame, std::uint32_t max_width,
                                                           std::uint32_t max_height) {
    return scale_to_rgba(frame, PictureShape{}, max_width, max_height);
}

}  // namespace morvane::decoder
