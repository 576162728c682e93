#include "ffmpeg/input.hpp"

#include <cerrno>
#include <string>
#include <system_error>

namespace morvane::probe::ffmpeg {
namespace {

// A protocol list naming no protocol, for the demuxer's own opens.
constexpr const char* kNoProtocol = "none";

// Runs an FFmpeg call that takes an options dictionary by pointer and may
// replace it, keeping the dictionary owned throughout.
template <class Call>
int with_options(const char* key, const char* value, Call call) {
    AVDictionary* raw = nullptr;
    int ret = av_dict_set(&raw, key, value, 0);
    if (ret >= 0) ret = call(&raw);
    DictionaryPtr owned(raw);
    return ret;
}

}  // namespace

std::expected<FormatContextPtr, ProbeError> open_local_file(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec || path.empty()) return std::unexpected(ProbeError::failed_to_open(AVERROR(ENOENT)));
    // Opening a FIFO would wait for a writer, and devices or directories are
    // no media; only plain files are opened.
    const auto status = std::filesystem::status(absolute, ec);
    if (ec) return std::unexpected(ProbeError::failed_to_open(AVERROR(ENOENT)));
    if (!std::filesystem::is_regular_file(status)) return std::unexpected(ProbeError::failed_to_open(AVERROR(EINVAL)));

    // The file is opened here through the file protocol alone; the demuxer is
    // then allowed no protocol at all, so nothing the file names (another
    // file, a URL) is ever opened.
    const std::string url = "file:" + absolute.native();
    AVIOContext* pb = nullptr;
    int ret = with_options("protocol_whitelist", "file", [&](AVDictionary** options) {
        return avio_open2(&pb, url.c_str(), AVIO_FLAG_READ, nullptr, options);
    });
    if (ret < 0) return std::unexpected(ProbeError::failed_to_open(ret));

    AVFormatContext* raw = avformat_alloc_context();
    if (raw == nullptr) {
        avio_closep(&pb);
        return std::unexpected(ProbeError::failed_to_open(AVERROR(ENOMEM)));
    }
    raw->pb = pb;
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    ret = with_options("protocol_whitelist", kNoProtocol, [&](AVDictionary** options) {
        return avformat_open_input(&raw, url.c_str(), nullptr, options);
    });
    if (ret < 0) {
        // avformat_open_input has freed the context but leaves custom I/O.
        avio_closep(&pb);
        return std::unexpected(ProbeError::failed_to_open(ret));
    }
    FormatContextPtr input(raw);

    ret = avformat_find_stream_info(input.get(), nullptr);
    if (ret < 0) return std::unexpected(ProbeError::failed_to_open(ret));
    return input;
}

}  // namespace morvane::probe::ffmpeg
