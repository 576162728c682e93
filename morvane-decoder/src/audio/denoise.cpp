/*
 * Suppresses noise in interleaved stereo sound, either in a buffer the caller holds or in a window
 * read from a file. Each path ends in denoise_interleaved, which runs the two channels separately
 * through a block-based suppressor. A lead-in, the sound heard just before the window in play
 * order, goes through first and is dropped, so the suppressor has already run on real sound when
 * the window begins. For reversed playback the lead-in therefore comes from after the window in
 * the file, and for retimed sound it is stretched to match.
 */
#include "morvane/decoder/audio/denoise.hpp"

#include "audio/suppressor.hpp"
#include "morvane/decoder/audio/playback.hpp"
#include "morvane/decoder/audio/stretch.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace morvane::decoder::audio {
namespace {

constexpr std::size_t kBlock = SpeechSuppressor::kFrame;
// The suppressor is fed samples on the 16-bit scale: 0.5 goes in as 16384, and kFromInt16 brings
// the answer back to 0.5.
constexpr float kToInt16 = 32768.0F;
constexpr float kFromInt16 = 1.0F / 32768.0F;

// One channel of an interleaved stereo buffer, denoised in place after the
// same channel of `lead_in` (whose frames come first and are dropped).
void denoise_channel(std::span<float> buffer, std::span<const float> lead_in, std::size_t channel) {
    const std::size_t lead_frames = lead_in.size() / 2;
    const std::size_t frames = lead_frames + buffer.size() / 2;
    std::vector<float> mono(frames);
    for (std::size_t i = 0; i < lead_frames; ++i) mono[i] = lead_in[2 * i + channel];
    for (std::size_t i = lead_frames; i < frames; ++i) mono[i] = buffer[2 * (i - lead_frames) + channel];

    // Rounded up, so a partial last block counts: kBlock + 1 frames make 2 blocks, the loop runs 3
    // times and `cleaned` ends with 2 * kBlock samples, never fewer than `frames`.
    const std::size_t blocks = (frames + kBlock - 1) / kBlock;
    std::vector<float> cleaned;
    cleaned.reserve(blocks * kBlock);
    // A new suppressor for each call, so nothing heard in one channel carries over into the other.
    SpeechSuppressor suppressor;
    std::array<float, kBlock> in{};
    std::array<float, kBlock> out{};
    // One block more than the data fills: the suppressor answers one block
    // late, so its first answer is dropped and a silent block pushes out the
    // last one. The result is aligned with the input and complete.
    for (std::size_t j = 0; j <= blocks; ++j) {
        for (std::size_t i = 0; i < kBlock; ++i) {
            const std::size_t k = j * kBlock + i;
            in[i] = k < frames ? mono[k] * kToInt16 : 0.0F;
        }
        suppressor.process(in, out);
        if (j == 0) continue;
        for (float v : out) cleaned.push_back(v * kFromInt16);
    }
    for (std::size_t i = lead_frames; i < frames; ++i) buffer[2 * (i - lead_frames) + channel] = cleaned[i];
}

// Swaps whole frames, not single floats, so left stays left: L0 R0 L1 R1 becomes L1 R1 L0 R0. The
// middle frame of an odd count stays put.
void reverse_frames(std::span<float> buffer) {
    const std::size_t frames = buffer.size() / 2;
    for (std::size_t k = 0; k < frames / 2; ++k) {
        const std::size_t other = frames - 1 - k;
        std::swap(buffer[2 * k], buffer[2 * other]);
        std::swap(buffer[2 * k + 1], buffer[2 * other + 1]);
    }
}

// Up to `wanted` frames of `path` from `start` on, ending where its sound
// ends (silence where the sound has not begun yet).
std::expected<std::vector<float>, DecodeError> read_until_end(const std::filesystem::path& path, std::uint32_t rate,
                                                              std::int64_t start, std::int64_t wanted) {
    auto reader = AudioReader::open(path, rate);
    if (!reader) return std::unexpected(reader.error());
    if (auto sought = reader->seek_to_frame(start); !sought) return std::unexpected(sought.error());
    // `wanted` must not be negative, or this cast yields a huge size; both callers pass a positive
    // count.
    const auto frames = static_cast<std::size_t>(wanted);
    std::vector<float> buffer(2 * frames, 0.0F);
    std::size_t filled = 0;
    // The reader may stand later than `start` after the seek. With `start` 0 and position 300, the
    // first 300 frames stay silent and reading fills in from frame 300.
    if (auto pos = reader->position()) {
        filled = static_cast<std::size_t>(std::clamp<std::int64_t>(*pos - start, 0, wanted));
    }
    while (filled < frames) {
        auto got = reader->read(std::span<float>(buffer).subspan(2 * filled));
        if (!got) return std::unexpected(got.error());
        if (*got == 0) break;
        filled += *got;
    }
    // Cut to what was read, so a caller can tell from the size where the sound ended.
    buffer.resize(2 * filled);
    return buffer;
}

}  // namespace

// Multiplying before dividing keeps the fraction: 10 ms at 44100 Hz is 441 frames, not 440.
std::int64_t denoise_lead_in_frames(std::uint32_t rate) { return kDenoiseLeadInMs * rate / 1000; }

void denoise_interleaved(std::span<float> buffer) { denoise_interleaved(buffer, {}); }

void denoise_interleaved(std::span<float> buffer, std::span<const float> lead_in) {
    if (buffer.size() <= 1) return;
    const std::span<const float> lead = lead_in.first(lead_in.size() / 2 * 2);
    denoise_channel(buffer, lead, 0);
    denoise_channel(buffer, lead, 1);
}

