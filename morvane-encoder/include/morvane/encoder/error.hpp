#pragma once
// The encoder component's one error type. Every variant has a fixed display
// text; the FFmpeg error code carried by the first three is kept for logs and
// callers that want it, but is not part of the text.

#include <fmt/format.h>

#include <string>

namespace morvane::encoder {

class EncodeError {
public:
    // Variants in their fixed order.
    enum class Kind {
        FailedToOpen,
        Mux,
        Encode,
        Unsupported,
        Decode,
        TargetTaken,
    };

    static EncodeError failed_to_open(int ffmpeg_error) { return EncodeError(Kind::FailedToOpen, ffmpeg_error, {}); }
    static EncodeError mux(int ffmpeg_error) { return EncodeError(Kind::Mux, ffmpeg_error, {}); }
    static EncodeError encode(int ffmpeg_error) { return EncodeError(Kind::Encode, ffmpeg_error, {}); }
    static EncodeError unsupported(std::string text) { return EncodeError(Kind::Unsupported, 0, std::move(text)); }
    // A decoder failure met while producing what was to be encoded. The
    // encoder does not link the decoder, so the caller passes the decoder
    // error's display text, which becomes this error's text unchanged.
    static EncodeError decode(std::string decode_error_text) {
        return EncodeError(Kind::Decode, 0, std::move(decode_error_text));
    }

    // The finished file was not to replace one at its path, and no other
    // path was left to take.
    static EncodeError target_taken() { return EncodeError(Kind::TargetTaken, 0, {}); }

    Kind kind() const { return kind_; }
    // The FFmpeg error code (a negative AVERROR value) of FailedToOpen, Mux and
    // Encode; 0 for the others.
    int ffmpeg_error() const { return ffmpeg_error_; }
    // The owned text of Unsupported, or the decoder's text of Decode.
    const std::string& text() const { return text_; }

    // The fixed display text, for example "unsupported: zero audio sample rate".
    std::string message() const;

    friend bool operator==(const EncodeError&, const EncodeError&) = default;

private:
    EncodeError(Kind kind, int ffmpeg_error, std::string text)
        : kind_(kind), ffmpeg_error_(ffmpeg_error), text_(std::move(text)) {}

    Kind kind_;
    int ffmpeg_error_;
    std::string text_;
};

}  // namespace morvane::encoder

template <>
struct fmt::formatter<morvane::encoder::EncodeError> : fmt::formatter<std::string> {
    auto format(const morvane::encoder::EncodeError& e, fmt::format_context& ctx) const {
        return fmt::formatter<std::string>::format(e.message(), ctx);
    }
};
