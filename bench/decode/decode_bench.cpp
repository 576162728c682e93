// Video decoding measurements, printed as a report, on a 1080p30 H.264 file
// (GOP 60, about 10 s) generated at run time with the ffmpeg command line:
//  - sequential decode throughput through Decoder::frame_at_ticks beside
//    `ffmpeg -threads 0 -i F -f null -` on the same file in the same run. The
//    two sides run interleaved for several rounds, first one then the other
//    leading, and the medians are compared, so load from other processes
//    falls on both alike. Goal: at least 0.9x the command line's throughput.
//  - latency of frame_at_ticks at random frames (fixed seed): median and p95,
//    over all calls and split into seeks and forward walks.

#include "morvane/decoder/video/decoder.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace morvane::decoder;
using morvane::models::Rational;
using Clock = std::chrono::steady_clock;

namespace {

constexpr Rational kRate{30, 1};
constexpr int kSeconds = 10;
constexpr int kGop = 60;
constexpr int kRounds = 7;
constexpr int kRandomCalls = 80;
constexpr std::uint32_t kSeed = 20240611;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Nearest-rank percentile.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::max(1.0, std::ceil(p / 100.0 * values.size())));
    return values[std::min(rank, values.size()) - 1];
}

bool make_fixture(const fs::path& file) {
    // A fixed GOP: no scene-cut keyframes, every 60th frame a keyframe.
    // x264's default preset keeps B-frames and CABAC, as cameras and
    // exports commonly produce.
    const std::string source = "testsrc2=size=1920x1080:rate=30:duration=" + std::to_string(kSeconds);
    return run("ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i " + source + " -c:v libx264 -crf 20 -g " +
               std::to_string(kGop) + " -keyint_min " + std::to_string(kGop) +
               " -sc_threshold 0 -pix_fmt yuv420p -an " + file.string());
}

struct Pass {
    double open_seconds = 0;    // open_with, which builds the keyframe index
    double decode_seconds = 0;  // every frame through frame_at_ticks
    int frames = 0;
    int wrong = 0;  // frames whose timestamp was not the one expected
    bool ok = false;
};

// Asks for each frame in turn: the first frame, then always one tick past
// the last delivered frame, until the stream ends.
Pass decode_all(const fs::path& file) {
    Pass pass;
    const auto start = Clock::now();
    // Software decoding, as the command line does by default.
    auto decoder = Decoder::open_with(file, HwAccelMode::Off);
    pass.open_seconds = seconds_since(start);
    if (!decoder) {
        std::printf("   open failed: %s\n", decoder.error().message().c_str());
        return pass;
    }
    const KeyframeIndex& index = decoder->keyframe_index();
    const auto decode_start = Clock::now();
    // Frame by frame at the file's own rate; past the last frame the decoder
    // holds it, which ends the pass.
    std::optional<std::int64_t> previous;
    for (;;) {
        const std::int64_t target = index.rate_ticks_to_stream_ticks(pass.frames, kRate);
        auto frame = decoder->frame_at_ticks(target);
        if (!frame) {
            std::printf("   decode failed at frame %d: %s\n", pass.frames, frame.error().message().c_str());
            return pass;
        }
        if (!*frame || (*frame)->pts == previous) break;
        previous = (*frame)->pts;
        if ((*frame)->pts != target) ++pass.wrong;
        ++pass.frames;
    }
    pass.decode_seconds = seconds_since(decode_start);
    pass.ok = true;
    return pass;
}

std::optional<double> cli_decode(const fs::path& file) {
    const auto start = Clock::now();
    if (!run("ffmpeg -hide_banner -loglevel error -nostdin -threads 0 -i " + file.string() + " -f null -")) {
        return std::nullopt;
    }
    return seconds_since(start);
}

