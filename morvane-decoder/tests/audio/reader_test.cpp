// The audio reader: opening, reading, exact seeking (also across the short-hop
// limit and on MP3 through its seek index) and bad input.

#include "fixtures.hpp"
#include "morvane/decoder/audio/mp3_index.hpp"
#include "morvane/decoder/audio/playback.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <tuple>

namespace morvane::decoder::audio {
namespace {

using test::fixture;
using test::read_all;

constexpr std::int64_t kSignalSeconds = 8;

// Sequential decodes, shared by the cases of a file and rate.
const std::vector<float>& sequential(const std::string& name, std::uint32_t rate) {
    static std::map<std::pair<std::string, std::uint32_t>, std::vector<float>> cache;
    auto& entry = cache[{name, rate}];
    if (entry.empty()) entry = read_all(fixture(name), rate);
    return entry;
}

std::vector<float> read_frames(AudioReader& reader, std::size_t frames) {
    std::vector<float> out(2 * frames, -7.0F);
    std::size_t done = 0;
    while (done < frames) {
        auto got = reader.read(std::span<float>(out).subspan(2 * done));
        EXPECT_TRUE(got.has_value());
        if (!got || *got == 0) break;
        done += *got;
    }
    out.resize(2 * done);
    return out;
}

// Whether `got` equals the sequential decode from frame `at`, bit for bit.
::testing::AssertionResult same_as_sequential(const std::vector<float>& seq, std::int64_t at,
                                              const std::vector<float>& got) {
    const auto begin = static_cast<std::size_t>(2 * at);
    const std::size_t expect_floats = begin >= seq.size() ? 0 : std::min(got.size(), seq.size() - begin);
    if (got.size() != std::min<std::size_t>(got.size(), seq.size() - std::min(begin, seq.size()))) {
        return ::testing::AssertionFailure() << "read past the sequential end";
    }
    if (expect_floats > 0 && std::memcmp(got.data(), seq.data() + begin, expect_floats * sizeof(float)) != 0) {
        for (std::size_t i = 0; i < expect_floats; ++i) {
            if (std::memcmp(&got[i], &seq[begin + i], sizeof(float)) != 0) {
                return ::testing::AssertionFailure()
                       << "first difference at frame " << at + static_cast<std::int64_t>(i / 2) << ": " << got[i]
                       << " vs " << seq[begin + i];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(AudioReaderOpen, RefusesZeroRateBeforeTouchingTheFile) {
    auto reader = AudioReader::open("/nonexistent/never.wav", 0);
    ASSERT_FALSE(reader);
    EXPECT_EQ(reader.error(), DecodeError::unsupported("zero output sample rate"));
}

TEST(AudioReaderOpen, BadInputGivesDecodeError) {
    struct Case {
        const char* name;
        DecodeError::Kind kind;
    };
    const Case cases[] = {
        {"video_only.mkv", DecodeError::Kind::Unsupported},
        {"text.mp3", DecodeError::Kind::FailedToOpen},
        {"truncated.m4a", DecodeError::Kind::FailedToOpen},
        {"does_not_exist.wav", DecodeError::Kind::FailedToOpen},
    };
    for (const auto& c : cases) {
        auto reader = AudioReader::open(fixture(c.name), 48000);
        ASSERT_FALSE(reader) << c.name;
        EXPECT_EQ(reader.error().kind(), c.kind) << c.name << ": " << reader.error().message();
    }
    auto video = AudioReader::open(fixture("video_only.mkv"), 48000);
    EXPECT_EQ(video.error().message(), "unsupported: no audio stream found");
    // A directory is not media.
    auto dir = AudioReader::open(fixture(""), 48000);
    EXPECT_FALSE(dir);
}

TEST(AudioReaderRead, CorruptFramesEndInAnErrorOrInFiniteSamples) {
    auto reader = AudioReader::open(fixture("corrupt.flac"), 48000);
    if (!reader) return;  // refusing at the start is fine too
    std::vector<float> block(2 * 4096);
    for (int i = 0; i < 1000; ++i) {
        auto got = reader->read(block);
        if (!got || *got == 0) break;
        for (std::size_t k = 0; k < 2 * *got; ++k) ASSERT_TRUE(std::isfinite(block[k]));
    }
    // Seeking after a failure must not crash either.
    (void)reader->seek_to_frame(0);
}

TEST(AudioReaderRead, OneFloatBufferReadsNothingAndDecodesNothing) {
    auto reader = AudioReader::open(fixture("signal.wav"), 48000);
    ASSERT_TRUE(reader);
    float one = 42.0F;
    auto got = reader->read(std::span<float>(&one, 1));
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, 0U);
    EXPECT_EQ(one, 42.0F);
    EXPECT_FALSE(reader->position().has_value());
}

TEST(AudioReaderRead, DeliversWholeStreamAndLeavesTheRestOfTheRunUntouched) {
    const auto& seq = sequential("signal.wav", 44100);
    // Same rate: every source frame once, converted from 16-bit.
    EXPECT_EQ(seq.size(), 2U * 44100 * kSignalSeconds);
    auto reader = AudioReader::open(fixture("signal.wav"), 48000);
    ASSERT_TRUE(reader);
    std::vector<float> run(2 * 1000 + 1, 5.0F);
    auto got = reader->read(run);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, 1000U);
    EXPECT_EQ(run.back(), 5.0F);  // the odd trailing float
    EXPECT_EQ(reader->position(), 1000);
    // Reading to the end: fewer frames only there, then 0.
    std::vector<float> big(2 * 48000 * 10);
    got = reader->read(big);
    ASSERT_TRUE(got);
    EXPECT_NEAR(static_cast<double>(*got + 1000), 48000.0 * kSignalSeconds, 2.0);
    EXPECT_EQ(big[2 * *got], 0.0F);
    got = reader->read(big);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, 0U);
}

// Seek targets relative to the reader's state: fresh reader (absolute), or
// after reading to `from` first (hops).
struct SeekCase {
    const char* label;
    std::int64_t from;  // -1: fresh reader
    std::int64_t target;
};

class ExactSeek : public ::testing::TestWithParam<std::tuple<const char*, std::uint32_t>> {};

TEST_P(ExactSeek, SeekThenReadEqualsSequentialDecode) {
    const auto [name, rate] = GetParam();
    const auto& seq = sequential(name, rate);
    ASSERT_FALSE(seq.empty());
    const auto total = static_cast<std::int64_t>(seq.size() / 2);
    const std::int64_t r = rate;
    const SeekCase cases[] = {
        {"start", -1, 0},
        {"small", -1, 1},
        {"inside pre-roll", -1, r / 10},
        {"middle", -1, total / 2 + 7},
        {"near end", -1, total - 100},
        {"hop of 1", 1000, 1001},
        {"hop at the limit", 1000, 1000 + 48000},
        {"hop past the limit", 1000, 1000 + 48001},
        {"backward", total / 2, r / 3 + 3},
        {"backward a little", total / 2, total / 2 - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto reader = AudioReader::open(fixture(name), rate);
        ASSERT_TRUE(reader);
        if (c.from >= 0) {
            ASSERT_TRUE(reader->seek_to_frame(0));
            read_frames(*reader, static_cast<std::size_t>(c.from));
            ASSERT_EQ(reader->position(), c.from);
        }
        ASSERT_TRUE(reader->seek_to_frame(c.target));
        EXPECT_EQ(reader->position(), c.target);
        const auto got = read_frames(*reader, 3000);
        EXPECT_EQ(got.size(), 2 * static_cast<std::size_t>(std::min<std::int64_t>(3000, total - c.target)));
        EXPECT_TRUE(same_as_sequential(seq, c.target, got));
    }
}

TEST_P(ExactSeek, NegativeFrameIsFrameZeroAndBeyondTheEndReadsNothing) {
    const auto [name, rate] = GetParam();
    const auto& seq = sequential(name, rate);
    auto reader = AudioReader::open(fixture(name), rate);
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->seek_to_frame(4000));
    ASSERT_TRUE(reader->seek_to_frame(-5));
    EXPECT_EQ(reader->position(), 0);
    EXPECT_TRUE(same_as_sequential(seq, 0, read_frames(*reader, 500)));

    ASSERT_TRUE(reader->seek_to_frame(static_cast<std::int64_t>(seq.size())));
    EXPECT_TRUE(read_frames(*reader, 10).empty());
    // And back into the stream again.
    ASSERT_TRUE(reader->seek_to_frame(12345));
    EXPECT_TRUE(same_as_sequential(seq, 12345, read_frames(*reader, 100)));
}

INSTANTIATE_TEST_SUITE_P(Files, ExactSeek,
                         ::testing::Combine(::testing::Values("signal.wav", "signal.flac"),
                                            ::testing::Values(44100U, 48000U, 22050U, 8000U)),
                         [](const auto& info) {
                             std::string file = std::get<0>(info.param);
                             std::replace(file.begin(), file.end(), '.', '_');
                             return file + "_" + std::to_string(std::get<1>(info.param));
                         });

// Matroska and WebM round timestamps to the millisecond, Opus drops its
// pre-skip and a Vorbis stream's first packet decodes to nothing: positions
// there are still exact to the sample, and the sound starts where FFmpeg's
// own decode puts it on the file's timeline.
class ContainerSeek : public ::testing::TestWithParam<const char*> {};

// Targets spread over the file with no common step, fresh readers and hops.
std::vector<SeekCase> spread_targets(std::int64_t total) {
    std::vector<SeekCase> cases;
    std::uint64_t x = 12345;
    for (int i = 0; i < 24; ++i) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        const auto target = static_cast<std::int64_t>((x >> 33) % static_cast<std::uint64_t>(total - 2000));
        cases.push_back({"spread", i % 3 == 0 ? -1 : cases.empty() ? -1 : cases.back().target + 1500, target});
    }
    cases.push_back({"7.5 s", -1, 360000});
    cases.push_back({"short hop after a seek", 100000, 100000 + 777});
    // Back into the first 200 ms, where no earlier packet is left to start
    // the decoder from but the stream's first.
    cases.push_back({"back to the start", 300000, 0});
    cases.push_back({"back to the first packets", 300000, 950});
    cases.push_back({"back to the first frames", 2400, 1300});
    return cases;
}

TEST_P(ContainerSeek, StartsWhereFfmpegDoesAndSeeksMatchSequentialDecode) {
    const char* name = GetParam();
    const bool bit_exact = std::string_view(name).find("opus") == std::string_view::npos;
    const auto& seq = sequential(name, 48000);
    const auto total = static_cast<std::int64_t>(seq.size() / 2);
    ASSERT_GT(total, 48000 * 9);

    std::ifstream raw(fixture(std::string(name) + ".placed.f32"), std::ios::binary);
    std::vector<float> ffmpeg_decode(2 * 48000);
    raw.read(reinterpret_cast<char*>(ffmpeg_decode.data()), static_cast<std::streamsize>(ffmpeg_decode.size() * 4));
    ASSERT_TRUE(raw);
    for (std::size_t i = 0; i < ffmpeg_decode.size(); ++i) {
        ASSERT_NEAR(seq[i], ffmpeg_decode[i], 1e-6) << "frame " << i / 2;
    }

    // Where the sound starts: a target before it lands there, the silence
    // before it left to the caller.
    std::int64_t sound_start = 0;
    while (sound_start < total && seq[2 * sound_start] == 0.0F && seq[2 * sound_start + 1] == 0.0F) ++sound_start;

    for (const auto& c : spread_targets(total)) {
        SCOPED_TRACE(::testing::Message() << "from " << c.from << " to " << c.target);
        auto reader = AudioReader::open(fixture(name), 48000);
        ASSERT_TRUE(reader);
        if (c.from >= 0) {
            ASSERT_TRUE(reader->seek_to_frame(c.from));
            read_frames(*reader, 1000);
        }
        ASSERT_TRUE(reader->seek_to_frame(c.target));
        const std::int64_t landed = std::max(c.target, sound_start);
        EXPECT_EQ(reader->position(), landed);
        const auto got = read_frames(*reader, 2000);
        if (landed != c.target) {
            EXPECT_TRUE(same_as_sequential(seq, landed, got));
            continue;
        }
        if (!bit_exact && c.target >= 9600) {
            // Opus's decoder state after a seek converges to, but does not
            // equal, that of a sequential decode: the position is compared.
            // Nearer the start the decode restarts from the stream's first
            // packet and is exact.
            const auto left = test::channel_of(got, 0);
            const auto expected = test::channel_of(std::span<const float>(seq).subspan(2 * c.target, got.size()), 0);
            EXPECT_EQ(test::best_lag(expected, left, 64), 0);
            EXPECT_GT(test::snr_db(expected, left), 30.0);
            continue;
        }
        EXPECT_TRUE(same_as_sequential(seq, c.target, got));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ContainerSeek,
                         ::testing::Values("aac.mkv", "opus.webm", "opus.mkv", "vorbis.webm", "vorbis.ogg", "opus.ogg"),
                         [](const auto& info) {
                             std::string file = info.param;
                             std::replace(file.begin(), file.end(), '.', '_');
                             return file;
                         });

// The largest difference between `got` and the sequential decode from frame
// `target` on.
double largest_difference(const std::vector<float>& seq, const std::vector<float>& got, std::int64_t target) {
    double difference = 0.0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        difference = std::max(difference, static_cast<double>(std::fabs(got[i] - seq[2 * target + i])));
    }
    return difference;
}

// The frame of the sequential decode where `got` starts, searched within
// `reach` frames of `near`; none when it matches nowhere there.
std::optional<std::int64_t> place_in_sequential(const std::vector<float>& seq, const std::vector<float>& got,
                                                std::int64_t near, std::int64_t reach) {
    const std::size_t floats = std::min<std::size_t>(got.size(), 2000);
    for (std::int64_t at = std::max<std::int64_t>(near - reach, 0); at <= near + reach; ++at) {
        const auto begin = static_cast<std::size_t>(2 * at);
        if (begin + floats > seq.size()) break;
        const bool same = std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(floats),
                                     seq.begin() + static_cast<std::ptrdiff_t>(begin),
                                     [](float a, float b) { return std::fabs(a - b) < 1e-5F; });
        if (same) return at;
    }
    return std::nullopt;
}

// Twenty seconds of stereo at 48 kHz whose sound switches on and off, in
// each codec and container the reader seeks in exactly: a fresh reader and
// one seek every half second, and as many between those points, each
// compared sample by sample with the sequential decode. The worst difference
// is reported, with how far off each inexact seek placed the sound.
class SeekTable : public ::testing::TestWithParam<const char*> {};

TEST_P(SeekTable, EverySeekAcrossTheFileMatchesTheSequentialDecode) {
    const char* name = GetParam();
    constexpr std::int64_t kRate = 48000;
    constexpr std::size_t kCompared = 4800;
    const auto& seq = sequential(name, kRate);
    const auto total = static_cast<std::int64_t>(seq.size() / 2);
    ASSERT_NEAR(static_cast<double>(total), 20.0 * kRate, 2048.0);

    std::vector<std::int64_t> targets;
    for (std::int64_t at = 0; at + static_cast<std::int64_t>(kCompared) <= total; at += kRate / 2) {
        targets.push_back(at);
        if (at + 12347 + static_cast<std::int64_t>(kCompared) <= total) targets.push_back(at + 12347);
    }
    double worst = 0.0;
    std::int64_t worst_at = -1;
    std::string inexact;
    for (std::int64_t target : targets) {
        auto reader = AudioReader::open(fixture(name), kRate);
        ASSERT_TRUE(reader);
        ASSERT_TRUE(reader->seek_to_frame(target));
        EXPECT_EQ(reader->position(), target);
        const auto got = read_frames(*reader, kCompared);
        ASSERT_EQ(got.size(), 2 * kCompared) << "target " << target;
        const double difference = largest_difference(seq, got, target);
        if (difference > worst) {
            worst = difference;
            worst_at = target;
        }
        if (difference > 0.0) {
            inexact += " " + std::to_string(target);
            if (auto at = place_in_sequential(seq, got, target, 4096)) {
                const std::int64_t early = target - *at;
                inexact += " (" + std::to_string(std::abs(early)) + " samples " + (early > 0 ? "early)" : "late)");
            }
        }
    }
    RecordProperty("seeks", static_cast<int>(targets.size()));
    RecordProperty("worst_difference", std::to_string(worst));
    EXPECT_EQ(worst, 0.0) << targets.size() << " seeks; worst difference " << worst << " at frame " << worst_at
                          << "; inexact at" << inexact;
}

// The same files, with one reader seeking again and again, a block read
// after each seek, as a playback head moved by hand does: jumps far forward
// and back, into the last second from early in the file and out of it again.
// Every block is compared with the sequential decode; the worst difference
// is reported.
TEST_P(SeekTable, OneReaderSeekingAgainAndAgainMatchesTheSequentialDecode) {
    const char* name = GetParam();
    constexpr std::int64_t kRate = 48000;
    constexpr std::int64_t kBlock = 4096;
    const auto& seq = sequential(name, kRate);
    const auto total = static_cast<std::int64_t>(seq.size() / 2);
    ASSERT_GT(total, 19 * kRate + kBlock);

    // Blocks end inside the stream: how much a read finds at its very end is
    // not what this compares.
    std::vector<std::int64_t> targets = {141275, 924036, 379491, 937494, 0, total - kBlock, 12, total / 2, 950000};
    std::mt19937_64 random(20250611);
    std::uniform_int_distribution<std::int64_t> anywhere(0, total - kBlock);
    for (int i = 0; i < 200; ++i) targets.push_back(anywhere(random));

    auto reader = AudioReader::open(fixture(name), kRate);
    ASSERT_TRUE(reader);
    double worst = 0.0;
    std::int64_t worst_at = -1;
    std::int64_t previous = -1;
    int inexact_count = 0;
    std::string inexact;
    for (std::int64_t target : targets) {
        ASSERT_TRUE(reader->seek_to_frame(target));
        EXPECT_EQ(reader->position(), target);
        const auto got = read_frames(*reader, kBlock);
        ASSERT_EQ(got.size(), 2 * static_cast<std::size_t>(kBlock)) << "target " << target;
        const double difference = largest_difference(seq, got, target);
        if (difference > worst) {
            worst = difference;
            worst_at = target;
        }
        if (difference > 0.0) {
            ++inexact_count;
            inexact += " " + std::to_string(previous) + "->" + std::to_string(target);
            if (auto at = place_in_sequential(seq, got, target, 4096)) {
                const std::int64_t early = target - *at;
                inexact += " (" + std::to_string(std::abs(early)) + " samples " + (early > 0 ? "early)" : "late)");
            } else {
                inexact += " (matches nowhere near)";
            }
        }
        previous = target;
    }
    RecordProperty("seeks", static_cast<int>(targets.size()));
    RecordProperty("worst_difference", std::to_string(worst));
    std::cout << name << ": " << targets.size() << " seeks of one reader, worst difference " << worst << "\n";
    EXPECT_EQ(worst, 0.0) << inexact_count << " of " << targets.size() << " seeks inexact; worst difference " << worst
                          << " at frame " << worst_at << "; inexact (from->to):" << inexact;
}

INSTANTIATE_TEST_SUITE_P(Files, SeekTable,
                         ::testing::Values("gated_vorbis.ogg", "gated_vorbis_native.ogg", "gated_aac.m4a",
                                           "gated_aac.mka", "gated_alac.m4a", "gated.mp3", "gated.wav"),
                         [](const auto& info) {
                             std::string file = info.param;
                             std::replace(file.begin(), file.end(), '.', '_');
                             return file;
                         });

// Decoders that synthesise noise restart it after a seek: the position is
// exact but not the bits, so the block is placed by correlation.
TEST(ContainerSeek, NoisyDecodersLandOnTheRightPosition) {
    for (const char* name : {"aac_pns.mkv", "ac3.mkv"}) {
        SCOPED_TRACE(name);
        const auto& seq = sequential(name, 48000);
        const auto reference = test::channel_of(seq, 0);
        for (std::int64_t target : {std::int64_t{52345}, std::int64_t{150001}, std::int64_t{211111}}) {
            SCOPED_TRACE(target);
            auto reader = AudioReader::open(fixture(name), 48000);
            ASSERT_TRUE(reader);
            ASSERT_TRUE(reader->seek_to_frame(target));
            EXPECT_EQ(reader->position(), target);
            const auto got = test::channel_of(read_frames(*reader, 4000), 0);
            ASSERT_EQ(got.size(), 4000U);
            const std::span<const float> expected(reference.data() + target, 4000);
            EXPECT_EQ(test::best_lag(expected, got, 64), 0);
            EXPECT_GT(test::snr_db(expected, got), 10.0);
        }
    }
}

TEST(AudioReaderSeek, SeekToCurrentPositionChangesNothing) {
    auto reader = AudioReader::open(fixture("signal.wav"), 48000);
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->seek_to_frame(0));
    read_frames(*reader, 777);
    ASSERT_TRUE(reader->seek_to_frame(777));
    EXPECT_EQ(reader->position(), 777);
    EXPECT_TRUE(same_as_sequential(sequential("signal.wav", 48000), 777, read_frames(*reader, 100)));
}

