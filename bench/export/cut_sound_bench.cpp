// Run: cut_sound_bench [rounds] [OLD_BENCH]
//
// The sound of a clip cut into parts against the same clip whole, and what it
// costs. A 20 s clip on the "montage" speed ramp, whole and split into 20
// parts, for espeak-ng speech and for a chord of whole-period tones (200, 300
// and 500 Hz), its source counted in a 30 fps video's frames.
//
// Sound, per material and mixer (the export mixer from the start; the
// playback mixer played from each cut, as after a seek): the worst gain
// difference from the whole clip over any 10 ms of the 200 ms after a cut
// (counted where the whole sounds within 20 dB of its loudest 10 ms there),
// the worst over any 100 ms of the clip, and the worst time shift from the
// whole clip found by cross-correlating each part's 100 ms windows (within
// +-30 ms).
// Cost, medians of the rounds: the export mixer's whole mix, the playback
// mixer's first block from the clip's start and from inside the 11th part
// (a fresh mixer each, so the render is made), each for the clip whole and
// in 20 parts.
// Given the same benchmark built from another version (OLD_BENCH), it runs
// that one in the same rounds and prints both; `--once DIR` runs one round of
// this build on the fixtures in DIR and prints its figures on one line.

#include "morvane/engine/export_mixer.hpp"
#include "morvane/models/edit.hpp"
#include "morvane/models/project.hpp"
#include "morvane/playback/mixer.hpp"
#include "morvane/playback/snapshot.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
namespace models = morvane::models;
namespace playback = morvane::playback;
namespace export_audio = morvane::engine::export_audio;
using Clock = std::chrono::steady_clock;

