// Run: preview_sync_bench [--size WxH] [--timeline-rate FPS] [--interrupt] [seconds] [program...]
//
// Picture against sound during playback, measured from outside the program
// as a viewer would: a 1280 x 720 (or --size), 30 fps clip, black but for
// one white frame each second and silent but for a 20 ms beep at each white
// frame, played on a 24 fps (or --timeline-rate) timeline in the program's
// 1600 x 1000 window under a
// virtual X display, with SDL's disk audio driver (which paces its writes
// like a sound card). While the program plays for the given time (10 s by
// default), the window's pixels at the middle of the preview and the size
// of the driver's output file are polled every 2 ms with their times. A
// frame of the file is heard from the moment the write holding it appeared,
// at the sample rate from the write's first frame (the driver then sleeps
// while the device would play it). Each beep's onset is paired with the
// white frame's first appearance, and the offset (picture minus sound,
// positive when the picture is late) is reported as mean, least and most,
// with the frames the window showed per second (the program's own playback
// probe), the beeps whose white frame never appeared, and the device
// underruns the program logged.
//
// With --interrupt, the keys a user would press interrupt the playing (sent
// to the window through the X server): Space 4.5 s after playback started
// (a pause between two beeps), Space again 0.6 s later (the resume), and
// Home at 7.5 s (a seek back to the start while playing, whose first frame
// is white and beeps), L at 8.6 s (twice the speed, which plays no sound),
// K at 9.4 s (a pause) and Space at 9.7 s (normal speed again); the offsets
// then include the beeps after each. The run lasts at least 12 s, and the
// frames shown per second count the pauses too.
//
// Each program given (this build's by default; pass the old build's
// `morvane` after it for a side-by-side run) plays the same project in turn
// and gets a column of the table.
// Goal: every frame shown (24 a second), the offset within 10 ms on average
// and 20 ms at worst.

#include "morvane/models/edit.hpp"
#include "morvane/models/project.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace morvane;

namespace {

constexpr models::Rational kClipRate{30, 1};
constexpr int kSampleRate = 48000;
constexpr int kBytesPerFrame = 8;  // stereo 32-bit float, as the program opens the device

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

double seconds_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct ClipSize {
    int width = 1280;
    int height = 720;
};

bool make_clip(const fs::path& path, int seconds, ClipSize size) {
    const std::string d = std::to_string(seconds);
    return run("ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i color=c=black:s=" +
               std::to_string(size.width) + "x" + std::to_string(size.height) + ":r=30:d=" + d +
               " -f lavfi -i \"aevalsrc=exprs='if(lt(mod(t\\,1)\\,0.02)\\,0.5*sin(2*PI*1000*t)\\,0)':s=48000:d=" + d +
               "\" -vf \"drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='eq(mod(n\\,30)\\,0)'\" -c:v libx264 "
               "-preset veryfast -crf 18 -g 30 -pix_fmt yuv420p -c:a pcm_s16le -ac 2 -shortest '" +
               path.string() + "'");
}

std::optional<fs::path> make_project(const fs::path& dir, int seconds, ClipSize size, models::Rational timeline_rate) {
    // The sound as PCM: a lossy codec's pre-echo would start a beep up to a
    // codec frame early.
    const fs::path clip = dir / "flash_beep_30fps.mov";
    if (!make_clip(clip, seconds, size)) return std::nullopt;
    models::Project project("preview sync bench", timeline_rate);
    models::MediaSource source;
    source.id = models::MediaId::next();
    source.path = clip;
    source.width = static_cast<std::uint32_t>(size.width);
    source.height = static_cast<std::uint32_t>(size.height);
    source.frame_rate = kClipRate;
    source.duration = models::RationalTime{30 * seconds, kClipRate};
    source.has_audio = true;
    const models::MediaId media = project.add_media(source);
    const auto track =
        project.timeline.add_track(models::Track(models::TrackId::next(), models::TrackKind::Video, "video"));
    if (!track) return std::nullopt;
    const auto added = models::add_clip(
        project, *track, media, {models::RationalTime{0, kClipRate}, models::RationalTime{30 * seconds, kClipRate}},
        models::RationalTime{0, timeline_rate});
    if (!added) return std::nullopt;
    const fs::path file = dir / "sync.morvane";
    if (!project.save_to_file(file)) return std::nullopt;
    return file;
}

struct Sample {
    double t = 0.0;
    bool white = false;
    long long file_bytes = 0;
};

struct Figures {
    bool ok = false;
    std::string why;
    double shown_fps = 0.0;
    int beeps = 0;
    int paired = 0;
    double mean_ms = 0.0;
    double least_ms = 0.0;
    double most_ms = 0.0;
    double worst_abs_ms = 0.0;
    long long underruns = 0;
};

// Pixels of the whole screen that are (nearly) pure white: the preview
// while it shows the white first frame. Their median is its middle.
std::optional<std::pair<int, int>> find_preview(Display* display) {
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    std::vector<int> xs;
    std::vector<int> ys;
    for (int y = 0; y < attributes.height; y += 2) {
        for (int x = 0; x < attributes.width; x += 2) {
            const unsigned long p = XGetPixel(image, x, y);
            if ((p & 0xff) >= 250 && ((p >> 8) & 0xff) >= 250 && ((p >> 16) & 0xff) >= 250) {
                xs.push_back(x);
                ys.push_back(y);
            }
        }
    }
    XDestroyImage(image);
    // A quarter of the preview's area at the least, sampled every other pixel.
    if (xs.size() < 20000) return std::nullopt;
    std::nth_element(xs.begin(), xs.begin() + static_cast<long>(xs.size() / 2), xs.end());
    std::nth_element(ys.begin(), ys.begin() + static_cast<long>(ys.size() / 2), ys.end());
    return std::make_pair(xs[xs.size() / 2], ys[ys.size() / 2]);
}

bool patch_is_white(Display* display, int x, int y) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), x - 2, y - 2, 4, 4, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    int sum = 0;
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) sum += static_cast<int>(XGetPixel(image, i, j) & 0xff);
    }
    XDestroyImage(image);
    return sum / 16 > 128;
}

