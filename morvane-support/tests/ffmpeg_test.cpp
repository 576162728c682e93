// The FFmpeg layer shared by the decoder, the probe and the encoder: its
// set-up refuses libraries of another major version, and its opener opens
// local regular files only.
#include "morvane/support/ffmpeg/init.hpp"
#include "morvane/support/ffmpeg/input.hpp"
#include "morvane/support/log.hpp"
#include "morvane/support/test/temp_dir.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace morvane::support::ffmpeg {
namespace {

TEST(FfmpegSetup, RefusesLibrariesOfAnotherMajorVersion) {
    // The libraries of this machine are those the build used.
    EXPECT_EQ(loaded_majors(), built_majors());
    EXPECT_TRUE(ensure_initialised());
    EXPECT_TRUE(ensure_initialised());  // kept, not repeated
    EXPECT_TRUE(check_majors(built_majors()));

    // One library of another major version, older or newer, is enough.
    unsigned LibraryMajors::*const libraries[] = {&LibraryMajors::avutil, &LibraryMajors::avcodec,
                                                  &LibraryMajors::avformat, &LibraryMajors::swscale,
                                                  &LibraryMajors::swresample};
    for (unsigned LibraryMajors::*library : libraries) {
        for (int step : {-1, 1}) {
            LibraryMajors loaded = built_majors();
            loaded.*library += static_cast<unsigned>(step);
            testing::internal::CaptureStderr();
            const auto checked = check_majors(loaded);
            const std::string logged = testing::internal::GetCapturedStderr();
            ASSERT_FALSE(checked);
            EXPECT_EQ(checked.error(), AVERROR(ENOSYS));
            EXPECT_NE(logged.find("another major version"), std::string::npos) << logged;
        }
    }
}

// A valid WAV file of `samples` silent 16-bit mono samples at 8 kHz.
void write_wav(const std::filesystem::path& path, std::uint32_t samples) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](std::uint16_t v) {
        out.put(static_cast<char>(v & 0xFF));
        out.put(static_cast<char>(v >> 8));
    };
    const std::uint32_t data_bytes = samples * 2;
    out << "RIFF";
    u32(36 + data_bytes);
    out << "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    out << "data";
    u32(data_bytes);
    out << std::string(data_bytes, '\0');
}

TEST(LocalInput, OpensOnlyRegularLocalFiles) {
    ASSERT_TRUE(ensure_initialised());
    test::TempDir dir;
    const auto sound = dir / "sound.wav";
    write_wav(sound, 800);
    const auto fifo = dir / "pipe.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A playlist naming a file beside it: the demuxer may open nothing.
    const auto playlist = dir / "list.ffconcat";
    std::ofstream(playlist) << "ffconcat version 1.0\nfile sound.wav\n";
    const auto text = dir / "notes.wav";
    std::ofstream(text) << "not a sound at all\n";

    constexpr int kOpens = 0;
    constexpr int kAnyError = 1;  // whichever FFmpeg reports
    struct Case {
        std::string name;
        std::filesystem::path path;
        int error;  // kOpens, kAnyError or the very code
    };
    const std::vector<Case> cases{
        {"a regular media file", sound, kOpens},
        {"the same with a dot segment", dir.path() / "." / "sound.wav", kOpens},
        {"empty path", "", AVERROR(ENOENT)},
        {"missing file", dir / "missing.wav", AVERROR(ENOENT)},
        {"directory", dir.path(), AVERROR(EINVAL)},
        {"FIFO, which would wait for a writer", fifo, AVERROR(EINVAL)},
        {"device", "/dev/zero", AVERROR(EINVAL)},
        // FFmpeg would read the C string up to the NUL: the sound file.
        {"NUL inside the path", sound.native() + std::string(1, '\0') + "more", AVERROR(EINVAL)},
        {"protocol prefix, a file name like any other", "concat:" + sound.native(), AVERROR(ENOENT)},
        {"playlist of a local file", playlist, kAnyError},
        {"not media", text, kAnyError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto input = open_local_input(c.path);
        if (c.error == kOpens) {
            ASSERT_TRUE(input) << input.error();
            ASSERT_EQ((*input)->nb_streams, 1U);
            EXPECT_EQ((*input)->streams[0]->codecpar->codec_type, AVMEDIA_TYPE_AUDIO);
            continue;
        }
        ASSERT_FALSE(input);
        if (c.error == kAnyError) {
            EXPECT_LT(input.error(), 0);
        } else {
            EXPECT_EQ(input.error(), c.error);
        }
    }
}

// The opening reads the file through FFmpeg, which asks the interrupt as it
// reads: a yes ends the opening itself, not only what follows it.
TEST(LocalInput, AnInterruptThatSaysYesEndsTheOpening) {
    ASSERT_TRUE(ensure_initialised());
    test::TempDir dir;
    const auto sound = dir / "sound.wav";
    write_wav(sound, 800);
    struct Asked {
        int times = 0;
        bool answer = false;
    };
    const auto ask = [](void* opaque) {
        auto* asked = static_cast<Asked*>(opaque);
        ++asked->times;
        return asked->answer ? 1 : 0;
    };
    Asked no;
    const AVIOInterruptCB keep_going{ask, &no};
    const auto opened = open_local_input(sound, &keep_going);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_GT(no.times, 0);

    Asked yes{0, true};
    const AVIOInterruptCB stop{ask, &yes};
    const auto stopped = open_local_input(sound, &stop);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error(), AVERROR_EXIT);
    EXPECT_GT(yes.times, 0);
}

}  // namespace
}  // namespace morvane::support::ffmpeg
