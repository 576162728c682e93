#include "morvane/support/ffmpeg/input.hpp"

extern "C" {
#include <libavutil/mathematics.h>
}

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace morvane::support::ffmpeg {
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

std::expected<FormatContextPtr, int> open_local_input(const std::filesystem::path& path,
                                                      const AVIOInterruptCB* interrupt) {
    const std::string& native = path.native();
    if (native.find('\0') != std::string::npos) return std::unexpected(AVERROR(EINVAL));
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec || native.empty()) return std::unexpected(AVERROR(ENOENT));
    // Opening a FIFO would wait for a writer, and devices or directories could
    // block or never end; only plain files are media.
    const auto status = std::filesystem::status(absolute, ec);
    if (ec) return std::unexpected(AVERROR(ENOENT));
    if (!std::filesystem::is_regular_file(status)) return std::unexpected(AVERROR(EINVAL));

    // The file itself is opened here, through the file protocol alone; the
    // demuxer then gets no protocol at all, so nothing the file names (another
    // file, a URL) is ever opened.
    const std::string url = "file:" + absolute.native();
    AVIOContext* pb = nullptr;
    int ret = with_options("protocol_whitelist", "file", [&](AVDictionary** options) {
        return avio_open2(&pb, url.c_str(), AVIO_FLAG_READ, interrupt, options);
    });
    if (ret < 0) return std::unexpected(ret);

    AVFormatContext* raw = avformat_alloc_context();
    if (raw == nullptr) {
        avio_closep(&pb);
        return std::unexpected(AVERROR(ENOMEM));
    }
    raw->pb = pb;
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (interrupt != nullptr) raw->interrupt_callback = *interrupt;
    ret = with_options("protocol_whitelist", kNoProtocol, [&](AVDictionary** options) {
        return avformat_open_input(&raw, url.c_str(), nullptr, options);
    });
    if (ret < 0) {
        // avformat_open_input has freed the context but leaves custom I/O.
        avio_closep(&pb);
        return std::unexpected(ret);
    }
    FormatContextPtr input(raw);

    ret = avformat_find_stream_info(input.get(), nullptr);
    if (ret < 0) return std::unexpected(ret);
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

std::int64_t media_origin_ticks(const AVFormatContext& input, AVRational time_base) {
    // The earliest start kept in its own stream's time base, so that the one
    // rescale below is the only rounding.
    std::optional<std::pair<std::int64_t, AVRational>> earliest;
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        const AVStream& stream = *input.streams[i];
        const AVMediaType type = stream.codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) continue;
        if ((stream.disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) continue;
        if (stream.start_time == AV_NOPTS_VALUE || stream.time_base.num <= 0 || stream.time_base.den <= 0) continue;
        const std::pair<std::int64_t, AVRational> start{stream.start_time, stream.time_base};
        if (!earliest || av_compare_ts(start.first, start.second, earliest->first, earliest->second) < 0) {
            earliest = start;
        }
    }
    if (!earliest) {
        if (input.start_time == AV_NOPTS_VALUE) return 0;
        earliest.emplace(input.start_time, AV_TIME_BASE_Q);
    }
    return av_rescale_q_rnd(earliest->first, earliest->second, time_base, AV_ROUND_DOWN);
}

}  // namespace morvane::support::ffmpeg
