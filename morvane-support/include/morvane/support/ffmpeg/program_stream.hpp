#pragma once
// The timing of MPEG program streams. A packet's timestamp belongs to the
// first picture that starts in it, so pictures that share a packet carry
// none, and recorder and disc material leaves out others. The decoder gives
// such a picture the time its neighbours imply: one frame's duration after
// the frame shown before it or, before the first frame that has a timestamp,
// one frame's duration before the frame after it. FFmpeg's start and duration
// span only the timestamps its demuxer reads, which can miss untimed
// pictures at either end; these helpers find where the frames begin and end
// as they are decoded, with the demuxer filling in no timestamps
// (AVFMT_FLAG_NOFILLIN) so that every untimed picture is placed that way.

#include "morvane/support/ffmpeg/handles.hpp"

#include <cstdint>
#include <optional>

namespace morvane::support::ffmpeg {

// The input was opened by FFmpeg's MPEG program stream demuxer.
bool is_program_stream(const AVFormatContext& input);

// One frame's duration of a video stream in its time base, from the frame
// rate FFmpeg guesses for it; 0 when it has none.
std::int64_t frame_duration_ticks(AVFormatContext& input, AVStream& stream);

// The time of the first frame of the video stream `stream_index`, in its
// time base. None when the stream has no frame rate or no frame with a
// timestamp comes among the first few. Decodes from the file's start.
std::optional<std::int64_t> program_stream_start_ticks(AVFormatContext& input, int stream_index);

// The end of the last frame of the video stream `stream_index` (its time
// plus one frame's duration), in its time base. None when the stream has no
// frame rate or no frame with a timestamp follows a keyframe near the end.
// Decodes the end of the file, reading further back until it holds both.
std::optional<std::int64_t> program_stream_end_ticks(AVFormatContext& input, int stream_index);

// Both leave AVFMT_FLAG_NOFILLIN set and the demuxer anywhere in the file:
// seek before reading packets again.

// The timestamps to drop after a seek. A seek lands at a packet's start,
// often inside a picture begun in the packet before, and the demuxer gives
// that packet's timestamp to the piece of picture; the timestamps after it
// then belong to other pictures until the next packet that starts a picture
// (one with a byte position) and carries a timestamp. Until then `apply`
// takes them off the packets read.
class SeekResync {
public:
    // Nothing to drop: reading from the file's start.
    SeekResync() = default;
    // After a seek that landed past the file's start.
    static SeekResync after_seek();

    void apply(AVPacket& packet);

private:
    enum class State { Done, SeekPacket, NextTimestamp };
    State state_ = State::Done;
};

}  // namespace morvane::support::ffmpeg
