#pragma once
// Waveform peaks: per short stretch of a file's sound, the largest absolute
// sample of the mono downmix, clamped to 1. The whole file is decoded once per
// call and folded into buckets on the way; no sample buffer of the file is
// ever held. A stop asked through a call's `stop` ends its pass before the
// next frame, with Stopped: an hour-long file takes seconds, and the owner
// may be shutting down.

#include "morvane/decoder/error.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <stop_token>
#include <vector>

struct AVFrame;

namespace morvane::decoder::audio {

// Folds mono samples into buckets of a fixed size, keeping each bucket's peak.
class PeakAccumulator {
public:
    explicit PeakAccumulator(std::size_t samples_per_bucket);

    // Feeds samples in order; a NaN sample counts as 1.
    void push_samples(std::span<const float> samples);
    // Feeds a converted frame (packed 32-bit float mono); a frame without
    // planes or samples adds nothing.
    void push_frame(const AVFrame& frame);
    // The bucket peaks, with the last partial bucket when it holds samples.
    std::vector<float> finish() &&;

    std::size_t samples_per_bucket() const { return samples_per_bucket_; }

private:
    std::vector<float> peaks_;
    std::size_t samples_per_bucket_;
    std::size_t count_ = 0;
    float current_ = 0.0F;
};

struct CoarsePeaks {
    std::vector<float> peaks;
    std::uint32_t source_rate = 0;
    std::size_t samples_per_bucket = 0;
};

// Samples per bucket for a source sample rate; 0 is raised to 1.
using BucketSizeRule = std::function<std::size_t(std::uint32_t source_rate)>;

// Decodes the whole best audio stream at its own rate, downmixed to mono, into
// bucket peaks.
std::expected<CoarsePeaks, DecodeError> decode_coarse_peaks(const std::filesystem::path& path,
                                                            const BucketSizeRule& rule, std::stop_token stop = {});

// Reduces peaks to exactly `buckets` values (buckets >= 1, peaks non-empty):
// each output is the largest of a contiguous range of at least one input.
std::vector<float> reduce_peaks(std::span<const float> peaks, std::size_t buckets);

// Exactly `buckets` peaks over the whole file (1024 samples per fine bucket).
std::expected<std::vector<float>, DecodeError> audio_peaks(const std::filesystem::path& path, std::uint32_t buckets,
                                                           std::stop_token stop = {});

struct PeaksPerSecond {
    std::vector<float> peaks;
    double peaks_per_second = 0.0;  // the density actually delivered
};

// Peaks at `per_second` per second of sound, at most `max_count` of them
// (reduced, with the density lowered to match, when there would be more).
std::expected<PeaksPerSecond, DecodeError> audio_peaks_per_second(const std::filesystem::path& path,
                                                                  std::uint32_t max_count, double per_second,
                                                                  std::stop_token stop = {});

}  // namespace morvane::decoder::audio
