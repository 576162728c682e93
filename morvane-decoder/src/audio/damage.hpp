#pragma once
// Reading the sound of a damaged file as far as it can be read, as FFmpeg's
// own command-line tool reads it: a packet the decoder refuses is skipped, a
// packet the demuxer cannot read ends the stream (what the decoder still holds
// is delivered), and where frames went missing the sound that follows stays
// at its own timestamp, with silence over the gap.

#include "ffmpeg.hpp"
#include "morvane/decoder/error.hpp"

#include <cstdint>
#include <expected>

namespace morvane::decoder::audio {

class DamageTolerance {
public:
    // Answers a failed pull of the next frame: nothing when the read goes on
    // (the refused packet dropped, or the end of input signalled to the
    // decoder at a read error), or the error itself when it is no damage (out
    // of memory, a stop asked for) or the decoder refuses packet after packet.
    std::expected<void, DecodeError> absorb(const ffmpeg::PullError& error, AVCodecContext& decoder, bool& eof_sent);
    // A frame came out: whatever was refused before it lies behind.
    void frame_received() {
        refused_since_frame_ = false;
        refused_in_row_ = 0;
    }
    // Starts afresh after a seek.
    void reset() { frame_received(); }

    // Source samples of silence that go before a frame whose timestamp puts
    // its first sample at `at`, when the frames so far end at `expected`
    // (both counted at the stream's rate `rate`, from one origin): the gap,
    // when it is larger than timestamps can be off on a whole stream (a tenth
    // of a second), or right after a refused packet larger than their
    // rounding (5 ms). Whole steps of `grid` (a codec's frame grid) when it
    // is positive; 0 when there is no gap.
    std::int64_t silence_before(std::int64_t at, std::int64_t expected, std::int64_t rate, std::int64_t grid) const;

private:
    bool refused_since_frame_ = false;
    int refused_in_row_ = 0;
};

}  // namespace morvane::decoder::audio
