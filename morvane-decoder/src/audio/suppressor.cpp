/*
 * Cleans a signal frame by frame through one SpeexDSP state that lives as long as the object, so
 * frames must arrive in order and separate signals need separate objects.
 */
#include "audio/suppressor.hpp"

#include <speex/speex_preprocess.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace morvane::decoder::audio {

void SpeechSuppressor::StateDeleter::operator()(SpeexPreprocessState_* state) const noexcept {
    speex_preprocess_state_destroy(state);
}

SpeechSuppressor::SpeechSuppressor() : state_(speex_preprocess_state_init(static_cast<int>(kFrame), kSampleRate)) {
    // Denoising only: gain control and dereverberation would change the level
    // and colour of clean speech too. (The VAD is off by default.)
    int on = 1;
    // The ctl calls take their setting through a pointer, hence named ints.
    int off = 0;
    speex_preprocess_ctl(state_.get(), SPEEX_PREPROCESS_SET_DENOISE, &on);
    speex_preprocess_ctl(state_.get(), SPEEX_PREPROCESS_SET_AGC, &off);
    speex_preprocess_ctl(state_.get(), SPEEX_PREPROCESS_SET_DEREVERB, &off);
}

SpeechSuppressor::~SpeechSuppressor() = default;

void SpeechSuppressor::process(const std::array<float, kFrame>& input, std::array<float, kFrame>& output) {
    std::array<spx_int16_t, kFrame> frame{};
    for (std::size_t i = 0; i < kFrame; ++i) {
        // NaN is replaced first because clamp would let it through to lrint, which has no defined
        // result for it; 40000 becomes 32767.
        const float v = std::isnan(input[i]) ? 0.0F : std::clamp(input[i], -32768.0F, 32767.0F);
        frame[i] = static_cast<spx_int16_t>(std::lrint(v));
    }
    // Works in place: the result overwrites `frame`.
    speex_preprocess_run(state_.get(), frame.data());
    for (std::size_t i = 0; i < kFrame; ++i) output[i] = static_cast<float>(frame[i]);
}

}  // namespace morvane::decoder::audio
