#pragma once
// Reading a media file's sound as interleaved stereo 32-bit float samples
// (left, right) at a sample rate the caller chooses, positioned exactly to the
// output frame. Owned by one thread at a time, never shared.

#include "morvane/decoder/audio/mp3_index.hpp"
#include "morvane/decoder/error.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace morvane::decoder::audio {

class AudioReader {
public:
    // Opens the best audio stream of `path` for output at `out_rate` Hz.
    static std::expected<AudioReader, DecodeError> open(const std::filesystem::path& path, std::uint32_t out_rate);

    AudioReader(AudioReader&&) noexcept;
    AudioReader& operator=(AudioReader&&) noexcept;
    ~AudioReader();

    // Fills `out` from its start with whole stereo frames (an odd trailing
    // float is never written) and returns how many it wrote. Fewer than
    // out.size() / 2 only at the end of the stream; 0 after it, until a seek.
    std::expected<std::size_t, DecodeError> read(std::span<float> out);

    // Positions the reader so that the next read starts at output frame
    // `frame` (negative means 0), or later when the stream has no sound there
    // (position() then says where it starts). Hops of up to 48000 frames
    // forward decode and discard instead of seeking.
    std::expected<void, DecodeError> seek_to_frame(std::int64_t frame);

    // Output-frame index of the next frame read delivers, counted at the
    // output rate from the start of the file; absent until the first decoded
    // frame fixes it. Frames between a seek target and this position have no
    // sound and are left silent by callers.
    std::optional<std::int64_t> position() const;

    std::uint32_t out_rate() const;
    bool is_mp3() const;
    // The MP3 seek index once the first real seek has built it.
    const std::optional<Mp3SeekIndex>& mp3_index() const;

    struct State;

private:
    explicit AudioReader(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// `count` frames (count >= 1) of `path` from source frame `start` at `rate`:
// silence where the stream has no sound (before its first sample, after its
// end), the frames' order reversed when `reversed` (left and right stay in
// place within a frame).
std::expected<std::vector<float>, DecodeError> read_source_window(const std::filesystem::path& path, std::uint32_t rate,
                                                                  std::int64_t start, std::int64_t count,
                                                                  bool reversed);

}  // namespace morvane::decoder::audio
