// Audio measurements, printed as a report:
//  - reader throughput (decode + resample to 48 kHz stereo float) beside the
//    ffmpeg command line doing the same work in the same run;
//  - real-time factors of the time-stretch renders and of noise reduction;
//  - the comparison that chose the speech noise suppressor: SpeexDSP's
//    preprocessor against WebRTC's noise suppression on espeak-ng speech
//    mixed with white and pink noise at known SNRs.

#include "audio/suppressor.hpp"
#include "morvane/decoder/audio/denoise.hpp"
#include "morvane/decoder/audio/playback.hpp"
#include "morvane/decoder/audio/stretch.hpp"

#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace morvane::decoder::audio;
using Clock = std::chrono::steady_clock;

namespace {

// The steady clock never steps backwards, so a change to the system time during a render can't
// distort an interval.
double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// True only when the shell reports status 0. A missing program also gives a nonzero status, so
// callers treat it like any failed command.
bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// Collects the whole file as interleaved stereo. A file that can't be opened gives an empty
// vector, and a read error ends the loop like the end of the file, keeping what was decoded so
// far.
std::vector<float> read_all(const fs::path& path, std::uint32_t rate) {
    std::vector<float> all;
    auto reader = AudioReader::open(path, rate);
    if (!reader) return all;
    // Room for 8192 stereo frames, two floats each.
    std::vector<float> block(2 * 8192);
    while (true) {
        auto got = reader->read(block);
        if (!got || *got == 0) break;
        // The reader counts frames, not floats, so a return of 100 means the first 200 floats of
        // the block are valid. The rest may be left over from an earlier read.
        all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(2 * *got));
    }
    return all;
}

void reader_throughput(const fs::path& dir) {
    std::printf("== reader: 60 s of 44.1 kHz stereo to 48 kHz stereo float\n");
    // The left channel is a steady 440 Hz. On the right the phase grows with (200 + 20t)t, so the
    // frequency at time t is 200 + 40t Hz, rising from 200 Hz to 2600 Hz at 60 s. The shell needs
    // the quotes added below because of the parentheses and the bar.
    const std::string source = "aevalsrc=exprs=0.5*sin(2*PI*440*t)|0.5*sin(2*PI*(200+20*t)*t):s=44100:d=60";
    for (const char* ext : {"wav", "flac", "mp3"}) {
        const fs::path file = dir / (std::string("reader.") + ext);
        if (!run("ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i '" + source + "' " + file.string())) {
            std::printf("   %s: could not generate\n", ext);
            continue;
        }
        // The clock starts after the file is generated. Our time covers opening, decoding and
        // growing the result vector; the command line's time also covers starting its process.
        auto start = Clock::now();
        const auto samples = read_all(file, 48000);
        const double ours = seconds_since(start);
        start = Clock::now();
        run("ffmpeg -hide_banner -loglevel error -nostdin -i " + file.string() +
            " -f f32le -ar 48000 -ac 2 -y /dev/null");
        const double theirs = seconds_since(start);
        std::printf("   %-4s AudioReader %7.1f ms (%6.0fx real time, %zu frames)   ffmpeg CLI %7.1f ms (%6.0fx)\n", ext,
                    ours * 1e3, 60.0 / ours, samples.size() / 2, theirs * 1e3, 60.0 / theirs);
    }
}

// Interleaved test signal with 440 Hz on the left and 330 Hz on the right, so the two channels
// differ. The peak of 0.4 stays well below full scale.
std::vector<float> tone(std::size_t frames) {
    std::vector<float> out(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
        out[2 * i] = static_cast<float>(0.4 * std::sin(2 * 3.14159265358979 * 440.0 * i / 48000.0));
        out[2 * i + 1] = static_cast<float>(0.4 * std::sin(2 * 3.14159265358979 * 330.0 * i / 48000.0));
    }
    return out;
}

