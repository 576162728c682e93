#pragma once
// Writing the export file: one H.264 stream fed with YUV 4:2:0 images and,
// optionally, one AAC stream fed with interleaved stereo float samples, muxed
// into the container the output file name selects.
//
// The file is written under a temporary name in the target's directory and
// moved to the target only when `finish` succeeds, so an export that is
// abandoned or fails never touches a file already at the target path; a
// finished one replaces it only when its caller says so.

#include "morvane/encoder/error.hpp"
#include "morvane/support/yuv420p_image.hpp"
#include "morvane/support/yuv_matrix.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace morvane::encoder {

// Frames per second as num/den (30000/1001 for NTSC rates).
struct FrameRate {
    std::int32_t num = 0;
    std::int32_t den = 1;

    friend constexpr bool operator==(const FrameRate&, const FrameRate&) = default;
};

// The resolved export settings.
struct ExportConfig {
    std::uint32_t width = 0;   // even, at least 2
    std::uint32_t height = 0;  // even, at least 2
    FrameRate frame_rate;
    std::uint64_t bit_rate = 0;  // bits per second, for encoders other than libx264
    std::uint8_t crf = 18;       // constant rate factor, for libx264
    // Try the VideoToolbox H.264 encoder before the others.
    bool prefer_hardware = true;
    // When present the file gets an AAC stream at this rate.
    std::optional<std::uint32_t> audio_sample_rate;
    // The matrix the pictures pushed are coded in (studio range); the stream is tagged
    // with it, so that players convert back with the same coefficients.
    support::YuvMatrix matrix = support::YuvMatrix::Bt601;
};

// What `finish` does when something already lies at the path it moves the
// file to.
struct Landing {
    enum class Existing : std::uint8_t {
        // The file replaces it: the user chose that path, knowing.
        Replace,
        // The file never replaces it. The move itself refuses a taken path,
        // so a file that appears there at any moment before is kept too; the
        // file then goes to the path `next` answers for the taken one (in the
        // same folder), and so on. When `next` answers none, or the same
        // path again, the export fails with TargetTaken.
        Keep,
    };
    using NextPath = std::function<std::optional<std::filesystem::path>(const std::filesystem::path& taken)>;

    Existing existing = Existing::Replace;
    NextPath next;  // asked only with Keep

    static Landing replacing() { return {}; }
    static Landing keeping(NextPath next) { return {Existing::Keep, std::move(next)}; }
};

// The result of a finished export.
struct ExportStats {
    std::uint64_t frames = 0;  // video frames encoded
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Where the file landed: the target made absolute, or the path taken
    // instead of it.
    std::filesystem::path path;

    friend bool operator==(const ExportStats&, const ExportStats&) = default;
};

// A YUV 4:2:0 picture read where it already lies: the Y plane has `height`
// rows of `width` bytes, U and V have height / 2 rows of width / 2 bytes,
// each plane's rows `strides` apart. `keep` owns the memory the planes point
// into; the encoder holds a copy of it for as long as it may still read them,
// which can be after the call that handed them over.
struct Yuv420pPlanes {
    std::array<std::span<const std::uint8_t>, 3> planes;
    std::array<std::size_t, 3> strides{};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::shared_ptr<const void> keep;
};

// The input pixel format of the chosen H.264 encoder.
enum class InputPixelFormat { Yuv420p, Nv12 };

// One open output file. Calling order: `create`, any interleaving of
// `push_yuv420p` and `push_audio`, then `finish`. After any failure the export
// is unusable and should be dropped. Dropping it without `finish` closes and
// removes the temporary file. Belongs to the thread that created it.
class VideoExport {
public:
    // Checks the configuration, opens the output and the encoders and writes
    // the header. Errors: Unsupported "export dimensions must be non-zero and
    // even", "export frame rate must be positive", "no H.264 encoder
    // available", "zero audio sample rate", "no AAC encoder available";
    // FailedToOpen when no container matches the file name, the file cannot be
    // created or no encoder opens; Mux when the header cannot be written.
    static std::expected<VideoExport, EncodeError> create(const std::filesystem::path& output_path,
                                                          const ExportConfig& config);

    VideoExport(VideoExport&&) noexcept;
    VideoExport& operator=(VideoExport&&) noexcept;
    VideoExport(const VideoExport&) = delete;
    VideoExport& operator=(const VideoExport&) = delete;
    ~VideoExport();

    // Encodes the image as the next frame, scaled to the export size when its
    // size differs. Its planes must be exactly width x height and twice
    // (width / 2) x (height / 2) bytes, else Unsupported "yuv plane sizes
    // mismatch for {w}x{h}".
    std::expected<void, EncodeError> push_yuv420p(const support::Yuv420pImage& image);
    // The same without copying the picture first: the encoder reads the planes
    // (or scales them) where they lie. The size must be even and each plane
    // must hold its rows at its stride, else Unsupported "yuv plane sizes
    // mismatch for {w}x{h}".
    std::expected<void, EncodeError> push_yuv420p(const Yuv420pPlanes& picture);

    // Queues interleaved stereo samples at the configured rate and encodes
    // every whole codec frame. Unsupported "export was created without an audio
    // track" or "audio buffer is not whole interleaved stereo frames".
    std::expected<void, EncodeError> push_audio(std::span<const float> samples);

    // Flushes both encoders (the audio tail as a last, shorter frame), writes
    // the trailer and moves the file to the target path as `landing` says.
    // Runs once: a second call, or a call on a moved-from export, fails with
    // Unsupported "export is already finished". When the move fails (Mux, or
    // TargetTaken) no file of the export is left.
    std::expected<ExportStats, EncodeError> finish(const Landing& landing = Landing::replacing());

    // What was chosen, for logs and tests.
    const std::string& video_encoder_name() const;
    InputPixelFormat input_pixel_format() const;
    // Audio samples per channel in one codec frame; 0 without audio.
    std::uint32_t audio_frame_size() const;
    // Stereo frames queued but not yet encoded; 0 without audio.
    std::uint64_t pending_audio_frames() const;
    // Stereo frames handed to the audio encoder so far; 0 without audio.
    std::uint64_t audio_samples_sent() const;
    // Video frames sent to the encoder so far.
    std::uint64_t frames() const;

    // The open state; only the component's own code can make one.
    struct Impl;
    explicit VideoExport(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace morvane::encoder
