// The default output device through SDL's audio subsystem.

#include "morvane/playback/output.hpp"
#include "morvane/support/log.hpp"

#include <SDL2/SDL.h>

namespace morvane::playback {
namespace log = support::log;

namespace {

constexpr std::string_view kTarget = "morvane_ui::audio::output";

// Drivers that cannot say what their device prefers (dummy, disk) are opened
// in the editor's own format.
constexpr OutputConfig kFallbackConfig{2, 48000, SampleFormat::F32};

class SdlOutput final : public AudioOutput {
public:
    SdlOutput() = default;
    SdlOutput(const SdlOutput&) = delete;
    SdlOutput& operator=(const SdlOutput&) = delete;

    ~SdlOutput() override {
        // Closing waits for a callback in progress and stops the device
        // thread; only then may the sink go.
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        sink_.reset();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    std::expected<OutputConfig, std::string> default_config() override {
        SDL_AudioSpec spec{};
        if (SDL_GetDefaultAudioInfo(nullptr, &spec, 0) != 0 || spec.freq <= 0 || spec.channels == 0) {
            log::debug(kTarget, "audio driver does not report its default format",
                       {log::field("driver", SDL_GetCurrentAudioDriver()), log::field("reason", SDL_GetError())});
            return kFallbackConfig;
        }
        // Samples always reach SDL as 32-bit floats; it converts them to the
        // device's own sample format.
        return OutputConfig{spec.channels, static_cast<std::uint32_t>(spec.freq), SampleFormat::F32};
    }

    std::expected<void, std::string> start(const OutputConfig& config, CallbackSink sink) override {
        if (device_ != 0) return std::unexpected(std::string("output stream already started"));
        sink_ = std::make_unique<CallbackSink>(std::move(sink));
        SDL_AudioSpec desired{};
        desired.freq = static_cast<int>(config.sample_rate);
        desired.format = AUDIO_F32SYS;
        desired.channels = static_cast<Uint8>(config.channels);
        desired.samples = 0;  // the device's default buffer size
        desired.callback = &SdlOutput::callback;
        desired.userdata = sink_.get();
        SDL_AudioSpec obtained{};
        device_ = SDL_OpenAudioDevice(nullptr, 0, &desired, &obtained, 0);
        if (device_ == 0) {
            std::string text = SDL_GetError();
            sink_.reset();
            return std::unexpected(std::move(text));
        }
        SDL_PauseAudioDevice(device_, 0);
        log::debug(kTarget, "audio stream started",
                   {log::field("driver", SDL_GetCurrentAudioDriver()), log::field("buffer_frames", obtained.samples)});
        return {};
    }

private:
    static void SDLCALL callback(void* userdata, Uint8* stream, int len) {
        auto* sink = static_cast<CallbackSink*>(userdata);
        sink->fill(std::span<float>(reinterpret_cast<float*>(stream), static_cast<std::size_t>(len) / sizeof(float)));
    }

    std::unique_ptr<CallbackSink> sink_;
    SDL_AudioDeviceID device_ = 0;
};

}  // namespace

std::string_view name(SampleFormat format) {
    switch (format) {
        case SampleFormat::U8: return "U8";
        case SampleFormat::I8: return "I8";
        case SampleFormat::U16: return "U16";
        case SampleFormat::I16: return "I16";
        case SampleFormat::I32: return "I32";
        case SampleFormat::F32: return "F32";
    }
    return "unknown";
}

std::expected<std::unique_ptr<AudioOutput>, std::string> open_default_output() {
    // SDL would otherwise turn SIGINT and SIGTERM into quit events that
    // nothing here reads, and the program would ignore both; the shell
    // handles them itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log::debug(kTarget, "no audio driver could be started", {log::field("reason", SDL_GetError())});
        return std::unexpected(std::string("no default output device"));
    }
    return std::make_unique<SdlOutput>();
}

}  // namespace morvane::playback