TEST(AudioReaderSeek, SoundStartingLateIsPlacedAtItsTime) {
    // The sound of this file starts 1.5 s after its picture.
    auto reader = AudioReader::open(fixture("late_audio.mkv"), 48000);
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->seek_to_frame(0));
    EXPECT_EQ(reader->position(), 72000);
    const auto first = read_frames(*reader, 2000);
    const auto flac = read_all(fixture("signal.flac"), 48000);
    ASSERT_EQ(first.size(), 4000U);
    for (std::size_t i = 0; i < 4000; ++i) ASSERT_NEAR(first[i], flac[i], 1e-6) << i;

    // A window over the start: silence up to 1.5 s, then the sound.
    auto window = read_source_window(fixture("late_audio.mkv"), 48000, 71000, 2000, false);
    ASSERT_TRUE(window);
    for (std::size_t i = 0; i < 2000; ++i) ASSERT_EQ((*window)[i], 0.0F);
    for (std::size_t i = 0; i < 2000; ++i) ASSERT_NEAR((*window)[2000 + i], flac[i], 1e-6);
}

TEST(AudioReaderSeek, TimestampsThatStartAboveZeroCountFromTheFileStart) {
    // MPEG-TS timestamps start at 1.4 s; the sound is at the start of the file.
    auto reader = AudioReader::open(fixture("signal.ts"), 44100);
    ASSERT_TRUE(reader);
    const auto first = read_frames(*reader, 100);
    EXPECT_LT(reader->position().value_or(1000000), 44100 / 10);
    ASSERT_TRUE(reader->seek_to_frame(44100 * 3));
    EXPECT_EQ(reader->position(), 44100 * 3);
}

