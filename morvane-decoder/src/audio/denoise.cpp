#include "morvane/decoder/audio/denoise.hpp"

#include "audio/suppressor.hpp"
#include "morvane/decoder/audio/playback.hpp"

#include <algorithm>
#include <array>

namespace morvane::decoder::audio {
namespace {

constexpr std::size_t kBlock = SpeechSuppressor::kFrame;
constexpr float kToInt16 = 32768.0F;
constexpr float kFromInt16 = 1.0F / 32768.0F;

// One channel of an interleaved stereo buffer, denoised in place.
void denoise_channel(std::span<float> buffer, std::size_t channel, std::size_t frames) {
    std::vector<float> mono(frames);
    for (std::size_t i = 0; i < frames; ++i) mono[i] = buffer[2 * i + channel];

    const std::size_t blocks = (frames + kBlock - 1) / kBlock;
    std::vector<float> cleaned;
    cleaned.reserve(blocks * kBlock);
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
    for (std::size_t i = 0; i < frames; ++i) buffer[2 * i + channel] = cleaned[i];
}

}  // namespace

void denoise_interleaved(std::span<float> buffer) {
    if (buffer.size() <= 1) return;
    const std::size_t frames = buffer.size() / 2;
    denoise_channel(buffer, 0, frames);
    denoise_channel(buffer, 1, frames);
}

std::expected<std::vector<float>, DecodeError> render_denoised(const std::filesystem::path& path, std::uint32_t rate,
                                                               std::int64_t start, std::int64_t source_frames,
                                                               std::int64_t output_frames, bool reversed) {
    if (source_frames <= 0 || output_frames <= 0) {
        return std::vector<float>(2 * static_cast<std::size_t>(std::max<std::int64_t>(output_frames, 0)), 0.0F);
    }
    auto window = read_source_window(path, rate, start, source_frames, reversed);
    if (!window) return std::unexpected(window.error());
    std::vector<float> buffer = std::move(*window);
    denoise_interleaved(buffer);
    const auto wanted = 2 * static_cast<std::size_t>(output_frames);
    if (buffer.size() < wanted) buffer.resize(wanted, 0.0F);
    return buffer;
}

}  // namespace morvane::decoder::audio