namespace {

constexpr models::Rational kTimeline{24, 1};
constexpr models::Rational kVideo{30, 1};
constexpr std::int64_t kSourceSeconds = 20;
constexpr std::int64_t kParts = 20;
constexpr std::int64_t kRate = 48000;
constexpr std::int64_t k10ms = kRate / 100;
constexpr std::int64_t k100ms = kRate / 10;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

bool make_fixtures(const fs::path& dir) {
    const fs::path words = dir / "words.wav";
    const std::string text =
        "A stretched voice keeps its level across every cut. The words after a split sound as loud as they did in "
        "the whole clip, at twice the speed and along a ramp, and they arrive when they did. ";
    return run("espeak-ng -w '" + words.string() + "' '" + text + text + "'") &&
           run("ffmpeg -v error -y -i '" + words.string() + "' -af apad=whole_dur=" + std::to_string(kSourceSeconds) +
               " -ar 48000 -ac 2 -c:a pcm_f32le '" + (dir / "speech.wav").string() + "'") &&
           run("ffmpeg -v error -y -f lavfi -i "
               "'aevalsrc=exprs=0.2*sin(2*PI*200*t)+0.15*sin(2*PI*300*t)+0.1*sin(2*PI*500*t):s=48000:c=stereo:d=" +
               std::to_string(kSourceSeconds) + "' -c:a pcm_f32le '" + (dir / "chord.wav").string() + "'");
}

struct Clip {
    models::Project project{"cut sound bench", kTimeline};
    models::TrackId track;
    std::vector<std::int64_t> cuts;  // timeline ticks
    std::int64_t duration = 0;
};

Clip make_clip(const fs::path& file, bool split) {
    Clip c;
    models::MediaSource media;
    media.id = models::MediaId::next();
    media.path = file;
    media.frame_rate = kVideo;
    media.duration = models::RationalTime{kSourceSeconds * kVideo.num, kVideo};
    media.has_audio = true;
    const models::MediaId id = c.project.add_media(media);
    c.track = *c.project.timeline.add_track(models::Track(models::TrackId::next(), models::TrackKind::Audio, "A"));
    const auto clip = models::add_clip(c.project, c.track, id, {{0, kVideo}, {kSourceSeconds * kVideo.num, kVideo}},
                                       models::RationalTime{0, kTimeline});
    if (!clip || !models::set_clip_speed_curve(c.project, *clip, models::speed_preset("montage"))) std::abort();
    c.duration = c.project.clip(*clip)->timeline.duration.value;
    for (std::int64_t k = 1; k < kParts; ++k) c.cuts.push_back(k * c.duration / kParts + (k % 3));
    if (split) {
        models::ClipId part = *clip;
        for (const std::int64_t at : c.cuts) {
            auto right = models::split_clip(c.project, part, models::RationalTime{at, kTimeline});
            if (!right) std::abort();
            part = *right;
        }
    }
    return c;
}

std::int64_t frames_of(std::int64_t ticks) { return ticks * kRate / kTimeline.num; }

std::vector<float> export_mix(const models::Project& project, std::int64_t frames) {
    auto mixer = export_audio::ExportAudioMixer::for_project(project);
    std::vector<float> out(2 * static_cast<std::size_t>(frames));
    if (!mixer) return out;
    // In blocks of 1024 frames, as the export loop asks for them.
    for (std::int64_t at = 0; at < frames; at += 1024) {
        const std::int64_t n = std::min<std::int64_t>(1024, frames - at);
        if (!mixer->mix_into(at, std::span<float>(out).subspan(2 * at, 2 * n))) std::abort();
    }
    return out;
}

std::vector<float> playback_mix(const models::Project& project, std::int64_t from_tick, std::int64_t frames) {
    playback::PlaybackMixer mixer(static_cast<std::uint32_t>(kRate));
    mixer.handle(playback::AudioMsg{playback::AudioMsg::Snapshot{playback::AudioSnapshot::from_project(project)}});
    mixer.apply_pending_snapshot();
    mixer.handle(playback::AudioMsg{playback::AudioMsg::Play{from_tick, 1}});
    std::vector<float> out;
    std::vector<float> block(playback::kBlockSamples);
    while (static_cast<std::int64_t>(out.size()) < 2 * frames) {
        mixer.render_block(std::span<float, playback::kBlockSamples>(block.data(), playback::kBlockSamples));
        out.insert(out.end(), block.begin(), block.end());
    }
    out.resize(2 * static_cast<std::size_t>(frames));
    return out;
}

double energy(const std::vector<float>& s, std::int64_t from, std::int64_t n) {
    double sum = 0.0;
    for (std::int64_t i = 2 * from; i < 2 * (from + n) && i < static_cast<std::int64_t>(s.size()); ++i)
        sum += static_cast<double>(s[static_cast<std::size_t>(i)]) * s[static_cast<std::size_t>(i)];
    return sum;
}

double gain_db(const std::vector<float>& whole, const std::vector<float>& cut, std::int64_t from, std::int64_t n) {
    return 10.0 * std::log10((energy(cut, from, n) + 1e-20) / (energy(whole, from, n) + 1e-20));
}

// The shift, in frames within +-`reach`, at which `cut` best matches
// `whole` over [from, from + n): the peak of their normalised
// cross-correlation (so identical sound peaks at 0 whatever its period).
std::int64_t best_lag(const std::vector<float>& whole, const std::vector<float>& cut, std::int64_t from, std::int64_t n,
                      std::int64_t reach) {
    const auto frames = static_cast<std::int64_t>(whole.size() / 2);
    double best = -2.0;
    std::int64_t at = 0;
    for (std::int64_t lag = -reach; lag <= reach; lag += 2) {
        double sum = 0.0;
        double ww = 0.0;
        double cc = 0.0;
        for (std::int64_t i = from; i < from + n; ++i) {
            const std::int64_t j = i + lag;
            if (j < 0 || j >= frames || i >= frames) continue;
            const double w = whole[static_cast<std::size_t>(2 * i)];
            const double c = cut[static_cast<std::size_t>(2 * j)];
            sum += w * c;
            ww += w * w;
            cc += c * c;
        }
        const double r = ww > 0.0 && cc > 0.0 ? sum / std::sqrt(ww * cc) : -2.0;
        if (r > best || (r == best && std::abs(lag) < std::abs(at))) {
            best = r;
            at = lag;
        }
    }
    return at;
}

// Worst 10 ms after the cuts, worst 100 ms, worst lag in ms.
struct Sound {
    double after_cut_db = 0.0;
    double window_db = 0.0;
    double lag_ms = 0.0;
};

// `cut` against `whole`, both starting at frame `origin` of the timeline.
Sound compare(const std::vector<float>& whole, const std::vector<float>& cut, const std::vector<std::int64_t>& cuts,
              std::int64_t origin) {
    Sound s;
    const auto frames = static_cast<std::int64_t>(whole.size() / 2);
    for (const std::int64_t tick : cuts) {
        const std::int64_t c = frames_of(tick) - origin;
        if (c < 0 || c + 20 * k10ms > frames) continue;
        double loudest = 0.0;
        for (std::int64_t k = 0; k < 20; ++k) loudest = std::max(loudest, energy(whole, c + k * k10ms, k10ms));
        for (std::int64_t k = 0; k < 20; ++k) {
            if (energy(whole, c + k * k10ms, k10ms) < loudest * 1e-2) continue;
            s.after_cut_db = std::max(s.after_cut_db, std::fabs(gain_db(whole, cut, c + k * k10ms, k10ms)));
        }
    }
    double loudest = 0.0;
    for (std::int64_t w = 0; w + k100ms <= frames; w += k100ms) loudest = std::max(loudest, energy(whole, w, k100ms));
    for (std::int64_t w = 0; w + k100ms <= frames; w += k100ms) {
        if (energy(whole, w, k100ms) < loudest * 1e-2) continue;
        s.window_db = std::max(s.window_db, std::fabs(gain_db(whole, cut, w, k100ms)));
        const std::int64_t lag = best_lag(whole, cut, w, k100ms, kRate * 30 / 1000);
        s.lag_ms = std::max(s.lag_ms, std::fabs(1000.0 * static_cast<double>(lag) / kRate));
    }
    return s;
}

// One round: the figures of this build, space-separated.
std::string once(const fs::path& dir) {
    std::ostringstream line;
    for (const char* name : {"speech.wav", "chord.wav"}) {
        const Clip whole = make_clip(dir / name, false);
        const Clip cut = make_clip(dir / name, true);
        const std::int64_t frames = frames_of(whole.duration);
        const Sound e = compare(export_mix(whole.project, frames), export_mix(cut.project, frames), cut.cuts, 0);
        Sound p;
        for (std::size_t k = 0; k < cut.cuts.size(); k += 4) {
            const std::int64_t at = cut.cuts[k];
            const std::int64_t n = std::min<std::int64_t>(kRate, frames - frames_of(at));
            const Sound one =
                compare(playback_mix(whole.project, at, n), playback_mix(cut.project, at, n), {at}, frames_of(at));
            p.after_cut_db = std::max(p.after_cut_db, one.after_cut_db);
            p.window_db = std::max(p.window_db, one.window_db);
            p.lag_ms = std::max(p.lag_ms, one.lag_ms);
        }
        line << e.after_cut_db << ' ' << e.window_db << ' ' << e.lag_ms << ' ' << p.after_cut_db << ' ' << p.window_db
             << ' ' << p.lag_ms << ' ';
    }
    const Clip whole = make_clip(dir / "speech.wav", false);
    const Clip cut = make_clip(dir / "speech.wav", true);
    const std::int64_t frames = frames_of(whole.duration);
    const std::int64_t seek = (cut.cuts[9] + cut.cuts[10]) / 2;
    for (const Clip* c : {&whole, &cut}) {
        auto start = Clock::now();
        (void)export_mix(c->project, frames);
        line << seconds_since(start) << ' ';
        start = Clock::now();
        (void)playback_mix(c->project, 0, playback::kBlockFrames);
        line << seconds_since(start) << ' ';
        start = Clock::now();
        (void)playback_mix(c->project, seek, playback::kBlockFrames);
        line << seconds_since(start) << ' ';
    }
    return line.str();
}

std::vector<double> numbers(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> out;
    for (double v = 0.0; in >> v;) out.push_back(v);
    return out;
}

std::vector<double> other_once(const std::string& bench, const fs::path& dir) {
    const fs::path out = dir / "other.txt";
    if (!run("'" + bench + "' --once '" + dir.string() + "' > '" + out.string() + "'")) return {};
    std::FILE* f = std::fopen(out.c_str(), "r");
    if (f == nullptr) return {};
    std::string text;
    for (int ch = std::fgetc(f); ch != EOF; ch = std::fgetc(f)) text += static_cast<char>(ch);
    std::fclose(f);
    return numbers(text);
}

void print(const char* who, const std::vector<std::vector<double>>& rounds) {
    if (rounds.empty() || rounds.front().size() < 18) {
        std::printf("%s: no figures\n", who);
        return;
    }
    // The sound figures do not depend on the round; the costs take medians.
    const std::vector<double>& s = rounds.front();
    const auto cost = [&](std::size_t i) {
        std::vector<double> v;
        for (const auto& r : rounds) v.push_back(r[i]);
        return median(v);
    };
    std::printf("== %s\n", who);
    const char* materials[] = {"speech", "chord"};
    for (std::size_t m = 0; m < 2; ++m) {
        const double* f = s.data() + 6 * m;
        std::printf("   %-6s export:   after a cut %5.2f dB (10 ms), over the clip %5.2f dB (100 ms), %5.2f ms off\n",
                    materials[m], f[0], f[1], f[2]);
        std::printf("   %-6s playback: after a cut %5.2f dB (10 ms), over the clip %5.2f dB (100 ms), %5.2f ms off\n",
                    materials[m], f[3], f[4], f[5]);
    }
    std::printf("   export mix: whole %.3f s, 20 parts %.3f s (%.2fx)\n", cost(12), cost(15), cost(15) / cost(12));
    std::printf("   playback start: whole %.3f s, 20 parts %.3f s (%.2fx)\n", cost(13), cost(16), cost(16) / cost(13));
    std::printf("   seek into a part: whole %.3f s, 20 parts %.3f s (%.2fx)\n", cost(14), cost(17),
                cost(17) / cost(14));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--once") {
        std::printf("%s\n", once(argv[2]).c_str());
        return 0;
    }
    const int rounds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string other = argc >= 3 ? argv[2] : "";
    char pattern[] = "/tmp/cut-sound-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const fs::path dir = pattern;
    if (!make_fixtures(dir)) {
        std::fprintf(stderr, "cannot make the fixtures (ffmpeg, espeak-ng)\n");
        return 1;
    }
    std::vector<std::vector<double>> ours;
    std::vector<std::vector<double>> theirs;
    for (int r = 0; r < rounds; ++r) {
        // The two builds take turns to go first.
        if (!other.empty() && r % 2 == 1) theirs.push_back(other_once(other, dir));
        ours.push_back(numbers(once(dir)));
        if (!other.empty() && r % 2 == 0) theirs.push_back(other_once(other, dir));
    }
    if (!other.empty()) print("other build", theirs);
    print("this build", ours);
    fs::remove_all(dir);
    return 0;
}
