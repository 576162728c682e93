#pragma once
// The export mixer and the playback mixer side by side, for the tests that
// hear a cut clip through both: each mixes a project's sound from a tick of
// the 24 fps timeline, the playback mixer played from there as after a seek.

#include "morvane/engine/export_mixer.hpp"
#include "morvane/models/project.hpp"
#include "morvane/playback/mixer.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace morvane::engine::testing {

inline constexpr std::uint32_t kMixRate = export_audio::kExportSampleRate;

// The first frame of the mix at a tick of the 24 fps timeline.
std::int64_t frames_of_ticks(std::int64_t ticks);

// `frames` frames the export mixer makes from timeline frame `from`.
std::vector<float> export_mix(const models::Project& project, std::int64_t from, std::int64_t frames);

// The same from the playback mixer, playing from tick `from_tick`.
std::vector<float> playback_mix(const models::Project& project, std::int64_t from_tick, std::int64_t frames,
                                std::size_t cache_bytes = playback::kDefaultRenderCacheBytes);

struct Mixer {
    std::string name;
    std::function<std::vector<float>(const models::Project&, std::int64_t tick, std::int64_t frames)> mix;
};

// The export mixer and the playback mixer, each mixing `frames` frames from
// timeline tick `tick`.
const std::vector<Mixer>& mixers();

}  // namespace morvane::engine::testing
