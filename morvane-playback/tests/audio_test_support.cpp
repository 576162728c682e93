/*
 * Helpers for mixer tests: some build spans, snapshots and a mixer that is already playing, others
 * render blocks and measure the result. A typical path goes from span through snapshot and playing
 * to render, whose interleaved stereo is then split by channel and passed to rms or
 * tone_frequency.
 */
#include "audio_test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace morvane::playback::test {

std::filesystem::path fixture(const std::string& name) {
    const char* dir = std::getenv("MORVANE_FIXTURES");
    // A failed expectation does not stop the test, so the line below still needs a fallback for a
    // null pointer.
    EXPECT_NE(dir, nullptr) << "MORVANE_FIXTURES is not set (run the tests through ctest)";
    return std::filesystem::path(dir ? dir : ".") / "playback" / name;
}

AudioSpan span(const std::string& name, std::int64_t start, std::int64_t end, std::int64_t source_start) {
    AudioSpan s;
    s.path = fixture(name);
    s.timeline_start = start;
    s.timeline_end = end;
    s.source_start = source_start;
    s.source_rate = kFps;
    // Source and timeline lengths are equal in ticks: a span from 10 to 40 with source start 5
    // covers source ticks 5 up to 35.
    s.source_duration = end - start;
    return s;
}

AudioSnapshot snapshot(std::vector<AudioSpan> spans, models::Rational rate) {
    AudioSnapshot snap;
    snap.spans = std::move(spans);
    snap.frame_rate = rate;
    return snap;
}

std::vector<float> render(PlaybackMixer& mixer, std::size_t blocks) {
    std::vector<float> out(blocks * kBlockSamples);
    for (std::size_t b = 0; b < blocks; ++b) {
        mixer.render_block(std::span<float, kBlockSamples>(out.data() + b * kBlockSamples, kBlockSamples));
    }
    return out;
}

PlaybackMixer playing(const AudioSnapshot& snap, std::int64_t tick, std::uint32_t rate) {
    PlaybackMixer mixer(rate);
    mixer.handle(AudioMsg{AudioMsg::Snapshot{snap}});
    // The snapshot is applied before Play is handled, so the spans are in place when playback
    // begins at the tick.
    mixer.apply_pending_snapshot();
    mixer.handle(AudioMsg{AudioMsg::Play{tick, 1}});
    return mixer;
}

// from and count are in frames, and the result is shorter if the data ends first: 10 samples with
// c 1, from 3 and count 4 give only samples 7 and 9.
std::vector<float> channel(std::span<const float> stereo, std::size_t c, std::size_t from, std::size_t count) {
    std::vector<float> out;
    for (std::size_t i = from; i < from + count && 2 * i + c < stereo.size(); ++i) out.push_back(stereo[2 * i + c]);
    return out;
}

double rms(std::span<const float> mono) {
    if (mono.empty()) return 0.0;
    double sum = 0.0;
    for (float v : mono) sum += static_cast<double>(v) * v;
    return std::sqrt(sum / static_cast<double>(mono.size()));
}

// Measures whole periods between the first and last rising zero crossing: crossings at 100, 200
// and 300 at a rate of 48000 give 2 * 48000 / 200 = 480 Hz. Fewer than two crossings give 0.
double tone_frequency(std::span<const float> mono, std::uint32_t rate) {
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t crossings = 0;
    for (std::size_t i = 1; i < mono.size(); ++i) {
        if (mono[i - 1] < 0.0F && mono[i] >= 0.0F) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    return static_cast<double>(crossings - 1) * rate / static_cast<double>(last - first);
}

// Either channel can trigger it: sample 7 is frame 3. If nothing exceeds the level, the result is
// the total frame count, one past the last frame.
std::size_t first_loud_frame(std::span<const float> stereo, float level) {
    for (std::size_t i = 0; i < stereo.size(); ++i) {
        if (std::fabs(stereo[i]) > level) return i / 2;
    }
    return stereo.size() / 2;
}

}  // namespace morvane::playback::test
