/*
 * Finds the test media, decodes it whole and measures the result for the audio tests. Stereo
 * travels as interleaved floats, two per frame; mono_of and channel_of turn it into the
 * single-channel spans that the frequency, SNR and lag measures expect. Problems in fixture and
 * read_all are recorded as non-fatal test failures, so both still return a value and the calling
 * test goes on.
 */
#include "fixtures.hpp"

#include <gtest/gtest.h>
#include <kiss_fft.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace morvane::decoder::audio::test {

std::filesystem::path fixture(const std::string& name) {
    const char* dir = std::getenv("MORVANE_FIXTURES");
    EXPECT_NE(dir, nullptr) << "MORVANE_FIXTURES is not set (run the tests through ctest)";
    return std::filesystem::path(dir ? dir : ".") / "decoder-audio" / name;
}

// Frame i of the result is frame i of the file's timeline, which is what lets tests index it by
// seek target. After a read error it returns what was decoded until then.
std::vector<float> read_all(const std::filesystem::path& path, std::uint32_t rate) {
    std::vector<float> all;
    auto reader = AudioReader::open(path, rate);
    EXPECT_TRUE(reader.has_value()) << path;
    if (!reader) return all;
    // Silence up to where the sound starts, as callers leave it.
    EXPECT_TRUE(reader->seek_to_frame(0).has_value()) << path;
    // Sound that starts at frame 72000 gets 144000 zeros in front; without them every later frame
    // would sit too early.
    all.assign(2 * static_cast<std::size_t>(std::max<std::int64_t>(reader->position().value_or(0), 0)), 0.0F);
    std::vector<float> block(2 * 4096);
    while (true) {
        auto got = reader->read(block);
        EXPECT_TRUE(got.has_value());
        if (!got || *got == 0) break;
        all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(2 * *got));
    }
    return all;
}

std::vector<float> mono_of(std::span<const float> stereo) {
    std::vector<float> mono(stereo.size() / 2);
    for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = (stereo[2 * i] + stereo[2 * i + 1]) * 0.5F;
    return mono;
}

std::vector<float> channel_of(std::span<const float> stereo, std::size_t channel) {
    std::vector<float> out(stereo.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = stereo[2 * i + channel];
    return out;
}

// Takes the middle of the input, the largest power of two that fits up to 65536, under a Hann
// window and finds the strongest bin above DC. The input must not be empty, since the offset is
// computed unsigned.
double dominant_frequency(std::span<const float> mono, std::uint32_t rate) {
    std::size_t n = 1;
    while (n * 2 <= mono.size() && n < (1U << 16)) n *= 2;
    kiss_fft_cfg cfg = kiss_fft_alloc(static_cast<int>(n), 0, nullptr, nullptr);
    std::vector<kiss_fft_cpx> in(n), out(n);
    const std::size_t off = (mono.size() - n) / 2;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
        in[i].r = static_cast<float>(mono[off + i] * w);
        in[i].i = 0;
    }
    kiss_fft(cfg, in.data(), out.data());
    kiss_fft_free(cfg);
    std::vector<double> mag(n / 2);
    std::size_t best = 1;
    for (std::size_t k = 1; k < n / 2; ++k) {
        mag[k] = std::hypot(out[k].r, out[k].i);
        if (mag[k] > mag[best]) best = k;
    }
    // Fits a parabola through the peak and its neighbours to place it between bins: magnitudes 1,
    // 2, 1.5 give a shift of about 0.17 bin.
    double shift = 0;
    if (best + 1 < n / 2) {
        const double a = mag[best - 1], b = mag[best], c = mag[best + 1];
        const double den = a - 2 * b + c;
        if (den != 0) shift = 0.5 * (a - c) / den;
    }
    return (static_cast<double>(best) + shift) * rate / static_cast<double>(n);
}

// A signal shorter than the reference counts as zeros from its end on, so lost samples lower the
// result. The floor on the error keeps identical signals finite.
double snr_db(std::span<const float> reference, std::span<const float> signal) {
    double ref = 0, err = 0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        const double s = i < signal.size() ? signal[i] : 0.0;
        ref += static_cast<double>(reference[i]) * reference[i];
        err += (s - reference[i]) * (s - reference[i]);
    }
    return 10.0 * std::log10(ref / std::max(err, 1e-30));
}

// A positive result means the signal is late against the reference. Ties keep the lowest lag, so
// silence gives -max_lag, not 0.
int best_lag(std::span<const float> reference, std::span<const float> signal, int max_lag) {
    int best = 0;
    double best_corr = -1e300;
    for (int lag = -max_lag; lag <= max_lag; ++lag) {
        double c = 0;
        for (std::size_t i = 0; i < reference.size(); ++i) {
            const long k = static_cast<long>(i) + lag;
            if (k < 0 || k >= static_cast<long>(signal.size())) continue;
            c += static_cast<double>(reference[i]) * signal[static_cast<std::size_t>(k)];
        }
        if (c > best_corr) {
            best_corr = c;
            best = lag;
        }
    }
    return best;
}

double rms(std::span<const float> samples) {
    if (samples.empty()) return 0;
    double sum = 0;
    for (float v : samples) sum += static_cast<double>(v) * v;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

std::vector<float> white_noise(std::size_t n, std::uint64_t seed) {
    std::vector<float> out(n);
    // An xorshift state of zero would stay zero for good. Setting the low bit prevents that, and
    // makes seeds 98 and 99 give the same noise.
    std::uint64_t s = seed | 1;
    for (auto& v : out) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        // The top 53 bits, divided by 2^52 and lowered by 1, spread the values from -1 to 1.
        v = static_cast<float>(static_cast<double>(s >> 11) * (2.0 / 9007199254740992.0) - 1.0);
    }
    return out;
}

}  // namespace morvane::decoder::audio::test
