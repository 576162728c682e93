#pragma once
// Where mixed audio goes: an output device that runs a CallbackSink from its
// own real-time thread. The program uses the system's default device through
// SDL; tests put their own outputs behind the same interface.

#include "morvane/playback/playback.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace morvane::playback {

enum class SampleFormat : std::uint8_t { U8, I8, U16, I16, I32, F32 };

// "U8", "I8", "U16", "I16", "I32", "F32".
std::string_view name(SampleFormat format);

struct OutputConfig {
    std::uint16_t channels = 2;
    std::uint32_t sample_rate = 0;  // Hz
    SampleFormat format = SampleFormat::F32;

    friend bool operator==(const OutputConfig&, const OutputConfig&) = default;
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // The device's default output configuration, or an error text.
    virtual std::expected<OutputConfig, std::string> default_config() = 0;

    // Builds an output stream in `config` with the device's default buffer
    // size and starts it: from then on the device calls sink.fill for every
    // buffer. The stream, and the sink with it, lives until this output is
    // destroyed. An error text when the stream cannot be built or started.
    virtual std::expected<void, std::string> start(const OutputConfig& config, CallbackSink sink) = 0;
};

// The system's default output device through SDL (SDL_AUDIODRIVER picks the
// driver; "dummy" and "disk" run a paced callback without a sound card), or
// "no default output device". Samples are delivered as 32-bit floats: SDL
// converts them to whatever the hardware takes.
std::expected<std::unique_ptr<AudioOutput>, std::string> open_default_output();

}  // namespace morvane::playback
