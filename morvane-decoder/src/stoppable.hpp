#pragma once
// The decodes that can run long (a waveform's peak pass over a whole file, a
// filmstrip, a thumbnail) with their stop given as a question: should the
// decode end now? The video decodes ask it before each packet they read and
// a filmstrip before each instant, the peak pass before each frame it pulls.
// The public calls answer it from their owner's stop token; the tests answer
// it from the decode's own progress, to stop one part way at a point they
// choose rather than at a time.

#include "morvane/decoder/audio/peaks.hpp"
#include "morvane/decoder/video/strip.hpp"
#include "morvane/decoder/video/thumbnail.hpp"

#include <functional>
#include <stop_token>

namespace morvane::decoder {

// True ends the decode with Stopped.
using StopCheck = std::function<bool()>;

inline StopCheck stop_check(std::stop_token stop) {
    return [stop = std::move(stop)] { return stop.stop_requested(); };
}

// The question as one decode asks it from several places (FFmpeg's reads,
// the opening included, and its own loop): once the answer is yes it stays
// yes without asking again, so a read the stop ended is told apart from a
// failing one. `stopped` must outlive it; empty stays empty.
inline StopCheck latched(const StopCheck& stopped) {
    if (!stopped) return {};
    return [&stopped, said = false]() mutable { return said || (said = stopped()); };
}

std::expected<void, DecodeError> video_strip(const std::filesystem::path& path, std::span<const double> instants_s,
                                             std::uint32_t tile_width, std::uint32_t tile_height, const StripSink& sink,
                                             const StopCheck& stopped);

std::expected<RgbaFrame, DecodeError> video_thumbnail(const std::filesystem::path& path, std::uint32_t max_width,
                                                      std::uint32_t max_height, const StopCheck& stopped);

namespace audio {

std::expected<CoarsePeaks, DecodeError> decode_coarse_peaks(const std::filesystem::path& path,
                                                            const BucketSizeRule& rule, const StopCheck& stopped);

}  // namespace audio

}  // namespace morvane::decoder
