/*
 * Runs ffmpeg and ffprobe as child processes, turns their output into values a test can compare,
 * and generates the pictures and tones to compare them with. Both tools go through run, which
 * captures the output and exit code; probe parses the printed sections, while decode cuts raw
 * files from a temporary directory into frames and samples. Pictures and tones depend on their
 * arguments alone, so a test can recompute what it pushed and measure a decoded result against it.
 * A failing tool is reported as a non-fatal expectation, and the caller still gets whatever was
 * read.
 */
#include "support.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <numbers>
#include <sstream>

extern "C" {
#include <libavutil/log.h>
}

// POSIX leaves this declaration to the program. run passes it on so that the child gets the same
// environment.
extern char** environ;

namespace morvane::encoder::test {
namespace {

// libx264 reports its settings and statistics at info level; a failing test's
// output is easier to read without them.
const bool quiet_ffmpeg = [] {
    // The initialiser of this constant runs during static initialisation, so the level is set
    // before main. It covers FFmpeg inside this process; the child processes get their own -v
    // option.
    av_log_set_level(AV_LOG_WARNING);
    return true;
}();

}  // namespace

namespace {

std::string read_all(int fd) {
    std::string text;
    char buf[65536];
    for (;;) {
        // A read may return less than was written, so the loop goes on until 0, which means that
        // every write end is closed. An interrupted read is retried; another error ends the loop
        // with the text so far.
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            text.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    return text;
}

// A file that does not exist gives an empty string. decode relies on this for a stream it was not
// asked to extract.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

CommandResult run(const std::vector<std::string>& argv) {
    // stdout through a pipe, stderr into a file, so neither can fill up and
    // block the child while we read the other.
    TempDir scratch;
    const std::filesystem::path err_path = scratch / "stderr";
    int out_pipe[2];
    // The default result has exit code -1, so a caller that checks for 0 sees the failure.
    if (::pipe(out_pipe) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries these actions out in the order they were added: the write end must become
    // stdout before the original descriptors are closed.
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
    posix_spawn_file_actions_addclose(&actions, out_pipe[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // With an empty stdin the child cannot wait for keyboard input.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args;
    // posix_spawnp takes non-const pointers to a null-terminated list. They point into the strings
    // of argv, which outlive the call; argv must at least name the program.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // The error number is the return value, not errno, which is why strerror gets it below.
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out_pipe[1]);
    CommandResult result;
    if (spawned != 0) {
        ::close(out_pipe[0]);
        result.err = std::string("spawn failed: ") + std::strerror(spawned);
        return result;
    }
    // The parent has closed its own write end, otherwise this read would never see the end. It
    // comes before waitpid because a child blocked on a full pipe would not exit.
    result.out = read_all(out_pipe[0]);
    ::close(out_pipe[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal has no exit status and is reported as -1.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = read_file(err_path);
    return result;
}

// Returns a copy, so the result stays valid when the Probe was a temporary.
std::map<std::string, std::string> Probe::first(const std::string& codec_type) const {
    for (const auto& stream : streams) {
        if (auto it = stream.find("codec_type"); it != stream.end() && it->second == codec_type) return stream;
    }
    return {};
}

int Probe::count(const std::string& codec_type) const {
    int n = 0;
    for (const auto& stream : streams) {
        if (auto it = stream.find("codec_type"); it != stream.end() && it->second == codec_type) ++n;
    }
    return n;
}

Probe probe(const std::filesystem::path& file) {
    const CommandResult r = run(
        {"ffprobe", "-v", "error", "-count_frames", "-show_streams", "-show_format", "-show_packets", file.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    Probe result;
    // Points at the map being filled. Adding a stream or packet may move the earlier maps, but the
    // pointer is replaced in the same statement.
    std::map<std::string, std::string>* section = nullptr;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        if (line == "[STREAM]") {
            section = &result.streams.emplace_back();
        } else if (line == "[PACKET]") {
            section = &result.packets.emplace_back();
        } else if (line == "[FORMAT]") {
            section = &result.format;
        } else if (line.starts_with("[/")) {
            section = nullptr;
        } else if (const auto eq = line.find('='); section != nullptr && eq != std::string::npos) {
            // Splits at the first equals sign, so a value may contain more of them. If a key
            // repeats within a section, the first value stays.
            section->emplace(line.substr(0, eq), line.substr(eq + 1));
        }
    }
    return result;
}

Decoded decode(const std::filesystem::path& file, Streams streams, std::uint32_t width, std::uint32_t height) {
    TempDir scratch;
    const auto video_path = scratch / "video.yuv";
    const auto audio_path = scratch / "audio.f32";
    // The first output decodes all mapped streams into nothing; the outputs added below share that
    // run, so errors in any stream reach the messages.
    std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-i", file.string(), "-map", "0", "-f", "null", "-"};
    if (streams != Streams::Audio) {
        // Passthrough: every coded frame once, none duplicated or dropped.
        argv.insert(argv.end(), {"-map", "0:v:0", "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "yuv420p",
                                 video_path.string()});
    }
    if (streams != Streams::Video) {
        argv.insert(argv.end(), {"-map", "0:a:0", "-f", "f32le", "-ac", "2", "-ar", "48000", audio_path.string()});
    }
    const CommandResult r = run(argv);
    EXPECT_EQ(r.exit_code, 0) << r.err;

    Decoded decoded;
    decoded.exit_code = r.exit_code;
    decoded.messages = r.err + r.out;
    const std::string video = read_file(video_path);
    const std::size_t y_size = std::size_t{width} * height;
    // Each chroma plane has half the width and height: 64x48 gives 3072 + 2 * 768 = 4608 bytes a
    // frame.
    const std::size_t c_size = std::size_t{width / 2} * (height / 2);
    const std::size_t frame_size = y_size + 2 * c_size;
    // The default size of 0x0 gives a frame size of 0, which would divide by zero here and keep
    // the loop from advancing.
    if (streams != Streams::Audio && frame_size > 0) {
        EXPECT_EQ(video.size() % frame_size, 0u);
        for (std::size_t at = 0; at + frame_size <= video.size(); at += frame_size) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(video.data() + at);
            Yuv420pImage image;
            image.width = width;
            image.height = height;
            image.y.assign(p, p + y_size);
            image.u.assign(p + y_size, p + y_size + c_size);
            image.v.assign(p + y_size + c_size, p + frame_size);
            decoded.frames.push_back(std::move(image));
        }
    }
    const std::string audio = read_file(audio_path);
    decoded.audio.resize(audio.size() / sizeof(float));
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (!decoded.audio.empty()) {
        std::memcpy(decoded.audio.data(), audio.data(), decoded.audio.size() * sizeof(float));
    }
    return decoded;
}

namespace {

// Clamping comes before the narrowing, since 256 would otherwise wrap to 0.
std::uint8_t clamp_byte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// The picture as a function of normalised coordinates, so that it can be
// sampled at any size.
double luma_at(double x, double y, int index) {
    // Luma repeats every 12 indexes, and the chroma phases every 20 and 16, so the whole picture
    // repeats after 240. Luma stays within 128 ± 90, clear of the clamp.
    const double phase = index / 12.0;
    return 128.0 + 70.0 * std::sin(2 * std::numbers::pi * (x + phase)) * std::cos(std::numbers::pi * y) +
           20.0 * std::cos(2 * std::numbers::pi * (y * 1.5 - phase));
}
double cb_at(double x, double y, int index) {
    return 128.0 + 40.0 * std::sin(2 * std::numbers::pi * (y + x * 0.5 + index / 20.0));
}
double cr_at(double x, double y, int index) {
    return 128.0 + 40.0 * std::cos(2 * std::numbers::pi * (x - y * 0.5 + index / 16.0));
}

Yuv420pImage sampled_picture(std::uint32_t width, std::uint32_t height, int index) {
    Yuv420pImage image;
    image.width = width;
    image.height = height;
    image.y.resize(std::size_t{width} * height);
    for (std::uint32_t r = 0; r < height; ++r) {
        for (std::uint32_t c = 0; c < width; ++c) {
            // Samples are taken at pixel centres, so sizes line up: the first two centres at width
            // 128, 0.5/128 and 1.5/128, average to 0.5/64, the first centre at width 64.
            image.y[std::size_t{r} * width + c] = clamp_byte(luma_at((c + 0.5) / width, (r + 0.5) / height, index));
        }
    }
    const std::uint32_t cw = width / 2;
    const std::uint32_t ch = height / 2;
    image.u.resize(std::size_t{cw} * ch);
    image.v.resize(std::size_t{cw} * ch);
    for (std::uint32_t r = 0; r < ch; ++r) {
        for (std::uint32_t c = 0; c < cw; ++c) {
            const double x = (c + 0.5) / cw;
            const double y = (r + 0.5) / ch;
            image.u[std::size_t{r} * cw + c] = clamp_byte(cb_at(x, y, index));
            image.v[std::size_t{r} * cw + c] = clamp_byte(cr_at(x, y, index));
        }
    }
    return image;
}

}  // namespace

Yuv420pImage test_picture(std::uint32_t width, std::uint32_t height, int index) {
    Yuv420pImage image = sampled_picture(width, height, index);
    // Eight blocks of 8 pixels need 64 columns. A smaller picture is returned without them.
    if (width >= 64 && height >= 16) {
        for (int bit = 0; bit < 8; ++bit) {
            // The lowest bit is leftmost: index 5 makes blocks 0 and 2 bright. Eight bits are
            // written, so index 256 shows the same blocks as 0.
            const std::uint8_t level = ((index >> bit) & 1) != 0 ? 220 : 30;
            for (std::uint32_t r = 0; r < 8; ++r) {
                std::fill_n(image.y.begin() + static_cast<std::ptrdiff_t>(std::size_t{r} * width + bit * 8), 8, level);
            }
        }
    }
    return image;
}

Yuv420pImage smooth_picture(std::uint32_t width, std::uint32_t height, int index) {
    return sampled_picture(width, height, index);
}

double psnr(const Yuv420pImage& a, const Yuv420pImage& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    double squared = 0;
    std::size_t count = 0;
    // Adds one plane to the shared sums. Planes of different size fail the expectation, and the
    // shorter length keeps the loop in bounds.
    auto add = [&](const std::vector<std::uint8_t>& p, const std::vector<std::uint8_t>& q) {
        EXPECT_EQ(p.size(), q.size());
        for (std::size_t i = 0; i < std::min(p.size(), q.size()); ++i) {
            const double d = static_cast<double>(p[i]) - q[i];
            squared += d * d;
        }
        count += std::min(p.size(), q.size());
    };
    add(a.y, b.y);
    add(a.u, b.u);
    add(a.v, b.v);
    if (count == 0 || squared == 0) return std::numeric_limits<double>::infinity();
    // Each sample weighs the same, so luma counts twice as much as both chroma planes together. A
    // mean squared error of 1 gives about 48.1 dB.
    return 10.0 * std::log10(255.0 * 255.0 / (squared / static_cast<double>(count)));
}

std::vector<float> stereo_tone(std::uint64_t first, std::uint64_t frames) {
    std::vector<float> samples(2 * frames);
    for (std::uint64_t i = 0; i < frames; ++i) {
        // Time counts from the absolute sample number, so a block starting at 1600 continues the
        // one that covered 0 to 1599 without a jump.
        const double t = static_cast<double>(first + i) / 48000.0;
        samples[2 * i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440.0 * t));
        samples[2 * i + 1] = static_cast<float>(0.25 * std::sin(2 * std::numbers::pi * 660.0 * t));
    }
    return samples;
}

double channel_rms(const std::vector<float>& interleaved, int channel, std::size_t begin, std::size_t end) {
    // An end past the data is cut to the frames present. A range left empty gives 0 instead of a
    // division by zero.
    end = std::min(end, interleaved.size() / 2);
    if (begin >= end) return 0;
    double sum = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const double s = interleaved[2 * i + static_cast<std::size_t>(channel)];
        sum += s * s;
    }
    return std::sqrt(sum / static_cast<double>(end - begin));
}

}  // namespace morvane::encoder::test
