// Run: playback_bench [seconds]
//
// The playback mixer's real-time factor (seconds of audio mixed per second of
// wall time on the mixer thread) with 8 clips sounding at once, at 48000 Hz:
//  - streamed: 8 AAC files at 44100 Hz, each decoded and resampled as it plays,
//    every clip with a fade and a keyframed volume;
//  - rendered: the same clips retimed (speed 3/2, pitch kept), measured once
//    their renders are made, so only slicing and mixing count; the time to
//    make the renders is printed apart.
// The mixer must stay far above 1: it shares the machine with decoding and
// compositing for the preview. Goal: streamed at least 20x.

#include "morvane/playback/mixer.hpp"
#include "morvane/support/test/temp_dir.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace playback = morvane::playback;
namespace models = morvane::models;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint32_t kRate = 48000;
constexpr models::Rational kFps{30, 1};
constexpr int kClips = 8;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

playback::AudioSnapshot eight_clips(const morvane::support::test::TempDir& dir, int seconds, bool retimed) {
    playback::AudioSnapshot snap;
    snap.frame_rate = kFps;
    for (int i = 0; i < kClips; ++i) {
        playback::AudioSpan span;
        span.path = dir / ("clip" + std::to_string(i) + ".m4a");
        // Staggered by a tenth of a second, all overlapping.
        span.timeline_start = 3 * i;
        span.timeline_end = span.timeline_start + 30 * seconds;
        span.source_rate = kFps;
        span.source_duration = retimed ? 45 * seconds : 30 * seconds;
        span.fade_in = 15;
        span.fade_out = 15;
        span.volume = models::ScalarParam::keyframed({{0, 0.2F, {}}, {300, 0.1F, models::Easing::ease_in_out()}});
        span.stretch = retimed;
        snap.spans.push_back(std::move(span));
    }
    return snap;
}

// Mixes `seconds` of audio from the start and returns the wall time.
double mix(playback::PlaybackMixer& mixer, int seconds) {
    mixer.handle(playback::AudioMsg{playback::AudioMsg::Play{0, 1}});
    std::vector<float> block(playback::kBlockSamples);
    const std::size_t blocks = static_cast<std::size_t>(seconds) * kRate / playback::kBlockFrames;
    const auto start = Clock::now();
    for (std::size_t b = 0; b < blocks; ++b) {
        mixer.render_block(std::span<float, playback::kBlockSamples>(block.data(), playback::kBlockSamples));
    }
    return seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(std::atoi(argv[1]), 5) : 30;
    morvane::support::test::TempDir dir("morvane-playback-bench");
    for (int i = 0; i < kClips; ++i) {
        // Sources run 3 s past the longest use (retimed clips read 1.5x).
        const std::string command =
            "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i 'sine=frequency=" +
            std::to_string(220 + 55 * i) + ":sample_rate=44100:duration=" + std::to_string(seconds * 3 / 2 + 3) +
            "' -ac 2 -c:a aac -b:a 160k '" + (dir / ("clip" + std::to_string(i) + ".m4a")).string() + "'";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "could not make the sources (ffmpeg)\n");
            return 1;
        }
    }

    playback::PlaybackMixer streamed(kRate);
    streamed.handle(playback::AudioMsg{playback::AudioMsg::Snapshot{eight_clips(dir, seconds, false)}});
    streamed.apply_pending_snapshot();
    const double streamed_s = mix(streamed, seconds);

    playback::PlaybackMixer rendered(kRate);
    rendered.handle(playback::AudioMsg{playback::AudioMsg::Snapshot{eight_clips(dir, seconds, true)}});
    rendered.apply_pending_snapshot();
    const double first_pass_s = mix(rendered, seconds);
    const double rendered_s = mix(rendered, seconds);

    std::printf("playback mixer, %d clips overlapping, %d s of audio at %u Hz\n", kClips, seconds, kRate);
    std::printf("  streamed (AAC 44.1 kHz, resampled): %7.3f s  real-time factor %7.1fx\n", streamed_s,
                seconds / streamed_s);
    std::printf("  rendered (speed 3/2), from cache:   %7.3f s  real-time factor %7.1fx\n", rendered_s,
                seconds / rendered_s);
    std::printf("  making the 8 renders (first pass):  %7.3f s\n", first_pass_s - rendered_s);
    std::printf("  render cache: %zu entries, %.1f MiB\n", rendered.cache().entries(),
                static_cast<double>(rendered.cache().bytes()) / (1 << 20));
    return 0;
}
