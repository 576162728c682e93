#pragma once
// Helpers of the audio playback tests: fixture paths, snapshots built span by
// span, driving a mixer block by block, and measures of the output.

#include "morvane/playback/mixer.hpp"
#include "morvane/playback/snapshot.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace morvane::playback::test {

inline constexpr std::uint32_t kRate = 48000;
// Snapshots count at 30 ticks per second unless a test says otherwise.
inline constexpr models::Rational kFps{30, 1};

// $MORVANE_FIXTURES/playback/<name>.
std::filesystem::path fixture(const std::string& name);

// A span of `path` at its own speed on timeline ticks [start, end) from source
// tick `source_start`, all at kFps.
AudioSpan span(const std::string& name, std::int64_t start, std::int64_t end, std::int64_t source_start = 0);

AudioSnapshot snapshot(std::vector<AudioSpan> spans, models::Rational rate = kFps);

// Renders `blocks` blocks and returns them one after the other.
std::vector<float> render(PlaybackMixer& mixer, std::size_t blocks);

// A mixer at `rate` Hz that has applied `snap` and plays from `tick`.
PlaybackMixer playing(const AudioSnapshot& snap, std::int64_t tick, std::uint32_t rate = kRate);

// One channel of interleaved stereo, frames [from, from + count).
std::vector<float> channel(std::span<const float> stereo, std::size_t c, std::size_t from, std::size_t count);
double rms(std::span<const float> mono);
// Frequency of a clean tone from its rising zero crossings.
double tone_frequency(std::span<const float> mono, std::uint32_t rate);
// Index of the first frame whose left or right magnitude exceeds `level`, or
// the frame count when none does.
std::size_t first_loud_frame(std::span<const float> stereo, float level);

}  // namespace morvane::playback::test
