// The sound of a file where the file puts it, compared sample by sample with
// FFmpeg's own decode of the same file: the codec's delay and padding left
// out (Opus pre-skip, MP3 encoder delay and padding, AAC priming), each
// stream on the file's own timeline (sound starting after the picture, sound
// longer than the picture, timestamps starting at 10 s), and silence where a
// damaged file cannot be read (cut short, garbage in the middle), in reads
// from the start, after a seek, to the end, and in the waveform's peaks.

#include "fixtures.hpp"
#include "morvane/decoder/audio/peaks.hpp"
#include "morvane/decoder/audio/playback.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

namespace morvane::decoder::audio {
namespace {

using test::fixture;

std::vector<float> read_f32(const std::string& name) {
    std::ifstream in(fixture(name), std::ios::binary | std::ios::ate);
    EXPECT_TRUE(in) << name;
    std::vector<float> out(static_cast<std::size_t>(in.tellg()) / sizeof(float));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size() * sizeof(float)));
    return out;
}

// What a reader delivers from output frame `target` on, at most `frames`
// frames: silence up to where the stream has sound (as callers leave it),
// then the sound.
std::vector<float> read_after_seek(const std::string& name, std::uint32_t rate, std::int64_t target,
                                   std::size_t frames) {
    std::vector<float> out;
    auto reader = AudioReader::open(fixture(name), rate);
    EXPECT_TRUE(reader.has_value());
    if (!reader) return out;
    EXPECT_TRUE(reader->seek_to_frame(target).has_value());
    EXPECT_TRUE(reader->position().has_value());
    // Past the sound's start the reader lands on the frame asked for.
    if (target > 0) {
        EXPECT_EQ(reader->position(), target);
    }
    out.assign(2 * frames, 0.0F);
    std::size_t done = static_cast<std::size_t>(
        std::clamp<std::int64_t>(reader->position().value_or(target) - target, 0, static_cast<std::int64_t>(frames)));
    while (done < frames) {
        auto got = reader->read(std::span<float>(out).subspan(2 * done));
        EXPECT_TRUE(got.has_value());
        if (!got || *got == 0) break;
        done += *got;
    }
    out.resize(2 * done);
    return out;
}

// The largest difference between `got` and `reference` from frame `at` on,
// over the frames both hold.
double largest_difference(std::span<const float> reference, std::span<const float> got, std::size_t at) {
    double difference = 0.0;
    for (std::size_t i = 0; i < got.size() && 2 * at + i < reference.size(); ++i) {
        difference = std::max(difference, static_cast<double>(std::fabs(got[i] - reference[2 * at + i])));
    }
    return difference;
}

struct TimelineCase {
    const char* file;
    const char* reference;
    std::uint32_t rate;
    // Frames of silence the reader may put before the reference's first
    // sample, where the reference is the sound alone and not its place.
    std::int64_t most_lead;
    // Opus's decoder after a seek converges to, but does not equal, that of
    // a sequential decode: there the position is compared, not the samples.
    bool seek_exact;
};

class FileTimeline : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(FileTimeline, SoundMatchesFfmpegFromStartThroughASeekToTheEnd) {
    const TimelineCase& c = GetParam();
    const std::vector<float> reference = read_f32(c.reference);
    const std::vector<float> ours = read_after_seek(c.file, c.rate, 0, reference.size());
    ASSERT_GT(reference.size(), 2U * c.rate);

    // Where our sound lines up with FFmpeg's: no lead, or less than a tick.
    const std::span<const float> head(reference.data(), 2 * 4800);
    const int lead = c.most_lead == 0 ? 0 : test::best_lag(test::channel_of(head, 1), test::channel_of(ours, 1), 400);
    EXPECT_GE(lead, 0);
    EXPECT_LE(lead, c.most_lead);
    const auto at = static_cast<std::size_t>(std::max(lead, 0));
    for (std::size_t i = 0; i < 2 * at && i < ours.size(); ++i) ASSERT_EQ(ours[i], 0.0F) << "lead frame " << i / 2;

