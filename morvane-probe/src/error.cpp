/*
 * Words a ProbeError for people: a fixed text per kind, and separately FFmpeg's own description of
 * the stored code.
 */
#include "morvane/probe/error.hpp"

extern "C" {
#include <libavutil/error.h>
}

#include <array>

namespace morvane::probe {

std::string ProbeError::message() const {
    switch (kind_) {
        case Kind::FailedToOpen: return "failed to open media";
        case Kind::Unsupported: return fmt::format("unsupported: {}", text_);
        case Kind::InvalidPath: return "path is not valid UTF-8";
    }
    return {};
}

std::string ProbeError::ffmpeg_reason() const {
    // FFmpeg's error codes are negative; zero or above gives an empty string, as does a code
    // av_strerror cannot describe.
    if (kind_ != Kind::FailedToOpen || ffmpeg_error_ >= 0) return {};
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    if (av_strerror(ffmpeg_error_, text.data(), text.size()) < 0) return {};
    return text.data();
}

}  // namespace morvane::probe
