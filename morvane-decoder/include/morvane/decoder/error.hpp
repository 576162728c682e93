#pragma once
// The decoder component's one error type. Every variant has a fixed display
// text; the FFmpeg error code carried by the first three is kept for logs and
// callers that want it, but is not part of the text.

#include <fmt/format.h>

#include <string>

namespace morvane::decoder {

class DecodeError {
public:
    // Variants in their fixed order.
    enum class Kind {
        FailedToOpen,
        Demux,
        Decode,
        Unsupported,
        HwAccelUnavailable,
        Stopped,
    };

    static DecodeError failed_to_open(int ffmpeg_error) { return DecodeError(Kind::FailedToOpen, ffmpeg_error, {}); }
    static DecodeError demux(int ffmpeg_error) { return DecodeError(Kind::Demux, ffmpeg_error, {}); }
    static DecodeError decode(int ffmpeg_error) { return DecodeError(Kind::Decode, ffmpeg_error, {}); }
    static DecodeError unsupported(std::string text) { return DecodeError(Kind::Unsupported, 0, std::move(text)); }
    // `backend` names the hardware decoding back end ("videotoolbox", "vaapi").
    static DecodeError hw_accel_unavailable(std::string backend) {
        return DecodeError(Kind::HwAccelUnavailable, 0, std::move(backend));
    }
    // A stop its caller asked for ended the decode before its end.
    static DecodeError stopped() { return DecodeError(Kind::Stopped, 0, {}); }

    Kind kind() const { return kind_; }
    // The FFmpeg error code (a negative AVERROR value) of FailedToOpen, Demux
    // and Decode; 0 for the others.
    int ffmpeg_error() const { return ffmpeg_error_; }
    // The owned text of Unsupported, or the back end of HwAccelUnavailable.
    const std::string& text() const { return text_; }

    // The fixed display text, for example "unsupported: no video stream found".
    std::string message() const;

    friend bool operator==(const DecodeError&, const DecodeError&) = default;

private:
    DecodeError(Kind kind, int ffmpeg_error, std::string text)
        : kind_(kind), ffmpeg_error_(ffmpeg_error), text_(std::move(text)) {}

    Kind kind_;
    int ffmpeg_error_;
    std::string text_;
};

}  // namespace morvane::decoder

template <>
struct fmt::formatter<morvane::decoder::DecodeError> : fmt::formatter<std::string> {
    auto format(const morvane::decoder::DecodeError& e, fmt::format_context& ctx) const {
        return fmt::formatter<std::string>::format(e.message(), ctx);
    }
};
