#pragma once
// A video decoder bound to one media file: delivers the exact frame at any
// stream timestamp, in any order. Owned by one thread, never shared.

#include "morvane/decoder/error.hpp"
#include "morvane/decoder/video/frame.hpp"
#include "morvane/decoder/video/keyframe_indexer.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

struct AVCodecContext;

namespace morvane::decoder {

// The caller's choice of hardware decoding (VideoToolbox on macOS, VAAPI on
// Linux). Variants in their fixed order.
enum class HwAccelMode {
    Auto,      // try hardware, fall back to software decoding
    Off,       // software decoding only
    Required,  // hardware or failure
};

struct FrameThreading {
    std::size_t thread_count = 1;
    bool frame_threading = false;

    friend bool operator==(const FrameThreading&, const FrameThreading&) = default;
};

// Software decode threads for a picture of width x height: the available
// processors (at most 16), capped so that five frames in flight fit in
// 256 MiB; MORVANE_DECODE_THREADS, when it holds a valid unsigned number,
// overrides both.
FrameThreading frame_threading(std::uint32_t width, std::uint32_t height);

// The same rule with its inputs given: `env` is the variable's value (absent
// when unset), `available` the processors the system reports (0 when it
// cannot tell).
FrameThreading frame_threading_for(std::uint32_t width, std::uint32_t height, std::optional<std::string_view> env,
                                   std::size_t available);

// A picture size in pixels.
struct FrameSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The matrix the video of the file at `path` is delivered in (what
// Decoder::matrix() would answer), read from its stream's parameters without
// opening a decoder; none when the file has no video stream that opens.
std::optional<support::YuvMatrix> stream_yuv_matrix(const std::filesystem::path& path);

class Decoder {
public:
    static std::expected<Decoder, DecodeError> open_with(const std::filesystem::path& path, HwAccelMode mode);

    Decoder(Decoder&&) noexcept;
    Decoder& operator=(Decoder&&) noexcept;
    ~Decoder();

    // The frame shown at `target` (stream ticks), as FFmpeg shows it: the
    // last frame whose timestamp is at or before the target, so the stream's
    // last frame holds after its end. Nothing before the first frame the
    // stream decodes to (a cut that starts on pictures needing an earlier
    // keyframe shows nothing until its first decodable frame; see
    // first_frame_ticks), and nothing when the stream has no frame. Packets
    // and pictures that do not decode are passed over, the frame before them
    // holding (see unreadable_count). Walks forward when the last frame
    // consumed lies before the target in the same keyframe interval,
    // otherwise seeks to the keyframe at or before the target, and to an
    // earlier one while the first frame the seek reaches lies past it.
    std::expected<std::optional<DecodedFrame>, DecodeError> frame_at_ticks(std::int64_t target);
    // The same frame resized to `size` as scale_yuv420p would (a 4:2:0 frame
    // of another size is resized straight from the decoder's picture, without
    // a full-size copy first; any other frame is delivered as it is).
    std::expected<std::optional<DecodedFrame>, DecodeError> frame_at_ticks(std::int64_t target, FrameSize size);

    // The stored picture's size, as the codec decodes it.
    std::uint32_t width() const;
    std::uint32_t height() const;
    // The size its pictures are seen at, as the probe reports it: turned by
    // the display matrix, widened by the sample aspect ratio. Frames asked
    // for without a size are delivered at it, odd sides made even.
    FrameSize seen_size() const;
    // From now on pictures leave as they are stored: not turned or mirrored
    // by the display matrix, their pixels taken as square (seen_size is then
    // the stored size), as versions before the display matrix was read
    // showed them; a project made then keeps its look.
    void show_as_stored();
    // Whether pictures are seen as they are stored anyway: upright, square pixels.
    bool seen_as_stored() const;
    // The decoder delivers full-range (JPEG) 4:2:0.
    bool full_range() const;
    // The matrix of the YUV frames it delivers (the stream's tag; BT.601 when untagged).
    support::YuvMatrix matrix() const;
    bool hardware() const;
    int stream_index() const;
    const KeyframeIndex& keyframe_index() const;
    // Timestamp of the last frame the decoder consumed since its last seek;
    // absent after opening, after a seek, at end of stream and after an error.
    std::optional<std::int64_t> last_pts() const;
    // Timestamp of the first frame the stream decodes to, once a request
    // before it has found it: a request that answered nothing with this set
    // at or past its target lies before the picture, not in a file without one.
    std::optional<std::int64_t> first_frame_ticks() const;
    // How many packets and pictures the file did not let the decoder read
    // whole since it opened (a damaged or cut-short file); it only grows.
    std::size_t unreadable_count() const;
    // The opened codec context, for inspection.
    const AVCodecContext* codec_context() const;

    struct State;

private:
    explicit Decoder(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace morvane::decoder