// Returns the lead-in in play order, its last frame adjoining the window. It may be shorter than
// `wanted_frames`, or empty, near either end of the sound.
std::expected<std::vector<float>, DecodeError> read_lead_in(const std::filesystem::path& path, std::uint32_t rate,
                                                            std::int64_t start, std::int64_t source_frames,
                                                            bool reversed, std::int64_t wanted_frames) {
    if (wanted_frames <= 0) return std::vector<float>{};
    if (!reversed) {
        // Nothing lies before frame 0: with `start` 100 and 480 wanted, frames 0 to 99 are read.
        const std::int64_t frames = std::clamp<std::int64_t>(start, 0, wanted_frames);
        if (frames == 0) return std::vector<float>{};
        return read_source_window(path, rate, start - frames, frames, false);
    }
    // Saturates instead of overflowing, and counts a negative `source_frames` as 0.
    const std::int64_t end = start > std::numeric_limits<std::int64_t>::max() - std::max<std::int64_t>(source_frames, 0)
                                 ? std::numeric_limits<std::int64_t>::max()
                                 : start + std::max<std::int64_t>(source_frames, 0);
    auto after = read_until_end(path, rate, end, wanted_frames);
    if (after) reverse_frames(*after);
    return after;
}

// The result is padded with silence up to `output_frames` but not cut when the window is longer.
std::expected<std::vector<float>, DecodeError> render_denoised(const std::filesystem::path& path, std::uint32_t rate,
                                                               std::int64_t start, std::int64_t source_frames,
                                                               std::int64_t output_frames, bool reversed) {
    if (source_frames <= 0 || output_frames <= 0) {
        return std::vector<float>(2 * static_cast<std::size_t>(std::max<std::int64_t>(output_frames, 0)), 0.0F);
    }
    // The lead-in and the window come from one read of the file: forward,
    // the frames before the window and the window; reversed, the window and
    // what follows it up to the end of the sound.
    const std::int64_t wanted = denoise_lead_in_frames(rate);
    const auto frames = static_cast<std::size_t>(source_frames);
    std::vector<float> buffer;
    std::size_t lead_frames = 0;
    if (!reversed) {
        const std::int64_t lead = std::clamp<std::int64_t>(start, 0, wanted);
        auto read = read_source_window(path, rate, start - lead, lead + source_frames, false);
        if (!read) return std::unexpected(read.error());
        buffer = std::move(*read);
        lead_frames = static_cast<std::size_t>(lead);
    } else {
        auto read = read_until_end(path, rate, start, source_frames + wanted);
        if (!read) return std::unexpected(read.error());
        buffer = std::move(*read);
        const std::size_t got = buffer.size() / 2;
        // Padded before the reversal, so the missing tail plays first: with 700 of 1000 frames
        // read, 300 silent frames precede frame 699.
        if (got < frames) buffer.resize(2 * frames, 0.0F);
        lead_frames = got > frames ? got - frames : 0;
        // Play order: the lead-in (the frames after the window, backwards),
        // then the window backwards.
        reverse_frames(buffer);
    }
    std::span<float> all(buffer);
    // Both spans view `buffer` without overlapping, so the erase must wait until this call is
    // done.
    denoise_interleaved(all.subspan(2 * lead_frames), all.first(2 * lead_frames));
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(2 * lead_frames));
    const auto wanted_floats = 2 * static_cast<std::size_t>(output_frames);
    if (buffer.size() < wanted_floats) buffer.resize(wanted_floats, 0.0F);
    return buffer;
}

// `rendered` already has its final speed and pitch, so the lead-in is given the same before it is
// used. `speed_ratio` is source frames per output frame.
std::expected<void, DecodeError> denoise_retimed(std::span<float> rendered, const std::filesystem::path& path,
                                                 std::uint32_t rate, std::int64_t start, std::int64_t source_frames,
                                                 bool reversed, double speed_ratio, float pitch) {
    const std::int64_t lead_frames = denoise_lead_in_frames(rate);
    const double ratio = std::isfinite(speed_ratio) && speed_ratio > 0.0 ? speed_ratio : 1.0;
    // At ratio 2, a lead-in of 480 output frames needs 960 source frames. The cap keeps the cast
    // within 64 bits.
    const auto wanted = static_cast<std::int64_t>(std::ceil(std::min(static_cast<double>(lead_frames) * ratio, 1e12)));
    auto source = read_lead_in(path, rate, start, source_frames, reversed, wanted);
    if (!source) return std::unexpected(source.error());
    const bool transpose = std::fabs(pitch - 1.0F) > std::numeric_limits<float>::epsilon();
    const std::int64_t source_lead = static_cast<std::int64_t>(source->size() / 2);
    // Computed from what was actually read: 300 source frames at ratio 2 give 150.
    const auto out_lead = static_cast<std::int64_t>(std::llround(static_cast<double>(source_lead) / ratio));
    // With no lead-in, or one whose length and pitch already fit, there is nothing to stretch.
    if (source_lead == 0 || out_lead == 0 || (source_lead == out_lead && !transpose)) {
        denoise_interleaved(rendered, *source);
        return {};
    }
    auto stretcher = make_default_stretcher(2, rate);
    if (transpose) stretcher->set_transpose_factor(pitch);
    std::vector<float> lead_in(2 * static_cast<std::size_t>(out_lead), 0.0F);
    (void)stretcher->exact(*source, lead_in);
    denoise_interleaved(rendered, lead_in);
    return {};
}

}  // namespace morvane::decoder::audio