TEST(Mp3SeekIndex, LooksUpTheLastEntryAtOrBeforeAndFallsBackToTheFirst) {
    auto index = Mp3SeekIndex::from_entries({{2304, 900}, {0, 100}, {1152, 500}, {1152, 700}});
    ASSERT_TRUE(index);
    ASSERT_EQ(index->entries().size(), 3U);
    EXPECT_EQ(index->entries()[1], (Mp3IndexEntry{1152, 500}));  // the first-read entry of a timestamp stays
    EXPECT_EQ(index->entry_at_or_before(-10).pos, 100);
    EXPECT_EQ(index->entry_at_or_before(1151).pos, 100);
    EXPECT_EQ(index->entry_at_or_before(1152).pos, 500);
    EXPECT_EQ(index->entry_at_or_before(99999).pos, 900);
    EXPECT_FALSE(Mp3SeekIndex::from_entries({}));
}

TEST(Mp3SeekIndex, BuildsFromEveryFrameAndRefusesOtherCodecs) {
    auto index = Mp3SeekIndex::build(fixture("signal.mp3"));
    ASSERT_TRUE(index) << index.error().message();
    // 8 s at 44.1 kHz in frames of 1152 samples.
    EXPECT_NEAR(static_cast<double>(index->entries().size()), 8.0 * 44100 / 1152, 3.0);
    for (std::size_t i = 1; i < index->entries().size(); ++i) {
        EXPECT_LT(index->entries()[i - 1].pts, index->entries()[i].pts);
        EXPECT_LT(index->entries()[i - 1].pos, index->entries()[i].pos);
    }
    auto wav = Mp3SeekIndex::build(fixture("signal.wav"));
    ASSERT_FALSE(wav);
    EXPECT_EQ(wav.error().message(), "unsupported: stream is not MP3");
    auto video = Mp3SeekIndex::build(fixture("video_only.mkv"));
    ASSERT_FALSE(video);
    EXPECT_EQ(video.error().message(), "unsupported: no audio stream found");
}

