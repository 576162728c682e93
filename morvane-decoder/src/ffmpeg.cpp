#include "ffmpeg.hpp"

#include "morvane/support/utf8.hpp"

namespace morvane::decoder::ffmpeg {

std::expected<void, DecodeError> ensure_initialised() {
    if (auto ready = support::ffmpeg::ensure_initialised(); !ready) {
        return std::unexpected(DecodeError::failed_to_open(ready.error()));
    }
    return {};
}

std::expected<FormatContextPtr, DecodeError> open_local_input(const std::filesystem::path& path) {
    if (!support::is_valid_utf8(path.native())) {
        return std::unexpected(DecodeError::unsupported("path is not valid UTF-8"));
    }
    auto input = support::ffmpeg::open_local_input(path);
    if (!input) return std::unexpected(DecodeError::failed_to_open(input.error()));
    return std::move(*input);
}

DecodeError pull_error(const PullError& error) {
    return error.step == PullError::Step::Read ? DecodeError::demux(error.code) : DecodeError::decode(error.code);
}

}  // namespace morvane::decoder::ffmpeg
