#include "ffmpeg/input.hpp"

#include "morvane/support/utf8.hpp"

extern "C" {
#include <libavutil/mathematics.h>
}

#include <cerrno>
#include <cstring>
#include <system_error>

namespace morvane::decoder::ffmpeg {

namespace {

// A protocol list that names no protocol.
constexpr const char* kNoProtocol = "none";

}  // namespace

void FormatContextDeleter::operator()(AVFormatContext* ctx) const noexcept {
    // Contexts with custom I/O (open_local_input's) own their file handle.
    AVIOContext* pb = (ctx->flags & AVFMT_FLAG_CUSTOM_IO) != 0 ? ctx->pb : nullptr;
    avformat_close_input(&ctx);
    avio_closep(&pb);
}

bool is_valid_utf8(std::string_view text) { return support::is_valid_utf8(text); }

std::expected<FormatContextPtr, DecodeError> open_local_input(const std::filesystem::path& path) {
    const std::string& native = path.native();
    if (!is_valid_utf8(native)) return std::unexpected(DecodeError::unsupported("path is not valid UTF-8"));

    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec || native.empty()) return std::unexpected(DecodeError::failed_to_open(AVERROR(ENOENT)));
    // FIFOs, devices and directories could block or never end; only plain
    // files are media.
    auto status = std::filesystem::status(absolute, ec);
    if (ec) return std::unexpected(DecodeError::failed_to_open(AVERROR(ENOENT)));
    if (!std::filesystem::is_regular_file(status)) return std::unexpected(DecodeError::failed_to_open(AVERROR(EINVAL)));

    // The file itself is opened here, through the file protocol alone; the
    // demuxer then gets no protocol at all, so playlist, concat and manifest
    // demuxers cannot open anything further (not even other local files).
    const std::string url = "file:" + absolute.native();
    AVIOContext* pb = nullptr;
    {
        AVDictionary* raw_options = nullptr;
        av_dict_set(&raw_options, "protocol_whitelist", "file", 0);
        std::unique_ptr<AVDictionary, DictionaryDeleter> options(raw_options);
        AVDictionary* opts = options.release();
        int ret = avio_open2(&pb, url.c_str(), AVIO_FLAG_READ, nullptr, &opts);
        options.reset(opts);
        if (ret < 0) return std::unexpected(DecodeError::failed_to_open(ret));
    }
    AVFormatContext* raw = avformat_alloc_context();
    if (raw == nullptr) {
        avio_closep(&pb);
        return std::unexpected(DecodeError::failed_to_open(AVERROR(ENOMEM)));
    }
    raw->pb = pb;
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;

    AVDictionary* raw_options = nullptr;
    av_dict_set(&raw_options, "protocol_whitelist", kNoProtocol, 0);
    std::unique_ptr<AVDictionary, DictionaryDeleter> options(raw_options);
    AVDictionary* opts = options.release();
    int ret = avformat_open_input(&raw, url.c_str(), nullptr, &opts);
    options.reset(opts);
    if (ret < 0) {
        // avformat_open_input has freed the context, but not custom I/O.
        avio_closep(&pb);
        return std::unexpected(DecodeError::failed_to_open(ret));
    }
    FormatContextPtr input(raw);

    ret = avformat_find_stream_info(input.get(), nullptr);
    if (ret < 0) return std::unexpected(DecodeError::failed_to_open(ret));
    return input;
}

std::int64_t stream_start_ticks(const AVFormatContext& input, const AVStream& stream) {
    if (stream.start_time != AV_NOPTS_VALUE) return stream.start_time;
    if (input.start_time != AV_NOPTS_VALUE) return av_rescale_q(input.start_time, AV_TIME_BASE_Q, stream.time_base);
    return 0;
}

std::int64_t container_start_us(const AVFormatContext& input) {
    return input.start_time != AV_NOPTS_VALUE ? input.start_time : 0;
}

}  // namespace morvane::decoder::ffmpeg
