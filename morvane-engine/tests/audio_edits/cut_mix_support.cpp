/*
 * Renders one project through the export mixer and the playback mixer, so that a test can hold
 * both to the same expectation. Both give interleaved stereo, two floats a frame. The table from
 * mixers() hides their difference in position: the export entry turns the tick into a frame first,
 * the playback entry passes the tick on.
 */
#include "cut_mix_support.hpp"

#include "morvane/playback/snapshot.hpp"

#include <gtest/gtest.h>

#include <span>

namespace morvane::engine::testing {

std::int64_t frames_of_ticks(std::int64_t ticks) {
    constexpr std::int64_t kTicksPerSecond = 24;
    return ticks * kMixRate / kTicksPerSecond;
}

std::vector<float> export_mix(const models::Project& project, std::int64_t from, std::int64_t frames) {
    auto mixer = export_audio::ExportAudioMixer::for_project(project);
    // Without a mixer the result is empty and no test failure is recorded here; a failed mix does
    // record one.
    if (!mixer) return {};
    std::vector<float> out(2 * static_cast<std::size_t>(frames));
    auto mixed = mixer->mix_into(from, out);
    if (!mixed) ADD_FAILURE() << mixed.error().message();
    return out;
}

std::vector<float> playback_mix(const models::Project& project, std::int64_t from_tick, std::int64_t frames,
                                std::size_t cache_bytes) {
    playback::PlaybackMixer mixer(kMixRate, cache_bytes);
    mixer.handle(playback::AudioMsg{playback::AudioMsg::Snapshot{playback::AudioSnapshot::from_project(project)}});
    mixer.apply_pending_snapshot();
    mixer.handle(playback::AudioMsg{playback::AudioMsg::Play{from_tick, 1}});
    std::vector<float> out;
    std::vector<float> block(playback::kBlockSamples);
    // Blocks have a fixed size, so the last may run past the wanted length; the resize below cuts
    // the surplus.
    while (static_cast<std::int64_t>(out.size()) < 2 * frames) {
        mixer.render_block(std::span<float, playback::kBlockSamples>(block.data(), playback::kBlockSamples));
        out.insert(out.end(), block.begin(), block.end());
    }
    out.resize(2 * static_cast<std::size_t>(frames));
    return out;
}

const std::vector<Mixer>& mixers() {
    static const std::vector<Mixer> all = {
        {"export", [](const models::Project& p, std::int64_t tick,
                      std::int64_t frames) { return export_mix(p, frames_of_ticks(tick), frames); }},
        {"playback", [](const models::Project& p, std::int64_t tick,
                        std::int64_t frames) { return playback_mix(p, tick, frames); }},
    };
    return all;
}

}  // namespace morvane::engine::testing
