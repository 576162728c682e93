// Noise reduction: length and alignment are kept, noise goes down on real
// speech, the renderer's degenerate counts, and the lead-in a render inside
// its file hears first.

#include "morvane/decoder/audio/denoise.hpp"
#include "audio/suppressor.hpp"
#include "fixtures.hpp"
#include "morvane/decoder/audio/playback.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace morvane::decoder::audio {
namespace {

// Real speech (both channels alike) with white noise 5 dB below it.
struct NoisySpeech {
    std::vector<float> clean;  // interleaved stereo
    std::vector<float> noisy;
};

// Builds the pair of signals the SNR test compares. The noise is scaled from the left channel's
// energy alone; that holds for the right channel too, because the speech is the same in both and
// its noise is the same samples in reverse order.
NoisySpeech noisy_speech() {
    NoisySpeech s;
    s.clean = test::read_all(test::fixture("speech48.wav"), 48000);
    for (auto& v : s.clean) v *= 0.5F;
    const auto noise = test::white_noise(s.clean.size() / 2, 99);
    double speech_energy = 0, noise_energy = 0;
    for (std::size_t i = 0; i < noise.size(); ++i) {
        speech_energy += static_cast<double>(s.clean[2 * i]) * s.clean[2 * i];
        noise_energy += static_cast<double>(noise[i]) * noise[i];
    }
    // Five dB is an energy ratio of 10^0.5, about 3.162, and the square root turns energy into
    // amplitude. With equal speech and noise energies the gain would be about 0.562.
    const double gain = std::sqrt(speech_energy / noise_energy / std::pow(10.0, 5.0 / 10.0));
    s.noisy = s.clean;
    for (std::size_t i = 0; i < noise.size(); ++i) {
        s.noisy[2 * i] += static_cast<float>(gain * noise[i]);
        // Running the noise backwards keeps its energy but makes the two channels differ, so each
        // one has to be compared with its own input.
        s.noisy[2 * i + 1] += static_cast<float>(gain * noise[noise.size() - 1 - i]);
    }
    return s;
}

TEST(SpeechSuppressor, AnswersExactlyOneFrameLate) {
    // A burst in frame 2 comes out in frame 3, at the same place in it.
    SpeechSuppressor suppressor;
    std::array<float, 480> in{};
    std::array<float, 480> out{};
    // Stays -1 while no output frame has been loud, so a burst that never comes out fails the
    // final check as well.
    int burst_frame = -1;
    for (int j = 0; j < 6; ++j) {
        in.fill(0.0F);
        if (j == 2) {
            for (std::size_t i = 200; i < 280; ++i) in[i] = 20000.0F * static_cast<float>(std::sin(0.3 * i));
        }
        suppressor.process(in, out);
        float peak = 0;
        for (float v : out) peak = std::max(peak, std::fabs(v));
        // Only the first loud frame counts. The limit is a twentieth of the burst's amplitude, so
        // faint residue in another frame is not taken for the burst.
        if (peak > 1000.0F && burst_frame < 0) burst_frame = j;
    }
    EXPECT_EQ(burst_frame, 3);
}

TEST(DenoiseInterleaved, KeepsLengthAlignmentAndRaisesSnrOnSpeech) {
    const auto s = noisy_speech();
    auto cleaned = s.noisy;
    denoise_interleaved(cleaned);
    ASSERT_EQ(cleaned.size(), s.noisy.size());
    for (std::size_t channel = 0; channel < 2; ++channel) {
        SCOPED_TRACE(channel);
        const auto reference = test::channel_of(s.clean, channel);
        const auto before = test::channel_of(s.noisy, channel);
        const auto after = test::channel_of(cleaned, channel);
        // Compares two seconds after skipping the first, so the fixture must hold at least 144000
        // frames. The search reaches 960 frames either way, two suppressor frames of 480: a
        // one-frame delay left in the output would show as a lag of 480.
        EXPECT_EQ(
            test::best_lag(std::span(reference).subspan(48000, 96000), std::span(after).subspan(48000, 96000), 960), 0);
        const double snr_before = test::snr_db(reference, before);
        const double snr_after = test::snr_db(reference, after);
        // Checks the input itself first: the gain in noisy_speech must really have put the noise 5
        // dB down in this channel.
        EXPECT_NEAR(snr_before, 5.0, 0.5);
        // Three dB more means that the remaining error has at most about half the energy it had
        // before.
        EXPECT_GT(snr_after, snr_before + 3.0) << "before " << snr_before << " dB, after " << snr_after << " dB";
    }
}

TEST(DenoiseInterleaved, ShortAndOddBuffers) {
    // One float is less than a stereo frame, so there is nothing to process and the value must
    // survive.
    std::vector<float> one = {0.25F};
    denoise_interleaved(one);
    EXPECT_EQ(one, std::vector<float>{0.25F});

    // 481 frames: two blocks of data and a silent one; every frame rewritten,
    // including the last, and the odd trailing float left alone.
    auto buffer = test::white_noise(2 * 481 + 1, 5);
    const auto original = buffer;
    denoise_interleaved(buffer);
    ASSERT_EQ(buffer.size(), original.size());
    // Frame 480 is the first frame of the second 480-frame block and the last whole frame of the
    // 963 floats. The suppressor answers one frame late, so this sound only comes out once another
    // block has been pushed through.
    EXPECT_NE(buffer[2 * 480], original[2 * 480]);
    EXPECT_NE(buffer[2 * 480 + 1], original[2 * 480 + 1]);
    EXPECT_EQ(buffer.back(), original.back());
}

// The result holds two floats per output frame, with a negative output count taken as zero: -3
// source and 4 output frames give 8 zeros, 10 and -2 give none. Success on a path that does not
// exist shows that the file was never needed.
TEST(RenderDenoised, NonPositiveCountsGiveSilenceWithoutOpeningTheFile) {
    struct Case {
        std::int64_t source;
        std::int64_t output;
        std::size_t floats;
    };
    for (const Case c : {Case{0, 10, 20}, Case{-3, 4, 8}, Case{10, 0, 0}, Case{10, -2, 0}}) {
        auto out = render_denoised("/nonexistent/file.wav", 48000, 0, c.source, c.output, false);
        ASSERT_TRUE(out) << c.source << " " << c.output;
        EXPECT_EQ(out->size(), c.floats);
        for (float v : *out) EXPECT_EQ(v, 0.0F);
    }
}

// With both counts positive the result is as long as the larger one: 4800 source frames in a
// 9600-frame output are padded, while 9600 in a 4800-frame output all come back.
TEST(RenderDenoised, PadsShortWindowsAndKeepsLongOnes) {
    auto padded = render_denoised(test::fixture("speech48.wav"), 48000, 48000, 4800, 9600, false);
    ASSERT_TRUE(padded);
    ASSERT_EQ(padded->size(), 2U * 9600);
    // The padding must be exactly zero, so faint suppressor output running on past the source
    // frames would fail here.
    for (std::size_t i = 2 * 4800; i < padded->size(); ++i) ASSERT_EQ((*padded)[i], 0.0F);
    auto longer = render_denoised(test::fixture("speech48.wav"), 48000, 48000, 9600, 4800, false);
    ASSERT_TRUE(longer);
    EXPECT_EQ(longer->size(), 2U * 9600);
    auto missing = render_denoised(test::fixture("missing.wav"), 48000, 0, 10, 10, false);
    EXPECT_FALSE(missing);
}

TEST(ReadLeadIn, IsTheSoundBeforeTheRangeInPlayOrderUpToTheFilesEdge) {
    const auto path = test::fixture("speech48.wav");
    const auto total = static_cast<std::int64_t>(test::read_all(path, 48000).size() / 2);
    struct Case {
        const char* name;
        std::int64_t start, frames;
        bool reversed;
        // The file frames the lead-in holds (in play order).
        std::int64_t from, count;
    };
    // Forward, the lead-in ends where the range starts. Reversed, play begins at the range's end
    // and runs down, so the sound heard earlier lies after it in the file: 48000 + 9600 = 57600.
    // Starting at total - 10600 the range ends at total - 1000, which leaves only 1000 of the 4800
    // frames asked for.
    const Case cases[] = {
        {"from the file's start", 0, 9600, false, 0, 0},
        {"near the file's start", 1000, 9600, false, 0, 1000},
        {"inside the file", 48000, 9600, false, 48000 - 4800, 4800},
        {"reversed, to the file's end", total - 9600, 9600, true, 0, 0},
        {"reversed, near the file's end", total - 10600, 9600, true, total - 1000, 1000},
        {"reversed, inside the file", 48000, 9600, true, 57600, 4800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto lead = read_lead_in(path, 48000, c.start, c.frames, c.reversed, 4800);
        ASSERT_TRUE(lead);
        // At the file's edge the lead-in gets shorter; it is not filled up with silence.
        ASSERT_EQ(lead->size(), 2 * static_cast<std::size_t>(c.count));
        if (c.count == 0) continue;
        auto expected = read_source_window(path, 48000, c.from, c.count, c.reversed);
        ASSERT_TRUE(expected);
        EXPECT_EQ(*lead, *expected);
    }
    EXPECT_FALSE(read_lead_in(test::fixture("missing.wav"), 48000, 1000, 10, false, 10));
}

}  // namespace
}  // namespace morvane::decoder::audio
