#pragma once
// Helpers for the encoder tests: temporary directories, the ffmpeg and
// ffprobe command lines, generated pictures and sound, and picture comparison.

#include "morvane/support/test/temp_dir.hpp"
#include "morvane/support/yuv420p_image.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace morvane::encoder::test {

using support::Yuv420pImage;

using support::test::TempDir;

struct CommandResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Runs a program found on PATH with these arguments (no shell).
CommandResult run(const std::vector<std::string>& argv);

// What ffprobe reports of a file: each stream's key=value entries (frames
// counted by decoding, so "nb_read_frames" is exact), each packet's and the
// container's.
struct Probe {
    std::vector<std::map<std::string, std::string>> streams;
    std::vector<std::map<std::string, std::string>> packets;
    std::map<std::string, std::string> format;
    // The first stream of this type ("video", "audio"); empty when none.
    std::map<std::string, std::string> first(const std::string& codec_type) const;
    int count(const std::string& codec_type) const;
};
Probe probe(const std::filesystem::path& file);

// The file decoded by the ffmpeg command line: every video frame as YUV420P at
// the given size and the first audio stream as interleaved stereo floats at
// 48000 Hz, as far as asked for. The same run decodes every stream of the file
// into the null muxer ("ffmpeg -v error -i FILE -f null -") and keeps what it
// printed, which is nothing for a sound file.
enum class Streams { Video, Audio, Both };
struct Decoded {
    std::vector<Yuv420pImage> frames;
    std::vector<float> audio;
    int exit_code = -1;
    std::string messages;
};
Decoded decode(const std::filesystem::path& file, Streams streams, std::uint32_t width = 0, std::uint32_t height = 0);

// A smooth moving picture that differs from frame to frame, with the frame
// number written as eight 8x8 blocks along the top when the picture is wide
// enough, so a frame out of place never matches.
Yuv420pImage test_picture(std::uint32_t width, std::uint32_t height, int index);
// The picture without the number blocks: smooth everywhere, so the same
// picture computed at two sizes is what ideal scaling of one gives the other.
Yuv420pImage smooth_picture(std::uint32_t width, std::uint32_t height, int index);

// Peak signal-to-noise ratio over all three planes, in dB (infinite when equal).
double psnr(const Yuv420pImage& a, const Yuv420pImage& b);

// Interleaved stereo: a 440 Hz sine of amplitude 0.5 on the left, a 660 Hz sine
// of amplitude 0.25 on the right, starting at sample `first`.
std::vector<float> stereo_tone(std::uint64_t first, std::uint64_t frames);
// Root mean square of one channel (0 left, 1 right) over [begin, end) frames.
double channel_rms(const std::vector<float>& interleaved, int channel, std::size_t begin, std::size_t end);

}  // namespace morvane::encoder::test
