#pragma once
// The speech noise suppressor behind denoise_interleaved: frames of 480
// samples in the 16-bit range, output delayed by exactly one frame.
//
// SpeexDSP's preprocessor (denoiser only) does the work. Measured against
// WebRTC's noise suppression on espeak-ng speech mixed with white and pink
// noise at 0, 5 and 10 dB SNR, it gave the higher output SNR and segmental SNR
// in every case (bench/audio prints the comparison). Its overlap-add analysis
// delays the output by exactly one frame, which is the delay callers compensate.

#include <array>
#include <cstddef>
#include <memory>

struct SpeexPreprocessState_;

namespace morvane::decoder::audio {

class SpeechSuppressor {
public:
    static constexpr std::size_t kFrame = 480;
    static constexpr int kSampleRate = 48000;

    // A fresh state.
    SpeechSuppressor();
    ~SpeechSuppressor();
    SpeechSuppressor(const SpeechSuppressor&) = delete;
    SpeechSuppressor& operator=(const SpeechSuppressor&) = delete;

    // One frame in, one frame out, samples in the 16-bit range (-32768 ...
    // 32767; values beyond are clipped). The output is the input of the
    // previous call, cleaned.
    void process(const std::array<float, kFrame>& input, std::array<float, kFrame>& output);

private:
    struct StateDeleter {
        void operator()(SpeexPreprocessState_* state) const noexcept;
    };
    std::unique_ptr<SpeexPreprocessState_, StateDeleter> state_;
};

}  // namespace morvane::decoder::audio