long long file_bytes(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

// The onsets of the beeps in the driver's file, as frame indexes: the first
// loud frame after at least 0.3 s of quiet.
std::vector<long long> beep_onsets(const fs::path& raw) {
    std::ifstream in(raw, std::ios::binary);
    std::vector<float> left;
    float frame[2];
    while (in.read(reinterpret_cast<char*>(frame), sizeof frame)) left.push_back(frame[0]);
    std::vector<long long> onsets;
    long long quiet = 0;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (std::abs(left[i]) > 0.05F) {
            if (quiet >= kSampleRate * 3 / 10) onsets.push_back(static_cast<long long>(i));
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return onsets;
}

// When frame `n` of the file was heard: the write holding it appeared
// between two polls; the frames of a write are heard one after the other
// from then on.
std::optional<double> heard_at(const std::vector<Sample>& samples, long long n) {
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i].file_bytes / kBytesPerFrame > n) {
            if (samples[i - 1].file_bytes / kBytesPerFrame > n) return std::nullopt;
            const double written = (samples[i - 1].t + samples[i].t) / 2.0;
            const long long write_start = samples[i - 1].file_bytes / kBytesPerFrame;
            return written + static_cast<double>(n - write_start) / kSampleRate;
        }
    }
    return std::nullopt;
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Under the virtual display: starts the program, finds the preview, polls,
// and prints the figures on one line.
int measure(const std::string& program, const fs::path& project, const fs::path& raw, int seconds, const fs::path& log,
            bool interrupt) {
    Display* display = nullptr;
    for (int i = 0; i < 100 && display == nullptr; ++i) {
        display = XOpenDisplay(nullptr);
        if (display == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (display == nullptr) {
        std::printf("FIGURES ok=0 why=no-display\n");
        return 1;
    }
    const pid_t child = fork();
    if (child == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        const std::string probe = std::to_string(seconds);
        execl(program.c_str(), program.c_str(), "--project", project.c_str(), "--size", "1600x1000", "--playback-probe",
              probe.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::optional<std::pair<int, int>> at;
    const double give_up = seconds_now() + 120.0;
    int status = 0;
    bool ended = false;
    while (!at && seconds_now() < give_up) {
        if (waitpid(child, &status, WNOHANG) == child) {
            ended = true;
            break;
        }
        at = find_preview(display);
        if (!at) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::vector<Sample> samples;
    std::thread keys;
    if (at) {
        auto next = std::chrono::steady_clock::now();
        bool seen_white = false;
        while (waitpid(child, &status, WNOHANG) != child) {
            samples.push_back({seconds_now(), patch_is_white(display, at->first, at->second), file_bytes(raw)});
            // Playback has started when the white first frame gives way.
            seen_white = seen_white || samples.back().white;
            if (interrupt && seen_white && !samples.back().white && !keys.joinable()) {
                keys = std::thread([] {
                    const auto started = std::chrono::steady_clock::now();
                    const auto press = [&](int at_ms, const char* key) {
                        std::this_thread::sleep_until(started + std::chrono::milliseconds(at_ms));
                        (void)run(
                            std::string("xdotool search --onlyvisible --name '^Morvane$' windowfocus --sync key ") +
                            key);
                    };
                    press(4500, "space");
                    press(5100, "space");
                    press(7500, "Home");
                    press(8600, "l");
                    press(9400, "k");
                    press(9700, "space");
                });
            }
            next += std::chrono::milliseconds(2);
            std::this_thread::sleep_until(next);
        }
        ended = true;
    }
    if (keys.joinable()) keys.join();
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    XCloseDisplay(display);
    if (!at) {
        std::printf("FIGURES ok=0 why=preview-not-found\n");
        return 1;
    }

    const std::string text = read_text(log);
    std::smatch match;
    double shown_fps = 0.0;
    if (std::regex_search(text, match, std::regex(R"(shown \d+ frames: ([0-9.]+) fps)"))) {
        shown_fps = std::stod(match[1]);
    }
    long long underruns = 0;
    const std::regex underrun_line(R"(device starved\)[^\n]*underruns=(\d+))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), underrun_line); it != std::sregex_iterator(); ++it) {
        underruns = std::stoll((*it)[1]);
    }

    std::vector<double> white_onsets;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i].white && !samples[i - 1].white) white_onsets.push_back((samples[i - 1].t + samples[i].t) / 2);
    }
    std::vector<double> offsets;
    int beeps = 0;
    for (const long long onset : beep_onsets(raw)) {
        const auto heard = heard_at(samples, onset);
        if (!heard) continue;
        ++beeps;
        std::optional<double> best;
        for (const double w : white_onsets) {
            if (std::abs(w - *heard) < 0.4 && (!best || std::abs(w - *heard) < std::abs(*best))) best = w - *heard;
        }
        if (best) offsets.push_back(*best * 1e3);
    }
    double mean = 0.0;
    for (const double o : offsets) mean += o;
    if (!offsets.empty()) mean /= static_cast<double>(offsets.size());
    const auto [least, most] = std::minmax_element(offsets.begin(), offsets.end());
    double worst = 0.0;
    for (const double o : offsets) worst = std::max(worst, std::abs(o));
    std::printf(
        "FIGURES ok=1 shown_fps=%.2f beeps=%d paired=%zu mean_ms=%.1f least_ms=%.1f most_ms=%.1f "
        "worst_abs_ms=%.1f underruns=%lld\n",
        shown_fps, beeps, offsets.size(), mean, offsets.empty() ? 0.0 : *least, offsets.empty() ? 0.0 : *most, worst,
        underruns);
    std::printf("offsets_ms:");
    for (const double o : offsets) std::printf(" %.1f", o);
    std::printf("\n");
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

Figures parse_figures(const std::string& text) {
    Figures f;
    const auto number = [&](const std::string& key) -> double {
        std::smatch m;
        if (!std::regex_search(text, m, std::regex(key + "=(-?[0-9.]+)"))) return 0.0;
        return std::stod(m[1]);
    };
    f.ok = text.find("FIGURES ok=1") != std::string::npos;
    f.shown_fps = number("shown_fps");
    f.beeps = static_cast<int>(number("beeps"));
    f.paired = static_cast<int>(number("paired"));
    f.mean_ms = number("mean_ms");
    f.least_ms = number("least_ms");
    f.most_ms = number("most_ms");
    f.worst_abs_ms = number("worst_abs_ms");
    f.underruns = static_cast<long long>(number("underruns"));
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 8 && std::string(argv[1]) == "--measure") {
        return measure(argv[2], argv[3], argv[4], std::atoi(argv[5]), argv[6], std::string(argv[7]) == "1");
    }
    ClipSize size;
    models::Rational timeline_rate{24, 1};
    bool interrupt = false;
    int next = 1;
    while (next < argc) {
        const std::string option = argv[next];
        if (option == "--interrupt") {
            interrupt = true;
            next += 1;
        } else if (option == "--size" && next + 1 < argc) {
            if (std::sscanf(argv[next + 1], "%dx%d", &size.width, &size.height) != 2) return 2;
            next += 2;
        } else if (option == "--timeline-rate" && next + 1 < argc) {
            timeline_rate = {std::max(std::atoi(argv[next + 1]), 1), 1};
            next += 2;
        } else {
            break;
        }
    }
    const int seconds = argc > next ? std::max(std::atoi(argv[next]), interrupt ? 12 : 3) : 10;
    std::vector<std::string> programs;
    for (int i = next + 1; i < argc; ++i) programs.emplace_back(argv[i]);
    if (programs.empty()) programs.emplace_back(MORVANE_PROGRAM);

    const fs::path dir = fs::temp_directory_path() / ("morvane-sync-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::printf(
        "generating a %d s %dx%d clip with a white frame and a beep each second, on a %lld fps timeline, in %s\n",
        seconds + 3, size.width, size.height, static_cast<long long>(timeline_rate.num), dir.c_str());
    std::fflush(stdout);
    const auto project = make_project(dir, seconds + 3, size, timeline_rate);
    if (!project) {
        std::printf("building the fixture failed\n");
        return 1;
    }
    const fs::path self = fs::canonical("/proc/self/exe");
    std::vector<Figures> figures;
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const fs::path home = dir / ("home" + std::to_string(i));
        fs::create_directories(home);
        const fs::path raw = home / "sound.raw";
        const fs::path log = home / "program.log";
        const fs::path out = home / "measure.txt";
        std::printf("playing %d s with %s\n", seconds, programs[i].c_str());
        std::fflush(stdout);
        const std::string command =
            "XDG_CONFIG_HOME='" + (home / "config").string() + "' XDG_CACHE_HOME='" + (home / "cache").string() +
            "' XDG_DATA_HOME='" + (home / "data").string() + "' SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" +
            raw.string() +
            "' SPDLOG_LEVEL='info,morvane_ui::audio=debug,morvane_ui::playback=debug' QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1920x1080x24' '" +
            self.string() + "' --measure '" + programs[i] + "' '" + project->string() + "' '" + raw.string() + "' " +
            std::to_string(seconds) + " '" + log.string() + "' " + (interrupt ? "1" : "0") + " >'" + out.string() +
            "' 2>&1";
        (void)run(command);
        const std::string text = read_text(out);
        std::printf("%s", text.c_str());
        figures.push_back(parse_figures(text));
    }
    std::printf("\n| figure |");
    for (const std::string& p : programs) std::printf(" %s |", p.c_str());
    std::printf("\n|---|");
    for (std::size_t i = 0; i < programs.size(); ++i) std::printf("---|");
    std::printf("\n");
    const auto row = [&](const char* name, auto value) {
        std::printf("| %s |", name);
        for (const Figures& f : figures) {
            if (!f.ok) {
                std::printf(" failed |");
            } else {
                std::printf(" %s |", value(f).c_str());
            }
        }
        std::printf("\n");
    };
    const auto fixed = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", v);
        return std::string(text);
    };
    row("frames shown per second", [&](const Figures& f) { return fixed(f.shown_fps); });
    row("white frames shown of the beeps heard",
        [&](const Figures& f) { return std::to_string(f.paired) + " of " + std::to_string(f.beeps); });
    row("picture - sound, mean (ms)", [&](const Figures& f) { return fixed(f.mean_ms); });
    row("picture - sound, least .. most (ms)",
        [&](const Figures& f) { return fixed(f.least_ms) + " .. " + fixed(f.most_ms); });
    row("picture - sound, worst |offset| (ms)", [&](const Figures& f) { return fixed(f.worst_abs_ms); });
    row("device underruns", [&](const Figures& f) { return std::to_string(f.underruns); });
    fs::remove_all(dir);
    return std::all_of(figures.begin(), figures.end(), [](const Figures& f) { return f.ok; }) ? 0 : 1;
}