void stretch_and_denoise() {
    std::printf("== real-time factors, 10 s of 48 kHz stereo\n");
    const std::size_t frames = 480000;
    const auto source = tone(frames);
    struct Case {
        double speed;
        float pitch;
    };
    for (const Case c : {Case{1.0, 1.0F}, Case{1.5, 1.0F}, Case{0.5, 1.0F}, Case{1.0, 2.0F}}) {
        // A fresh stretcher for each case, made before the clock starts, so no state carries over
        // and setup isn't measured.
        auto stretcher = make_default_stretcher(2, 48000);
        stretcher->set_transpose_factor(c.pitch);
        // The output length sets the speed: 480000 input frames at speed 1.5 need 320000 output
        // frames, and at 0.5 they need 960000. The real-time factor below is taken from this
        // length, not from the input's.
        std::vector<float> out(2 * static_cast<std::size_t>(frames / c.speed));
        const auto start = Clock::now();
        stretcher->exact(source, out);
        const double t = seconds_since(start);
        std::printf("   stretch exact   speed %.1f pitch %.1f: %7.1f ms, %5.1fx real time (of the output)\n", c.speed,
                    c.pitch, t * 1e3, (out.size() / 2 / 48000.0) / t);
    }
    {
        auto stretcher = make_default_stretcher(2, 48000);
        const std::size_t out_frames = frames;
        std::vector<float> out(2 * out_frames);
        const auto start = Clock::now();
        const std::size_t li = stretcher->input_latency();
        // Primes the stretcher with the first li input frames, so that the input runs li frames
        // ahead of the output from the first step on. This is inside the timed part.
        stretcher->seek(std::span(source).first(2 * li), 1.0);
        std::size_t consumed = li;
        for (std::size_t done = 0; done < out_frames; done += 1024) {
            const std::size_t n = std::min<std::size_t>(1024, out_frames - done);
            // Input is fed up to li frames past the end of this output step. Near the end of the
            // source the limit holds at frames, so the last steps pass less input than output,
            // down to none at all.
            const std::size_t until = std::min(frames, li + done + n);
            stretcher->process(std::span(source).subspan(2 * consumed, 2 * (until - consumed)),
                               std::span(out).subspan(2 * done, 2 * n));
            consumed = until;
        }
        const double t = seconds_since(start);
        std::printf("   stretch streamed speed 1.0 in 1024-frame steps: %7.1f ms, %5.1fx real time\n", t * 1e3,
                    10.0 / t);
    }
    // Source is const and the denoiser works in place, so it gets a copy, made before the clock
    // starts.
    auto buffer = source;
    const auto start = Clock::now();
    denoise_interleaved(buffer);
    const double t = seconds_since(start);
    std::printf("   denoise: %7.1f ms, %5.1fx real time\n", t * 1e3, 10.0 / t);
}

// --- the suppressor comparison ---------------------------------------------

using FrameProcessor = std::function<void(const std::array<float, 480>&, std::array<float, 480>&)>;

// Cuts the signal into 480-sample frames, passes each through process and joins the results. The
// callback must fill its second array every time, since b keeps its old contents between calls.
std::vector<float> run_frames(const std::vector<float>& in, const FrameProcessor& process) {
    std::vector<float> out;
    std::array<float, 480> a{};
    std::array<float, 480> b{};
    // Runs at least one frame beyond the input, to push out what a processor with delay still
    // holds. With 1000 samples j goes from 0 to 3, giving 1920 samples out, the missing input
    // being zeros.
    for (std::size_t j = 0; j * 480 < in.size() + 480; ++j) {
        for (std::size_t i = 0; i < 480; ++i) {
            const std::size_t k = j * 480 + i;
            // The processors work at 16-bit sample scale, so samples are scaled up here and
            // divided by the same factor on the way out.
            a[i] = k < in.size() ? in[k] * 32768.0F : 0.0F;
        }
        process(a, b);
        for (float v : b) out.push_back(v / 32768.0F);
    }
    return out;
}

struct Score {
    int lag = 0;
    double snr_db = 0;
    double segmental_snr_db = 0;
};

// Finds the delay of out against clean, then measures the error at that delay; without the
// alignment, a processor's latency would count as noise. Clean must hold at least one whole
// 960-sample segment for the averages to mean anything.
Score score(const std::vector<float>& clean, const std::vector<float>& out) {
    Score s;
    double best = -1e300;
    // Tries delays up to 960 samples, 20 ms at 48 kHz, and keeps the one with the largest
    // correlation. Using every third sample cuts the work to a third, and on a tie the smaller
    // delay stays.
    for (int lag = 0; lag <= 960; ++lag) {
        double c = 0;
        for (std::size_t i = 0; i < clean.size(); i += 3) {
            const std::size_t k = i + static_cast<std::size_t>(lag);
            if (k < out.size()) c += static_cast<double>(clean[i]) * out[k];
        }
        if (c > best) {
            best = c;
            s.lag = lag;
        }
    }
    const auto at = [&](std::size_t i) {
        const std::size_t k = i + static_cast<std::size_t>(s.lag);
        return k < out.size() ? static_cast<double>(out[k]) : 0.0;
    };
    double ref = 0, err = 0, seg = 0;
    int segments = 0;
    // Only whole 20 ms segments count, so a shorter tail is left out of both figures.
    for (std::size_t f = 0; f + 960 <= clean.size(); f += 960) {
        double r = 0, e = 0;
        for (std::size_t i = f; i < f + 960; ++i) {
            r += static_cast<double>(clean[i]) * clean[i];
            e += (at(i) - clean[i]) * (at(i) - clean[i]);
        }
        ref += r;
        err += e;
        // The small constants keep the logarithm finite in silence, and the clamp stops single
        // segments from ruling the mean. A silent segment with error energy 0.001 would come to
        // -90 dB and counts as -10; with no error at all it counts as 0.
        seg += std::clamp(10 * std::log10((r + 1e-12) / (e + 1e-12)), -10.0, 35.0);
        ++segments;
    }
    s.snr_db = 10 * std::log10(ref / err);
    s.segmental_snr_db = seg / segments;
    return s;
}

