#pragma once
// The probe's one error type. Every variant has a fixed display text; the
// FFmpeg error code carried by FailedToOpen is kept for callers that want it
// but is not part of the text.

#include <fmt/format.h>

#include <string>

namespace morvane::probe {

class ProbeError {
public:
    // Variants in their fixed order.
    enum class Kind {
        FailedToOpen,
        Unsupported,
        InvalidPath,
    };

    // `ffmpeg_error` is a negative AVERROR value.
    static ProbeError failed_to_open(int ffmpeg_error) { return ProbeError(Kind::FailedToOpen, ffmpeg_error, {}); }
    static ProbeError unsupported(std::string text) { return ProbeError(Kind::Unsupported, 0, std::move(text)); }
    static ProbeError invalid_path() { return ProbeError(Kind::InvalidPath, 0, {}); }

    Kind kind() const { return kind_; }
    // The FFmpeg error code of FailedToOpen; 0 for the others.
    int ffmpeg_error() const { return ffmpeg_error_; }
    // The owned text of Unsupported; empty for the others.
    const std::string& text() const { return text_; }

    // "failed to open media", "unsupported: {}" or "path is not valid UTF-8".
    std::string message() const;
    // FFmpeg's own words for the code of FailedToOpen ("Invalid data found
    // when processing input"), which say why to a user; empty for the others.
    std::string ffmpeg_reason() const;

    friend bool operator==(const ProbeError&, const ProbeError&) = default;

private:
    ProbeError(Kind kind, int ffmpeg_error, std::string text)
        : kind_(kind), ffmpeg_error_(ffmpeg_error), text_(std::move(text)) {}

    Kind kind_;
    int ffmpeg_error_;
    std::string text_;
};

}  // namespace morvane::probe

template <>
struct fmt::formatter<morvane::probe::ProbeError> : fmt::formatter<std::string> {
    auto format(const morvane::probe::ProbeError& e, fmt::format_context& ctx) const {
        return fmt::formatter<std::string>::format(e.message(), ctx);
    }
};
