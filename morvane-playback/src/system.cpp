/*
 * Connects the audio output, the block queue and the mixer thread into one running system, or
 * yields an inert one when some step fails. The start overloads turn errors into a warning and an
 * inert system, so callers get a usable object either way; try_start does the actual wiring and
 * reports the reason for a failure.
 */
#include "morvane/playback/system.hpp"

#include "morvane/support/log.hpp"

#include <fmt/format.h>

#include <system_error>
#include <thread>

namespace morvane::playback {
namespace log = support::log;

namespace {
constexpr std::string_view kTarget = "morvane_ui::audio::system";
}

AudioSystem AudioSystem::start() {
    auto output = open_default_output();
    if (!output) {
        log::warn(kTarget,
                  fmt::format("audio output unavailable, playback clock falls back to wall time: {}", output.error()));
        return inert();
    }
    return start(std::move(*output));
}

AudioSystem AudioSystem::start(std::unique_ptr<AudioOutput> output, std::size_t cache_budget_bytes) {
    auto started = try_start(std::move(output), cache_budget_bytes);
    if (started) return std::move(*started);
    log::warn(kTarget,
              fmt::format("audio output unavailable, playback clock falls back to wall time: {}", started.error()));
    return inert();
}

// The handle has no sender and there is no output, so calls on it reach no mixer.
AudioSystem AudioSystem::inert() { return AudioSystem(AudioHandle(), nullptr); }

std::expected<AudioSystem, std::string> AudioSystem::try_start(std::unique_ptr<AudioOutput> output,
                                                               std::size_t cache_budget_bytes) {
    if (!output) return std::unexpected(std::string("no default output device"));
    auto config = output->default_config();
    if (!config) return std::unexpected(config.error());
    // CallbackSink writes 32-bit floats, so another format is refused before the stream starts.
    if (config->format != SampleFormat::F32) {
        return std::unexpected(fmt::format("default output format {} is not f32", name(config->format)));
    }
    const std::uint16_t channels = config->channels;
    const std::uint32_t sample_rate = config->sample_rate;

    auto shared = std::make_shared<PlaybackShared>();
    auto [sender, receiver] = support::unbounded<AudioMsg>();
    auto blocks = std::make_shared<BlockQueue>();

    // The device may call the sink before the mixer thread exists; until playback is asked for,
    // fill only writes silence.
    if (auto started = output->start(*config, CallbackSink(blocks, shared, channels, sample_rate)); !started) {
        return std::unexpected(started.error());
    }
    try {
        // The thread is detached, so it gets its own shared ownership of the queue and state and
        // does not depend on this object's lifetime. If it cannot be created, returning the error
        // also destroys the output.
        std::thread(mixer_loop, std::move(receiver), blocks, shared, sample_rate, cache_budget_bytes).detach();
    } catch (const std::system_error& e) {
        return std::unexpected(std::string(e.what()));
    }
    log::info(kTarget, "audio output ready",
              {log::field("sample_rate", sample_rate), log::field("device_channels", channels)});
    return AudioSystem(AudioHandle(std::move(sender), std::move(shared), sample_rate), std::move(output));
}

}  // namespace morvane::playback