void suppressor_comparison(const fs::path& dir) {
    std::printf("== speech noise suppressor: SpeexDSP preprocessor vs WebRTC NS (480-sample frames, 48 kHz)\n");
    const fs::path speech = dir / "speech.wav";
    if (!run("espeak-ng -w " + speech.string() +
             " 'The quick brown fox jumps over the lazy dog. Morvane edits video and sound on a timeline, with "
             "markers and keyframes.'")) {
        std::printf("   espeak-ng failed\n");
        return;
    }
    const auto stereo = read_all(speech, 48000);
    std::vector<float> clean(stereo.size() / 2);
    // Takes the left channel only, at half amplitude, which leaves headroom for the noise added
    // later.
    for (std::size_t i = 0; i < clean.size(); ++i) clean[i] = 0.5F * stereo[2 * i];

    std::printf("   noise, input SNR | then SNR / segmental SNR against the clean speech, and the delay found\n");
    for (const char* kind : {"white", "pink"}) {
        for (double snr : {0.0, 5.0, 10.0}) {
            // The seed is set again for each case, so all of them draw the same random sequence
            // and runs can be compared. It must not be zero, because the xorshift steps below
            // would then yield zeros forever.
            std::uint64_t s = 88172645463325252ULL;
            double b0 = 0, b1 = 0, b2 = 0;
            std::vector<float> noise(clean.size());
            for (auto& n : noise) {
                s ^= s << 13;
                s ^= s >> 7;
                s ^= s << 17;
                // The top 53 bits fit a double exactly, and scaling by 2 / 2^53 and subtracting 1
                // maps them to the range from -1 up to but not including 1.
                const double w = static_cast<double>(s >> 11) * (2.0 / 9007199254740992.0) - 1.0;
                if (std::string(kind) == "pink") {
                    // Three one-pole low-pass filters with different corner frequencies, summed
                    // with some of the white input, approximate a pink spectrum. Their state runs
                    // on from sample to sample.
                    b0 = 0.99765 * b0 + w * 0.0990460;
                    b1 = 0.96300 * b1 + w * 0.2965164;
                    b2 = 0.57000 * b2 + w * 1.0526913;
                    n = static_cast<float>((b0 + b1 + b2 + w * 0.1848) * 0.2);
                } else {
                    n = static_cast<float>(w);
                }
            }
            double ec = 0, en = 0;
            for (std::size_t i = 0; i < clean.size(); ++i) {
                ec += static_cast<double>(clean[i]) * clean[i];
                en += static_cast<double>(noise[i]) * noise[i];
            }
            // Scales the noise so that its energy is the speech energy divided by 10^(snr/10).
            // With equal energies to begin with, 0 dB gives a gain of 1 and 10 dB gives about
            // 0.316. The noise's own level therefore doesn't matter.
            const double g = std::sqrt(ec / en / std::pow(10.0, snr / 10.0));
            std::vector<float> noisy(clean.size());
            for (std::size_t i = 0; i < clean.size(); ++i) noisy[i] = clean[i] + static_cast<float>(g * noise[i]);

            // The unprocessed mix goes through the same scoring, so both suppressors are read
            // against a baseline measured in the same way.
            const Score input = score(clean, noisy);
            // Both suppressors are created anew for each case, because they adapt to the noise
            // they have heard.
            SpeechSuppressor speex;
            const Score sp = score(clean, run_frames(noisy, [&](const auto& a, auto& b) { speex.process(a, b); }));
            std::unique_ptr<webrtc::AudioProcessing> apm(webrtc::AudioProcessing::Create());
            apm->noise_suppression()->set_level(webrtc::NoiseSuppression::kHigh);
            apm->noise_suppression()->Enable(true);
            webrtc::AudioFrame frame;
            const Score wr = score(
                clean, run_frames(noisy, [&](const auto& a, auto& b) {
                    frame.sample_rate_hz_ = 48000;
                    frame.num_channels_ = 1;
                    // 480 samples at 48 kHz are 10 ms, the chunk length ProcessStream works on.
                    frame.samples_per_channel_ = 480;
                    for (std::size_t i = 0; i < 480; ++i) {
                        // Speech plus noise can exceed the 16-bit range, so it is clamped before
                        // the conversion.
                        frame.data_[i] = static_cast<std::int16_t>(std::lrint(std::clamp(a[i], -32768.0F, 32767.0F)));
                    }
                    apm->ProcessStream(&frame);
                    for (std::size_t i = 0; i < 480; ++i) b[i] = frame.data_[i];
                }));
            std::printf(
                "   %-6s %4.0f dB | input %6.2f / %6.2f dB | speex %6.2f / %6.2f dB (delay %d) | webrtc(high) "
                "%6.2f / %6.2f dB (delay %d)\n",
                kind, snr, input.snr_db, input.segmental_snr_db, sp.snr_db, sp.segmental_snr_db, sp.lag, wr.snr_db,
                wr.segmental_snr_db, wr.lag);
        }
    }
}

}  // namespace

int main() {
    // The process id in the name keeps runs at the same time out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("morvane-audio-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    reader_throughput(dir);
    stretch_and_denoise();
    suppressor_comparison(dir);
    std::error_code ec;
    // The overload with an error code doesn't throw, so a failed cleanup can't end a finished run
    // with an exception.
    fs::remove_all(dir, ec);
    return 0;
}
