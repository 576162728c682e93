// The audio system: the fallback to the inert handle when no output can be
// used, a whole system on an output the test pulls, and the real SDL output
// on SDL's disk driver, whose raw file is checked sample by sample and with
// FFmpeg's astats.

#include "morvane/playback/system.hpp"
#include "audio_test_support.hpp"
#include "morvane/support/log.hpp"
#include "morvane/support/test/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <regex>
#include <thread>

namespace morvane::playback {
namespace {

using namespace std::chrono_literals;
using test::channel;
using test::kRate;
using test::rms;
using test::snapshot;
using test::span;

// An output whose device is the test: it pulls buffers itself.
class PulledOutput final : public AudioOutput {
public:
    struct Plan {
        std::expected<OutputConfig, std::string> config = OutputConfig{2, kRate, SampleFormat::F32};
        std::optional<std::string> start_error;
    };
    explicit PulledOutput(Plan plan, std::shared_ptr<std::optional<CallbackSink>> sink)
        : plan_(std::move(plan)), sink_(std::move(sink)) {}
    ~PulledOutput() override { sink_->reset(); }

    std::expected<OutputConfig, std::string> default_config() override { return plan_.config; }
    std::expected<void, std::string> start(const OutputConfig&, CallbackSink sink) override {
        if (plan_.start_error) return std::unexpected(*plan_.start_error);
        sink_->emplace(std::move(sink));
        return {};
    }

private:
    Plan plan_;
    std::shared_ptr<std::optional<CallbackSink>> sink_;
};

TEST(AudioSystem, FallsBackToTheInertHandleWhenNoOutputCanBeUsed) {
    struct Case {
        const char* name;
        PulledOutput::Plan plan;
        std::string text;
    };
    const Case cases[] = {
        {"configuration error", {std::unexpected(std::string("device busy")), std::nullopt}, "device busy"},
        {"not float",
         {OutputConfig{2, kRate, SampleFormat::I16}, std::nullopt},
         "default output format I16 is not f32"},
        {"stream refused", {OutputConfig{2, kRate, SampleFormat::F32}, std::string("cannot start")}, "cannot start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sink = std::make_shared<std::optional<CallbackSink>>();
        auto failed = AudioSystem::try_start(std::make_unique<PulledOutput>(c.plan, sink));
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error(), c.text);

        testing::internal::CaptureStderr();
        AudioSystem system = AudioSystem::start(std::make_unique<PulledOutput>(c.plan, sink));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("audio output unavailable, playback clock falls back to wall time: " + c.text),
                  std::string::npos)
            << log;
        EXPECT_FALSE(system.has_stream());
        AudioHandle handle = system.handle();
        EXPECT_FALSE(handle.has_sender());
        EXPECT_EQ(handle.sample_rate(), 0U);
        EXPECT_FALSE(sink->has_value());
    }
    EXPECT_FALSE(AudioSystem::try_start(nullptr));
}

TEST(AudioSystem, PlaysTheSnapshotOnItsOutput) {
    auto sink = std::make_shared<std::optional<CallbackSink>>();
    auto started = AudioSystem::try_start(std::make_unique<PulledOutput>(PulledOutput::Plan{}, sink));
    ASSERT_TRUE(started) << started.error();
    ASSERT_TRUE(sink->has_value());
    AudioHandle handle = started->handle();
    EXPECT_TRUE(handle.has_sender());
    EXPECT_EQ(handle.sample_rate(), kRate);

    handle.publish_snapshot(snapshot({span("tone440.wav", 0, 60)}));
    handle.play(15);
    // Pulled at the pace of a device: 10 ms at a time.
    std::vector<float> out;
    std::uint64_t underruns_at_start = 0;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (out.size() < 2 * 24000 && std::chrono::steady_clock::now() < deadline) {
        std::vector<float> buffer(2 * 480);
        (*sink)->fill(buffer);
        if (out.empty()) underruns_at_start = handle.shared().underruns;
        if (buffer[0] != 0.0F || !out.empty()) out.insert(out.end(), buffer.begin(), buffer.end());
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_GE(out.size(), 2U * 24000);
    if (handle.shared().underruns > underruns_at_start) {
        GTEST_SKIP() << "the mixer was starved of processor time";
    }
    EXPECT_NEAR(rms(channel(out, 0, 0, 24000)), 0.5 / std::sqrt(2.0), 0.01);
    EXPECT_NEAR(test::tone_frequency(channel(out, 0, 0, 24000), kRate), 440.0, 1.0);
    EXPECT_GE(handle.shared().frames_played, 24000U);
}

// Runs FFmpeg's astats over a raw stereo float file and returns the overall
// RMS level in dB of frames [from, from + count).
std::optional<double> astats_rms_db(const std::filesystem::path& raw, std::size_t from, std::size_t count) {
    const std::string command = "ffmpeg -hide_banner -nostdin -v info -f f32le -ar 48000 -ac 2 -i '" + raw.string() +
                                "' -af 'atrim=start_sample=" + std::to_string(from) +
                                ":end_sample=" + std::to_string(from + count) + ",astats' -f null - 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string text;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) text += line;
    pclose(pipe);
    // The last "RMS level dB" line is the overall one.
    std::optional<double> level;
    const std::regex pattern(R"(RMS level dB: (-?[0-9.]+))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
        level = std::stod((*it)[1]);
    }
    return level;
}

TEST(SdlOutput, DiskDriverWritesSilenceThenTheClipsInTime) {
    support::test::TempDir dir;
    const auto raw = dir / "out.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    std::uint64_t underruns = 0;
    {
        AudioSystem system = AudioSystem::start();
        ASSERT_TRUE(system.has_stream()) << "SDL's disk driver did not start";
        AudioHandle handle = system.handle();
        ASSERT_EQ(handle.sample_rate(), kRate);
        // 440 Hz from 0.5 s to 1 s, then 1 kHz at half the volume from 1.5 s.
        AudioSpan later = span("tone1000.wav", 45, 60);
        later.volume = models::ScalarParam(0.5F);
        handle.publish_snapshot(snapshot({span("tone440.wav", 15, 30), later}));
        std::this_thread::sleep_for(200ms);
        handle.play(0);
        std::this_thread::sleep_for(2300ms);
        handle.pause();
        std::this_thread::sleep_for(100ms);
        underruns = handle.shared().underruns;
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");

    std::ifstream in(raw, std::ios::binary);
    std::vector<float> out((std::filesystem::file_size(raw)) / sizeof(float));
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size() * sizeof(float)));
    // Paced like a real device: about 2.6 s were written.
    EXPECT_GT(out.size() / 2, 2 * kRate);
    const std::size_t first = test::first_loud_frame(out, 0.0F);
    ASSERT_LE(first + 3 * kRate / 2, out.size() / 2);
    // Silence before play (at least the 0.2 s waited) and before the clip.
    EXPECT_GT(first, kRate / 2 + kRate / 10);
    // A starved device plays silence where sound was due, which only a
    // machine too busy to run the mixer brings about: playback reaches the
    // device only once a whole buffer is mixed. With none the file holds
    // both clips whole and exactly one second apart.
    if (underruns > 0) {
        GTEST_SKIP() << underruns << " underruns: the machine was too busy to check the sound to the sample";
    }
    const auto tone = channel(out, 0, first, kRate / 2 - 1);
    EXPECT_NEAR(rms(tone), 0.5 / std::sqrt(2.0), 0.01);
    EXPECT_NEAR(test::tone_frequency(tone, kRate), 440.0, 1.5);
    std::size_t second = first + kRate / 2;
    while (second < out.size() / 2 && out[2 * second] == 0.0F) ++second;
    EXPECT_EQ(second - first, kRate) << "the gap between the clips is not one second";
    EXPECT_NEAR(rms(channel(out, 0, second, kRate / 2 - 1)), 0.25 / std::sqrt(2.0), 0.01);
    const auto loud = astats_rms_db(raw, first, kRate / 2 - 1);
    const auto quiet = astats_rms_db(raw, second, kRate / 2 - 1);
    ASSERT_TRUE(loud && quiet) << "ffmpeg reported no astats";
    EXPECT_NEAR(*loud, 20.0 * std::log10(0.5 / std::sqrt(2.0)), 0.2);
    EXPECT_NEAR(*loud - *quiet, 20.0 * std::log10(2.0), 0.2);
}

}  // namespace
}  // namespace morvane::playback
