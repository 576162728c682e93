/*
 * Turns stretches of project time into sample positions and reads the sound there as mono floats
 * for beat detection and ducking. Callers convert a clip's start and length with ticks_to_samples,
 * then pass both to read_mono with the same sample rate.
 */
#include "morvane/decoder/audio/playback.hpp"
#include "morvane/engine/action/audio_edits.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace morvane::engine {

// Computes ticks * den * sample_rate / num in 128 bits, so the product does not overflow before
// the division. At 30000/1001, 30 ticks at 48000 Hz give 48048 samples. The caller must rule out a
// zero rate.num, which is the divisor.
std::int64_t ticks_to_samples(std::int64_t ticks, const models::Rational& rate, std::uint32_t sample_rate) {
    __extension__ typedef __int128 Int128;
    const Int128 product = static_cast<Int128>(ticks) * (static_cast<Int128>(rate.den) * sample_rate);
    const Int128 samples = product / rate.num;  // C++ division truncates toward zero
    constexpr Int128 lo = std::numeric_limits<std::int64_t>::min();
    constexpr Int128 hi = std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(std::clamp(samples, lo, hi));
}

std::expected<std::vector<float>, EngineError> read_mono(const std::filesystem::path& path, std::uint32_t sample_rate,
                                                         std::int64_t start, std::int64_t frames) {
    auto reader = decoder::audio::AudioReader::open(path, sample_rate);
    if (!reader) return std::unexpected(EngineError(std::move(reader.error())));
    if (auto sought = reader->seek_to_frame(start); !sought)
        return std::unexpected(EngineError(std::move(sought.error())));

    std::vector<float> mono;
    // The length comes from the project; the file decides how much there
    // really is, so grow with what is read instead of reserving it all.
    mono.reserve(static_cast<std::size_t>(std::min<std::int64_t>(frames, kAnalysisReadFrames)));
    std::vector<float> stereo(static_cast<std::size_t>(kAnalysisReadFrames) * 2);
    std::int64_t remaining = frames;
    while (remaining > 0) {
        // Counts stereo frames, not floats: the buffer holds two floats for each. The last request
        // shrinks to what remains, so the result never exceeds `frames`.
        const auto want = static_cast<std::size_t>(std::min(remaining, kAnalysisReadFrames));
        auto got = reader->read(std::span<float>(stereo.data(), want * 2));
        if (!got) return std::unexpected(EngineError(std::move(got.error())));
        // The source ended early: what was read so far is returned, possibly nothing, and it is
        // not an error.
        if (*got == 0) break;
        for (std::size_t i = 0; i < *got; ++i) mono.push_back((stereo[2 * i] + stereo[2 * i + 1]) * 0.5F);
        remaining -= static_cast<std::int64_t>(*got);
    }
    return mono;
}

}  // namespace morvane::engine
