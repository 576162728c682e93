#pragma once
// The timing of MPEG program streams. A packet's timestamp belongs to the
// first picture that starts in it, so pictures that share a packet carry
// none, recorder and disc material leaves out others, and a keyframe can
// carry the timestamp of the picture after it. The decoder gives such a
// picture the time its neighbours imply (PictureTiming). FFmpeg's start and
// duration span only the timestamps its demuxer reads, which can miss
// untimed pictures at either end; these helpers find where the frames begin
// and end as they are decoded, with the demuxer filling in no timestamps
// (AVFMT_FLAG_NOFILLIN) so that every untimed picture is placed that way.

#include "morvane/support/ffmpeg/handles.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace morvane::support::ffmpeg {

// The input was opened by FFmpeg's MPEG program stream demuxer.
bool is_program_stream(const AVFormatContext& input);

// One frame's duration of a video stream in its time base, from the frame
// rate FFmpeg guesses for it; 0 when it has none.
std::int64_t frame_duration_ticks(AVFormatContext& input, AVStream& stream);

// The time of the first frame of the video stream `stream_index`, in its
// time base, as PictureTiming places it. None when the stream has no frame
// rate or no frame with a timestamp comes among the first few. Decodes from
// the file's start.
std::optional<std::int64_t> program_stream_start_ticks(AVFormatContext& input, int stream_index);

// The end of the last frame of the video stream `stream_index` (its time as
// PictureTiming places it plus one frame's duration), in its time base. None
// when the stream has no frame rate or no frame with a timestamp follows a
// keyframe near the end. Decodes the end of the file, reading further back
// until it holds both.
std::optional<std::int64_t> program_stream_end_ticks(AVFormatContext& input, int stream_index);

// Both leave AVFMT_FLAG_NOFILLIN set and the demuxer anywhere in the file:
// seek before reading packets again.

// The times of a program stream's pictures, given to them in display order.
// FFmpeg dates a picture by the packet its picture header starts in, the
// muxer by the packet its first byte lies in. They differ for a keyframe
// whose sequence and GOP headers end one packet while its picture header
// starts the next: the keyframe takes that packet's timestamp, which belongs
// to the picture after it in decoding order, and leaves that picture without
// one. The keyframe's time then comes early (the B-picture shown before it,
// so that a time comes twice) or late (the P-picture shown after it), and
// only a count of frames tells. Other pictures start with their picture
// header, and their timestamps are their own. So a keyframe's timestamp is
// taken where it lies one frame after the picture before it or where the
// next timestamp agrees with it (a jump in the stream's clock), counted in
// frames to within half a frame (pulled-down film, whose pictures last 1.5
// and 1 frames by turns, agrees too). A picture without a timestamp, or with
// one not taken, takes the time its neighbours imply: one frame after the
// picture before it or, when none came before it since a seek, one frame
// before the picture after it. Only the count of pictures waiting is kept
// here; the caller holds the pictures.
class PictureTiming {
public:
    // `frame_ticks`: one frame's duration in the stream's time base, above 0.
    explicit PictureTiming(std::int64_t frame_ticks);

    // The next picture in display order with the timestamp its own packet
    // carried, if any, and whether it is a keyframe; `previous` is the time
    // of the picture placed before it (none after a seek). The times of the
    // pictures that waited and of this one, oldest first, once they are
    // known; empty while this one waits too.
    std::vector<std::int64_t> add(std::optional<std::int64_t> own, bool keyframe, std::optional<std::int64_t> previous);
    // The same for a decoded picture: the timestamp its own packet carried
    // (not FFmpeg's best-effort guess, which for a picture without one is the
    // decoding time of the packet sent when it came out, another picture's)
    // and its type.
    std::vector<std::int64_t> add(const AVFrame& picture, std::optional<std::int64_t> previous);

    // When no picture follows, or too many wait: the times of those waiting,
    // counted on from `previous` where it is known (a keyframe's timestamp
    // that nothing confirmed is not taken), otherwise from the keyframe's
    // timestamp. Empty when neither is known; they keep waiting then.
    std::vector<std::int64_t> settle(std::optional<std::int64_t> previous);

    // Forgets the oldest picture waiting; for pictures that wait with no
    // time known to count from (settle gave none).
    void drop_oldest();

    std::size_t waiting() const { return waiting_; }

    // Forgets every picture waiting, as after a seek.
    void reset();

private:
    // A keyframe's timestamp that waits for the next timestamp to confirm
    // it, and how many pictures wait before the keyframe.
    struct Doubted {
        std::size_t index;
        std::int64_t ticks;
    };

    bool agrees(std::int64_t ticks, std::int64_t from, std::size_t frames) const;
    // The times of the pictures waiting one frame apart: on from `previous`,
    // around `anchor` (those before it on from `previous` where it is
    // known), or back from the picture after the last one, at `next`.
    std::vector<std::int64_t> counted_from(std::int64_t previous) const;
    std::vector<std::int64_t> counted_around(std::optional<std::int64_t> previous, Doubted anchor) const;
    std::vector<std::int64_t> counted_back(std::int64_t next) const;

    std::int64_t frame_ticks_;
    std::size_t waiting_ = 0;
    std::optional<Doubted> doubted_;
};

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