class Mp3Seek : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(Mp3Seek, SeeksThroughTheIndexMatchSequentialDecode) {
    const std::uint32_t rate = GetParam();
    const auto& seq = sequential("signal.mp3", rate);
    const auto total = static_cast<std::int64_t>(seq.size() / 2);
    test::LogCapture log;
    auto reader = AudioReader::open(fixture("signal.mp3"), rate);
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->is_mp3());
    EXPECT_FALSE(reader->mp3_index());  // never built at opening
    const std::int64_t targets[] = {total / 2, rate / 7, 3, total - 5000, rate * 2 + 1, 0};
    for (std::int64_t target : targets) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(reader->seek_to_frame(target));
        EXPECT_EQ(reader->position(), target);
        EXPECT_TRUE(same_as_sequential(seq, target, read_frames(*reader, 2000)));
    }
    EXPECT_TRUE(reader->mp3_index());
    EXPECT_EQ(test::count_lines_with(log.text(), "built mp3 seek index"), 1);
}

INSTANTIATE_TEST_SUITE_P(Rates, Mp3Seek, ::testing::Values(44100U, 48000U));

// An MP3 read from its start ends where the LAME header says the sound
// does: the decoder drops the encoder's padding. A seek into the last 2000
// samples, by a fresh reader or by one seeking back again and again, ends
// there too, the samples and their count those of the sequential decode.
TEST(Mp3Seek, SeeksNearTheEndEndWhereTheSequentialDecodeEnds) {
    struct Case {
        const char* file;
        std::uint32_t rate;
        std::int64_t seconds;  // the sound's length, at the file's own rate
        std::uint32_t file_rate;
    };
    const Case cases[] = {
        {"signal.mp3", 44100, 8, 44100},
        {"signal.mp3", 48000, 8, 44100},
        {"gated.mp3", 48000, 20, 48000},
        {"gated.mp3", 44100, 20, 48000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.rate));
        const auto& seq = sequential(c.file, c.rate);
        const auto total = static_cast<std::int64_t>(seq.size() / 2);
        if (c.rate == c.file_rate) {
            EXPECT_EQ(total, c.seconds * c.rate);
        }
        std::vector<std::int64_t> targets;
        for (std::int64_t back : {2000, 1999, 1500, 1152, 1001, 1000, 816, 815, 814, 577, 100, 1}) {
            targets.push_back(total - back);
        }
        auto again = AudioReader::open(fixture(c.file), c.rate);
        ASSERT_TRUE(again);
        std::string wrong;
        for (std::int64_t target : targets) {
            auto fresh = AudioReader::open(fixture(c.file), c.rate);
            ASSERT_TRUE(fresh);
            for (AudioReader* reader : {&*fresh, &*again}) {
                ASSERT_TRUE(reader->seek_to_frame(target));
                EXPECT_EQ(reader->position(), target);
                const auto got = read_frames(*reader, 4000);
                const auto frames = static_cast<std::int64_t>(got.size() / 2);
                if (frames != total - target || !same_as_sequential(seq, target, got)) {
                    wrong += " " + std::to_string(total - target) + " before the end (" + std::to_string(frames) +
                             " frames read" + (reader == &*fresh ? ", fresh)" : ", seeking again)");
                }
                std::vector<float> more(2 * 16);
                auto after = reader->read(more);
                ASSERT_TRUE(after);
                EXPECT_EQ(*after, 0U);
            }
        }
        EXPECT_TRUE(wrong.empty()) << "reads unlike the sequential decode from" << wrong;
        EXPECT_TRUE(again->mp3_index());
    }
}

