/*
 * Writes the export to a temporary file and moves it to its target once it is complete. Opening
 * picks the container from the target's name, creates the temporary file beside it and attaches
 * the muxer's output to it; draining then passes the encoder's packets to that muxer. Committing
 * syncs the file, moves it and syncs the directory, in that order. Until the move succeeds, the
 * pending file owns the temporary one and removes it on destruction, so an early return on an
 * error leaves no partial export at the target.
 */
#include "mux.hpp"

#include "morvane/support/file_io.hpp"
#include "morvane/support/log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <system_error>
#include <utility>

namespace morvane::encoder {
namespace {

constexpr const char* kLogTarget = "morvane_encoder::export";

// ".<name>.<random>.part": hidden, and unique among concurrent exports. A long
// name is shortened so that the temporary one stays within the file system's
// limit wherever the target's own name fits.
std::filesystem::path temp_name_for(const std::filesystem::path& target, std::mt19937_64& random) {
    // The name adds at most 17 bytes to the stem: two dots, up to 10 digits and ".part". The
    // longest is therefore 217 bytes, under the usual limit of 255.
    constexpr std::size_t kMaxStem = 200;
    const std::string stem = target.filename().string().substr(0, kMaxStem);
    const auto suffix = static_cast<unsigned long long>(random() % 0x100000000ULL);
    return target.parent_path() / ("." + stem + "." + std::to_string(suffix) + ".part");
}

// Creates the temporary file exclusively, so an existing file is never
// clobbered; the muxer then opens it by name.
std::expected<std::filesystem::path, int> create_temp_file(const std::filesystem::path& target) {
    std::random_device seed;
    std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::filesystem::path temp = temp_name_for(target, random);
        // The file keeps these permissions when it is moved, so the finished export gets the
        // ordinary ones: 0666 less the process's umask.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return temp;
        }
        if (errno != EEXIST) return std::unexpected(AVERROR(errno));
    }
    return std::unexpected(AVERROR(EEXIST));
}

// Returns 0 or a plain positive errno, which callers wrap in AVERROR themselves. Opening read-only
// lets it serve directories as well as files. The fsync error is saved before close, which may
// change errno.
int fsync_path(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

}  // namespace

PendingFile::PendingFile(std::filesystem::path temp_path, std::filesystem::path target_path)
    : temp_path_(std::move(temp_path)), target_path_(std::move(target_path)), committed_(false) {}

// `committed_` being true means there is nothing left to remove. The moved-from object is marked
// so, otherwise its destructor would delete the file that now belongs to the new owner.
PendingFile::PendingFile(PendingFile&& other) noexcept
    : temp_path_(std::move(other.temp_path_)),
      target_path_(std::move(other.target_path_)),
      committed_(std::exchange(other.committed_, true)) {}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
    if (this != &other) {
        // The temporary file held so far would lose its only owner, so it is removed before the
        // new paths are taken over.
        discard();
        temp_path_ = std::move(other.temp_path_);
        target_path_ = std::move(other.target_path_);
        committed_ = std::exchange(other.committed_, true);
    }
    return *this;
}

PendingFile::~PendingFile() { discard(); }

void PendingFile::discard() noexcept {
    if (committed_) return;
    // Set before the removal, so the file is given up after one attempt. A failure is only logged,
    // as this also runs from the destructor and has no caller to report to.
    committed_ = true;
    std::error_code ec;
    std::filesystem::remove(temp_path_, ec);
    if (ec) {
        support::log::warn(
            kLogTarget, "could not remove the unfinished export file",
            {support::log::field("path", temp_path_.string()), support::log::field("error", ec.message())});
    }
}

// The muxer's output must be closed or flushed first: bytes still in its buffer are not in the
// file yet, and the sync would not cover them. It works once; after a success or a failure a
// further call gives Mux with EINVAL.
std::expected<std::filesystem::path, EncodeError> PendingFile::commit(const Landing& landing) {
    if (committed_) return std::unexpected(EncodeError::mux(AVERROR(EINVAL)));
    auto landed = move_into_place(landing);
    if (!landed) discard();
    return landed;
}

std::expected<std::filesystem::path, EncodeError> PendingFile::move_into_place(const Landing& landing) {
    // Synced before the move, or a crash could leave the target's name on a file whose data never
    // reached the disk.
    if (const int err = fsync_path(temp_path_); err != 0) return std::unexpected(EncodeError::mux(AVERROR(err)));
    std::filesystem::path target = target_path_;
    if (landing.existing == Landing::Existing::Replace) {
        std::error_code ec;
        // The temporary file lies in the target's directory, hence on the same file system, where
        // rename replaces an existing file in one step.
        std::filesystem::rename(temp_path_, target, ec);
        if (ec) return std::unexpected(EncodeError::mux(AVERROR(ec.value())));
    } else {
        // No look before the move: the move itself refuses a taken path, so
        // a file that appears there meanwhile is never replaced.
        for (;;) {
            const auto moved = support::move_without_replacing(temp_path_, target);
            if (moved) break;
            if (moved.error() != std::errc::file_exists) {
                return std::unexpected(EncodeError::mux(AVERROR(moved.error().value())));
            }
            // `next` is given the path that was just taken and proposes another. No proposal, or
            // the same path again, ends the search, since retrying an unchanged path could loop
            // forever.
            std::optional<std::filesystem::path> next = landing.next ? landing.next(target) : std::nullopt;
            if (!next || *next == target) return std::unexpected(EncodeError::target_taken());
            support::log::info(
                kLogTarget, "the export's path was taken meanwhile",
                {support::log::field("taken", target.string()), support::log::field("instead", next->string())});
            target = std::move(*next);
        }
    }
    // From here the temporary name is gone, so the destructor must not try to remove it. `target`
    // may by now differ from `target_path_`, which is why the path is returned.
    committed_ = true;
    // Make the move itself durable.
    fsync_path(target.parent_path());
    return target;
}

