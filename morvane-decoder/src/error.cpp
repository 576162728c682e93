/*
 * Turns an error's kind into message text; only the unsupported and hardware acceleration kinds
 * add the detail in text_.
 */
#include "morvane/decoder/error.hpp"

namespace morvane::decoder {

std::string DecodeError::message() const {
    switch (kind_) {
        case Kind::FailedToOpen: return "failed to open media";
        case Kind::Demux: return "demuxer read failed";
        case Kind::Decode: return "decode failed";
        case Kind::Unsupported: return fmt::format("unsupported: {}", text_);
        case Kind::HwAccelUnavailable: return fmt::format("hardware acceleration unavailable: {}", text_);
        case Kind::Stopped: return "decode stopped";
    }
    // Reached when kind_ matches no case; the message is then empty.
    return {};
}

}  // namespace morvane::decoder