TEST(Mp3Seek, ShortHopsNeverTouchTheDemuxer) {
    auto reader = AudioReader::open(fixture("signal.mp3"), 48000);
    ASSERT_TRUE(reader);
    read_frames(*reader, 10);
    ASSERT_TRUE(reader->seek_to_frame(10 + 48000));
    EXPECT_FALSE(reader->mp3_index());  // decoded through
    ASSERT_TRUE(reader->seek_to_frame(10 + 48000 + 48001));
    EXPECT_TRUE(reader->mp3_index());  // a real seek
}

TEST(Mp3Seek, WithoutAnIndexFallsBackToTimestampSeeksAndNeverRetries) {
    test::TempDir dir;
    const auto copy = dir.path() / "gone.mp3";
    std::filesystem::copy_file(fixture("signal.mp3"), copy);
    test::LogCapture log;
    auto reader = AudioReader::open(copy, 44100);
    ASSERT_TRUE(reader);
    // The open reader keeps its file; the index's own opening fails.
    std::filesystem::rename(copy, dir.path() / "moved.mp3");
    ASSERT_TRUE(reader->seek_to_frame(44100 * 3));
    EXPECT_EQ(reader->position(), 44100 * 3);
    std::filesystem::rename(dir.path() / "moved.mp3", copy);
    ASSERT_TRUE(reader->seek_to_frame(44100));
    EXPECT_FALSE(reader->mp3_index());
    const auto& text = log.text();
    EXPECT_EQ(test::count_lines_with(text, "mp3 seek index unavailable; using pts seek"), 1);
    EXPECT_EQ(test::count_lines_with(text, "built mp3 seek index"), 0);
}