    // The whole sound, sample by sample, and it ends where FFmpeg's does.
    EXPECT_EQ(ours.size(), reference.size() + 2 * at);
    double difference = 0.0;
    for (std::size_t i = 0; i < reference.size() && 2 * at + i < ours.size(); ++i) {
        difference = std::max(difference, static_cast<double>(std::fabs(ours[2 * at + i] - reference[i])));
    }
    EXPECT_LT(difference, 1e-5);

    // In the middle after a seek, and the last frames.
    const auto total = static_cast<std::int64_t>(reference.size() / 2) + lead;
    for (const std::int64_t target : {total * 3 / 4, total - 3000}) {
        SCOPED_TRACE(::testing::Message() << "seek to " << target);
        const auto got = read_after_seek(c.file, c.rate, target, 4000);
        EXPECT_EQ(static_cast<std::int64_t>(got.size() / 2), std::min<std::int64_t>(4000, total - target));
        if (c.seek_exact) {
            EXPECT_LT(largest_difference(ours, got, static_cast<std::size_t>(target)), 1e-5);
        } else {
            const auto expected = test::channel_of(std::span<const float>(ours).subspan(2 * target, got.size()), 1);
            const auto right = test::channel_of(got, 1);
            EXPECT_EQ(test::best_lag(expected, right, 64), 0);
            EXPECT_GT(test::snr_db(expected, right), 30.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, FileTimeline,
                         ::testing::Values(
                             // Codec delay and padding left out.
                             TimelineCase{"delay_opus.webm", "delay_opus.webm.placed.f32", 48000, 0, false},
                             TimelineCase{"signal.mp3", "signal.mp3.f32", 44100, 0, true},
                             TimelineCase{"delay_aac.m4a", "delay_aac.m4a.f32", 48000, 0, true},
                             // Each stream on the file's own timeline.
                             TimelineCase{"late_sound.mp4", "late_sound.mp4.placed.f32", 48000, 0, true},
                             TimelineCase{"long_sound.mkv", "long_sound.mkv.placed.f32", 48000, 0, true},
                             TimelineCase{"offset10.mkv", "offset10.mkv.placed.f32", 48000, 0, true},
                             // The container's length missing (written live), stale (a stream-copy
                             // cut keeps the uncut file's) or guessed from the bit rate (raw ADTS).
                             TimelineCase{"live_opus.webm", "live_opus.webm.placed.f32", 48000, 0, false},
                             TimelineCase{"cut_opus.ogg", "cut_opus.ogg.placed.f32", 48000, 0, false},
                             TimelineCase{"cut_signal.flac", "cut_signal.flac.placed.f32", 48000, 0, true},
                             TimelineCase{"signal.aac", "signal.aac.placed.f32", 48000, 0, true},
                             // Vorbis and Opus where FFmpeg's decode puts their first sample: after
                             // the codec's delay (Opus in Matroska and WebM), after a first packet
                             // that decodes to nothing (Vorbis), nothing of what a cut keeps before
                             // its start; alone and beside a picture.
                             TimelineCase{"opus.webm", "opus.webm.placed.f32", 48000, 0, false},
                             TimelineCase{"opus.mkv", "opus.mkv.placed.f32", 48000, 0, false},
                             TimelineCase{"opus.ogg", "opus.ogg.placed.f32", 48000, 0, false},
                             TimelineCase{"vorbis.webm", "vorbis.webm.placed.f32", 48000, 0, true},
                             TimelineCase{"vorbis.ogg", "vorbis.ogg.placed.f32", 48000, 0, true},
                             TimelineCase{"cut_vorbis.ogg", "cut_vorbis.ogg.placed.f32", 48000, 0, true},
                             TimelineCase{"late_vorbis.ogg", "late_vorbis.ogg.placed.f32", 48000, 0, true},
                             TimelineCase{"pic_opus.webm", "pic_opus.webm.placed.f32", 48000, 0, false},
                             TimelineCase{"pic_opus.mkv", "pic_opus.mkv.placed.f32", 48000, 0, false},
                             TimelineCase{"pic_opus.ogg", "pic_opus.ogg.placed.f32", 48000, 0, false},
                             TimelineCase{"pic_vorbis.ogg", "pic_vorbis.ogg.placed.f32", 48000, 0, true},
                             TimelineCase{"pic_vorbis.webm", "pic_vorbis.webm.placed.f32", 48000, 0, true},
                             TimelineCase{"pic_vorbis.mkv", "pic_vorbis.mkv.placed.f32", 48000, 0, true},
                             // PCM, whose packets' rounded times fall between samples.
                             TimelineCase{"pic_pcm.mkv", "pic_pcm.mkv.placed.f32", 48000, 0, true},
                             TimelineCase{"pic_pcm44.mkv", "pic_pcm44.mkv.placed.f32", 48000, 0, true},
                             TimelineCase{"cut_pic_opus.webm", "cut_pic_opus.webm.placed.f32", 48000, 0, false},
                             TimelineCase{"cut_pic_opus.mkv", "cut_pic_opus.mkv.placed.f32", 48000, 0, false},
                             TimelineCase{"cut_pic_vorbis.webm", "cut_pic_vorbis.webm.placed.f32", 48000, 0, true},
                             TimelineCase{"cut_pic_vorbis.mkv", "cut_pic_vorbis.mkv.placed.f32", 48000, 0, true},
                             // Damaged: as far as it can be read, silence where it cannot.
                             TimelineCase{"cut_short.mp4", "cut_short.mp4.placed.f32", 48000, 0, true},
                             TimelineCase{"garbage.mp4", "garbage.mp4.placed.f32", 48000, 0, true}),
                         [](const auto& info) {
                             std::string file = info.param.file;
                             std::replace(file.begin(), file.end(), '.', '_');
                             return file;
                         });

// The waveform lies on the same timeline: silence before sound that starts
// late and over what damage lost, nothing of what a cut keeps before its
// start, and as long as the sound.
TEST(FileTimelinePeaks, PeaksFollowTheFilesTimeline) {
    for (const char* file : {"late_sound.mp4", "long_sound.mkv", "offset10.mkv", "cut_short.mp4", "garbage.mp4",
                             "opus.webm", "vorbis.webm", "cut_vorbis.ogg", "late_vorbis.ogg"}) {
        SCOPED_TRACE(file);
        const std::vector<float> mono = read_f32(std::string(file) + ".mono.f32");
        PeakAccumulator expected(1024);
        expected.push_samples(mono);
        const std::vector<float> want = std::move(expected).finish();
        auto got = decode_coarse_peaks(fixture(file), [](std::uint32_t) { return std::size_t{1024}; });
        ASSERT_TRUE(got.has_value()) << got.error().message();
        ASSERT_EQ(got->peaks.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) ASSERT_NEAR(got->peaks[i], want[i], 1e-5) << "bucket " << i;
    }
}

// A damaged stretch is skipped, not the end of the sound: the sound after the
// garbage plays at its own time.
TEST(FileTimelineDamage, SoundAfterGarbagePlaysAtItsTime) {
    const std::vector<float> clean = test::read_all(fixture("faststart.mp4"), 48000);
    const std::vector<float> damaged = test::read_all(fixture("garbage.mp4"), 48000);
    ASSERT_EQ(damaged.size(), clean.size());
    const std::size_t last_second = clean.size() - 2 * 48000;
    EXPECT_LT(largest_difference(clean, std::span<const float>(damaged).subspan(last_second), last_second / 2), 1e-5);
    // And some of it is silent or differs: the garbage was really read.
    EXPECT_GT(largest_difference(clean, damaged, 0), 0.01);
}

}  // namespace
}  // namespace morvane::decoder::audio