std::expected<OpenedOutput, EncodeError> open_output(const std::filesystem::path& target) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(target, ec);
    // A path such as "out/" has no file name, so there is nothing to pick a container from or to
    // name the temporary file after.
    if (ec || !absolute.has_filename()) return std::unexpected(EncodeError::failed_to_open(AVERROR(EINVAL)));

    // The format is chosen from the target's name and passed on explicitly, because the temporary
    // name ends in ".part" and would match no container.
    const AVOutputFormat* format = av_guess_format(nullptr, absolute.filename().c_str(), nullptr);
    if (format == nullptr) return std::unexpected(EncodeError::failed_to_open(AVERROR_MUXER_NOT_FOUND));
    // Muxers that open their own files (image sequences) would write beside our
    // temporary file under names we cannot move into place.
    if ((format->flags & AVFMT_NOFILE) != 0) {
        return std::unexpected(EncodeError::failed_to_open(AVERROR_MUXER_NOT_FOUND));
    }
    // Caught before any encoding, since the final move could not put a file in a directory's
    // place.
    if (std::filesystem::is_directory(absolute, ec)) {
        return std::unexpected(EncodeError::failed_to_open(AVERROR(EISDIR)));
    }

    auto temp = create_temp_file(absolute);
    if (!temp) return std::unexpected(EncodeError::failed_to_open(temp.error()));
    // From here on each error return removes the temporary file through this object. `context` is
    // declared later and so is destroyed first, closing the output before the removal.
    PendingFile file(std::move(*temp), absolute);

    AVFormatContext* raw = nullptr;
    int err = avformat_alloc_output_context2(&raw, format, nullptr, file.temp_path().c_str());
    if (err < 0 || raw == nullptr) return std::unexpected(EncodeError::failed_to_open(err < 0 ? err : AVERROR(ENOMEM)));
    ffmpeg::OutputContextPtr context(raw);

    // Through the file protocol alone, so no part of the name is read as
    // another protocol or a device.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const std::string url = "file:" + file.temp_path().string();
    err = avio_open2(&context->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, &options);
    // avio_open2 leaves the options it did not use in the dictionary, which is ours to free
    // whether or not it succeeded.
    av_dict_free(&options);
    if (err < 0) return std::unexpected(EncodeError::failed_to_open(err));

    const bool global_header = (format->flags & AVFMT_GLOBALHEADER) != 0;
    return OpenedOutput{std::move(file), std::move(context), global_header};
}

// To be called after each frame sent to the encoder, and again after the flush. Success means that
// no packet is ready now, not that the stream has ended.
std::expected<void, EncodeError> drain_encoder(AVCodecContext& encoder, AVFormatContext& output, int stream_index,
                                               AVRational encoder_time_base, AVRational stream_time_base) {
    ffmpeg::PacketPtr packet = ffmpeg::make_packet();
    if (!packet) return std::unexpected(EncodeError::encode(AVERROR(ENOMEM)));
    std::int64_t frame_duration = 0;
    if (encoder.codec_type == AVMEDIA_TYPE_VIDEO && encoder.framerate.num > 0 && encoder.framerate.den > 0) {
        // One frame's length in encoder ticks: at 30 fps with a time base of 1/90000 it is 3000.
        frame_duration = av_rescale_q(1, av_inv_q(encoder.framerate), encoder_time_base);
    }
    for (;;) {
        const int received = avcodec_receive_packet(&encoder, packet.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return {};
        if (received < 0) return std::unexpected(EncodeError::encode(received));
        if (packet->size <= 0 || packet->data == nullptr) {
            av_packet_unref(packet.get());
            return std::unexpected(EncodeError::mux(AVERROR(EINVAL)));
        }
        packet->stream_index = stream_index;
        // Filled in before the rescaling, as it is counted in encoder ticks and has to be
        // converted along with the timestamps. With 1/30 for the encoder and 1/90000 for the
        // stream, a pts of 2 becomes 6000 and a duration of 1 becomes 3000.
        if (packet->duration <= 0 && frame_duration > 0) packet->duration = frame_duration;
        av_packet_rescale_ts(packet.get(), encoder_time_base, stream_time_base);
        // Takes the packet's reference, also on failure.
        const int written = av_interleaved_write_frame(&output, packet.get());
        if (written < 0) return std::unexpected(EncodeError::mux(written));
    }
}

}  // namespace morvane::encoder
