/*
 * Reports the support layer's FFmpeg failures as DecodeError. Opening also passes a C++ stop
 * question through FFmpeg's C interrupt callback, where 1 aborts the blocking call and 0 lets it
 * go on.
 */
#include "ffmpeg.hpp"

#include "morvane/support/utf8.hpp"

namespace morvane::decoder::ffmpeg {

std::expected<void, DecodeError> ensure_initialised() {
    if (auto ready = support::ffmpeg::ensure_initialised(); !ready) {
        return std::unexpected(DecodeError::failed_to_open(ready.error()));
    }
    return {};
}

namespace {

int ask_stopped(void* opaque) {
    const auto* stopped = static_cast<const std::function<bool()>*>(opaque);
    return (*stopped)() ? 1 : 0;
}

}  // namespace

std::expected<FormatContextPtr, DecodeError> open_local_input(const std::filesystem::path& path,
                                                              const std::function<bool()>* stopped) {
    if (!support::is_valid_utf8(path.native())) {
        return std::unexpected(DecodeError::unsupported("path is not valid UTF-8"));
    }
    // An empty function counts as no question: calling it would throw std::bad_function_call, here
    // from inside FFmpeg's C code.
    if (stopped != nullptr && !*stopped) stopped = nullptr;
    AVIOInterruptCB interrupt{&ask_stopped, const_cast<std::function<bool()>*>(stopped)};
    auto input = support::ffmpeg::open_local_input(path, stopped != nullptr ? &interrupt : nullptr);
    if (!input) {
        // The question is asked anew after the failure, so a yes must stay yes, or the stop is
        // reported as FailedToOpen.
        if (stopped != nullptr && (*stopped)()) return std::unexpected(DecodeError::stopped());
        return std::unexpected(DecodeError::failed_to_open(input.error()));
    }
    return std::move(*input);
}

DecodeError pull_error(const PullError& error) {
    return error.step == PullError::Step::Read ? DecodeError::demux(error.code) : DecodeError::decode(error.code);
}

}  // namespace morvane::decoder::ffmpeg
