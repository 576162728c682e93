#pragma once
// The output file and the muxer: opening the container chosen by the target's
// file name on a temporary file beside it, moving the finished file into place,
// and writing encoded packets.

#include "ffmpeg.hpp"
#include "morvane/encoder/error.hpp"
#include "morvane/encoder/export.hpp"

#include <expected>
#include <filesystem>

namespace morvane::encoder {

// A file written under a temporary name in the target's directory. Removed
// when dropped uncommitted; `commit` flushes it to disk and moves it to the
// target as the landing says, so the target is replaced whole or not at all.
class PendingFile {
public:
    PendingFile() = default;
    PendingFile(std::filesystem::path temp_path, std::filesystem::path target_path);
    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&& other) noexcept;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile();

    const std::filesystem::path& temp_path() const { return temp_path_; }
    const std::filesystem::path& target_path() const { return target_path_; }

    // Where the file landed. Mux carrying the system error when flushing or
    // moving fails, TargetTaken when the landing found no free path; the
    // temporary file is then removed.
    std::expected<std::filesystem::path, EncodeError> commit(const Landing& landing);

private:
    std::expected<std::filesystem::path, EncodeError> move_into_place(const Landing& landing);
    void discard() noexcept;

    std::filesystem::path temp_path_;
    std::filesystem::path target_path_;
    bool committed_ = true;
};

struct OpenedOutput {
    PendingFile file;
    ffmpeg::OutputContextPtr context;  // declared after `file`: closed before the file is removed
    // The container keeps codec headers out of band (MP4, MOV, MKV).
    bool global_header = false;
};

// Picks the container from `target`'s file name and opens a new temporary file
// beside it for writing, as a local file only. FailedToOpen when no container
// matches the name, the container writes files of its own (image sequences),
// the target is a directory or the file cannot be created.
std::expected<OpenedOutput, EncodeError> open_output(const std::filesystem::path& target);

// Writes every packet the encoder has ready: timestamps rescaled from the
// encoder's to the stream's time base, interleaved. A video packet without a
// duration gets one frame's, so the container's frame rate comes out exact.
// The encoder's need-more-input and end-of-stream states end the drain; other
// receive failures are Encode; an empty packet or a write failure is Mux.
std::expected<void, EncodeError> drain_encoder(AVCodecContext& encoder, AVFormatContext& output, int stream_index,
                                               AVRational encoder_time_base, AVRational stream_time_base);

}  // namespace morvane::encoder