TEST(ReadSourceWindow, PlacesSoundAndReversesFrames) {
    const auto& seq = sequential("signal.wav", 48000);
    const auto total = static_cast<std::int64_t>(seq.size() / 2);

    auto inside = read_source_window(fixture("signal.wav"), 48000, 5000, 300, false);
    ASSERT_TRUE(inside);
    EXPECT_TRUE(same_as_sequential(seq, 5000, *inside));

    auto reversed = read_source_window(fixture("signal.wav"), 48000, 5000, 300, true);
    ASSERT_TRUE(reversed);
    for (std::size_t k = 0; k < 300; ++k) {
        EXPECT_EQ((*reversed)[2 * k], (*inside)[2 * (299 - k)]);
        EXPECT_EQ((*reversed)[2 * k + 1], (*inside)[2 * (299 - k) + 1]);
    }

    // Past the end: the rest is silence, not an error.
    auto tail = read_source_window(fixture("signal.wav"), 48000, total - 100, 300, false);
    ASSERT_TRUE(tail);
    EXPECT_TRUE(same_as_sequential(seq, total - 100, std::vector<float>(tail->begin(), tail->begin() + 200)));
    EXPECT_TRUE(std::all_of(tail->begin() + 200, tail->end(), [](float v) { return v == 0.0F; }));

    auto missing = read_source_window(fixture("missing.wav"), 48000, 0, 10, false);
    EXPECT_FALSE(missing);
}

}  // namespace
}  // namespace morvane::decoder::audio
