/*
 * Builds the display text of an error from its kind, using the stored text for Unsupported and
 * Decode and fixed wording otherwise.
 */
#include "morvane/encoder/error.hpp"

namespace morvane::encoder {

std::string EncodeError::message() const {
    switch (kind_) {
        case Kind::FailedToOpen: return "failed to open media";
        case Kind::Mux: return "muxer I/O failed";
        case Kind::Encode: return "encode failed";
        case Kind::Unsupported: return fmt::format("unsupported: {}", text_);
        case Kind::Decode: return text_;
        case Kind::TargetTaken: return "a file already exists at the export's path";
    }
    // Reached only with a value outside the enum.
    return {};
}

}  // namespace morvane::encoder