void sequential(const fs::path& file) {
    std::printf("== sequential decode, %d rounds interleaved\n", kRounds);
    std::vector<double> ours_total;
    std::vector<double> ours_decode;
    std::vector<double> ours_open;
    std::vector<double> theirs;
    std::vector<double> round_ratios;
    int frames = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::optional<double> cli;
        Pass pass;
        // Alternate which side runs first, so neither always meets a warmer
        // cache or a quieter machine.
        if (round % 2 == 0) {
            pass = decode_all(file);
            cli = cli_decode(file);
        } else {
            cli = cli_decode(file);
            pass = decode_all(file);
        }
        if (!pass.ok || !cli) {
            std::printf("   round %d failed (%s)\n", round + 1, !cli ? "ffmpeg command line" : "Decoder");
            return;
        }
        frames = pass.frames;
        const double total = pass.open_seconds + pass.decode_seconds;
        ours_total.push_back(total);
        ours_decode.push_back(pass.decode_seconds);
        ours_open.push_back(pass.open_seconds);
        theirs.push_back(*cli);
        round_ratios.push_back(*cli / total);
        std::printf(
            "   round %d: Decoder %7.1f ms (open %5.1f + decode %7.1f, %d frames%s)   ffmpeg CLI %7.1f ms   "
            "ratio %.2f\n",
            round + 1, total * 1e3, pass.open_seconds * 1e3, pass.decode_seconds * 1e3, pass.frames,
            pass.wrong == 0 ? "" : ", TIMESTAMPS WRONG", *cli * 1e3, *cli / total);
        if (pass.wrong != 0) std::printf("   %d frames had an unexpected timestamp\n", pass.wrong);
    }
    const double ours = median(ours_total);
    const double cli = median(theirs);
    std::printf(
        "   median: Decoder %7.1f ms (open %5.1f, decode %7.1f) = %6.1f fps   ffmpeg CLI %7.1f ms = %6.1f fps\n",
        ours * 1e3, median(ours_open) * 1e3, median(ours_decode) * 1e3, frames / ours, cli * 1e3, frames / cli);
    const double ratio = cli / ours;
    std::printf("   throughput ratio (Decoder / CLI): %.2f of medians, %.2f median of rounds; goal >= 0.90: %s\n",
                ratio, median(round_ratios), ratio >= 0.9 ? "met" : "NOT met");
    std::printf(
        "   (the CLI time includes starting the process and probing; the Decoder time includes opening "
        "and indexing)\n");
}

void random_latency(const fs::path& file) {
    std::printf("== frame_at_ticks at %d random frames (seed %u)\n", kRandomCalls, kSeed);
    auto decoder = Decoder::open_with(file, HwAccelMode::Off);
    if (!decoder) {
        std::printf("   open failed: %s\n", decoder.error().message().c_str());
        return;
    }
    const KeyframeIndex& index = decoder->keyframe_index();
    const int frames = kSeconds * kRate.num / kRate.den;
    std::mt19937 random(kSeed);
    std::uniform_int_distribution<int> pick(0, frames - 1);
    std::vector<double> all;
    std::vector<double> seeks;
    std::vector<double> walks;
    int wrong = 0;
    for (int i = 0; i < kRandomCalls; ++i) {
        const int n = pick(random);
        const std::int64_t target = index.rate_ticks_to_stream_ticks(n, kRate);
        // The decoder walks on when its last frame and the target share a
        // keyframe interval and the target lies ahead; otherwise it seeks.
        const auto last = decoder->last_pts();
        const bool walk =
            last && target > *last && index.keyframes_at_or_before(target) == index.keyframes_at_or_before(*last);
        const auto start = Clock::now();
        auto frame = decoder->frame_at_ticks(target);
        const double ms = seconds_since(start) * 1e3;
        if (!frame || !*frame) {
            std::printf("   frame %d: %s\n", n, !frame ? frame.error().message().c_str() : "stream ended");
            return;
        }
        if ((*frame)->pts != target) ++wrong;
        all.push_back(ms);
        (walk ? walks : seeks).push_back(ms);
    }
    std::printf("   all    %3zu calls: median %6.1f ms   p95 %6.1f ms   max %6.1f ms\n", all.size(), median(all),
                percentile(all, 95), percentile(all, 100));
    std::printf("   seeks  %3zu calls: median %6.1f ms   p95 %6.1f ms\n", seeks.size(), median(seeks),
                percentile(seeks, 95));
    if (!walks.empty()) {
        std::printf("   walks  %3zu calls: median %6.1f ms   p95 %6.1f ms\n", walks.size(), median(walks),
                    percentile(walks, 95));
    }
    if (wrong != 0) std::printf("   %d calls returned a frame other than the one asked for\n", wrong);
}

}  // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / ("morvane-decode-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "h264_1080p30_gop60.mp4";
    int status = 0;
    std::printf("== fixture: %d s of 1920x1080 at 30 fps, H.264 (libx264 -crf 20), GOP %d\n", kSeconds, kGop);
    const auto start = Clock::now();
    if (!make_fixture(file)) {
        std::printf("   could not generate the fixture (is the ffmpeg command line installed?)\n");
        status = 1;
    } else {
        std::printf("   generated in %.1f s, %.1f MB\n", seconds_since(start),
                    static_cast<double>(fs::file_size(file)) / 1e6);
        const auto threading = frame_threading(1920, 1080);
        double load[1] = {};
        const bool have_load = ::getloadavg(load, 1) == 1;
        std::printf("   Decoder threads: %zu (%s); processors online: %ld; load average: %s\n", threading.thread_count,
                    threading.frame_threading ? "frame threading" : "single", ::sysconf(_SC_NPROCESSORS_ONLN),
                    have_load ? std::to_string(load[0]).c_str() : "unknown");
        sequential(file);
        random_latency(file);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return status;
}
