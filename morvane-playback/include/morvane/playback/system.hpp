#pragma once
// The audio system of the process: the output stream, the playback mixer
// thread and the handle through which the program drives them.

#include "morvane/playback/mixer.hpp"
#include "morvane/playback/output.hpp"
#include "morvane/playback/playback.hpp"

#include <cstddef>
#include <expected>
#include <memory>
#include <string>

namespace morvane::playback {

class AudioSystem {
public:
    // Starts on the default output device. Never fails: when no output can be
    // used it logs the warning "audio output unavailable, playback clock falls
    // back to wall time: {}" and returns the inert system.
    static AudioSystem start();
    // The same on a given output.
    static AudioSystem start(std::unique_ptr<AudioOutput> output,
                             std::size_t cache_budget_bytes = kDefaultRenderCacheBytes);

    // Takes the output's default configuration (which must be 32-bit float),
    // starts a stream on it whose callback plays the mixer's blocks, and
    // starts the detached thread "morvane-audio-mixer". The first failure's
    // text otherwise.
    static std::expected<AudioSystem, std::string> try_start(std::unique_ptr<AudioOutput> output,
                                                             std::size_t cache_budget_bytes = kDefaultRenderCacheBytes);

    // No output and no mixer: an inert handle.
    static AudioSystem inert();

    // A copy of the handle, sharing its sender and state.
    AudioHandle handle() const { return handle_; }
    bool has_stream() const { return stream_ != nullptr; }

private:
    AudioSystem(AudioHandle handle, std::unique_ptr<AudioOutput> stream)
        : handle_(std::move(handle)), stream_(std::move(stream)) {}

    AudioHandle handle_;
    // Destroyed first: the callback stops before the handle's sender goes.
    std::unique_ptr<AudioOutput> stream_;
};

}  // namespace morvane::playback
