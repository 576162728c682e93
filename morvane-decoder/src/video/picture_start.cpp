/*
 * Works out how many microseconds after the media's origin a file's picture starts, and remembers
 * the answer while the process runs. A lookup builds a key from the file's current state, checks a
 * mutex-guarded map, and opens the file only when the key is new. A result of 0 means no lead or a
 * file that could not be examined.
 */
#include "morvane/decoder/video/picture_start.hpp"

#include "ffmpeg.hpp"

extern "C" {
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <tuple>

namespace morvane::decoder {
namespace {

using FileKey = std::tuple<std::filesystem::path, std::uintmax_t, std::filesystem::file_time_type>;

std::optional<FileKey> file_key(const std::filesystem::path& path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return std::nullopt;
    const std::filesystem::file_time_type changed = std::filesystem::last_write_time(path, ec);
    if (ec) return std::nullopt;
    // With size and write time in the key, a changed file misses its old entry.
    return FileKey{path, size, changed};
}

std::int64_t read_picture_lead_us(const std::filesystem::path& path) {
    if (auto init = ffmpeg::ensure_initialised(); !init) return 0;
    auto input = ffmpeg::open_local_input(path);
    if (!input) return 0;
    AVFormatContext* ctx = input->get();
    const int stream_index = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream_index < 0) return 0;
    const AVStream& stream = *ctx->streams[stream_index];
    if ((stream.disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) return 0;
    if (stream.time_base.num <= 0 || stream.time_base.den <= 0) return 0;
    // As the keyframe index counts them: a program stream's picture starts
    // where its decoder puts the first frame.
    std::int64_t start = ffmpeg::stream_start_ticks(*ctx, stream);
    if (ffmpeg::is_program_stream(*ctx)) {
        if (auto first = ffmpeg::program_stream_start_ticks(*ctx, stream_index)) start = *first;
    }
    // The smaller value keeps the lead from going negative: at 1/90000, start 6000 and origin 3000
    // give 3000 ticks, or 33333 microseconds.
    const std::int64_t origin = std::min(ffmpeg::media_origin_ticks(*ctx, stream.time_base), start);
    return av_rescale_q_rnd(start - origin, stream.time_base, AV_TIME_BASE_Q, AV_ROUND_NEAR_INF);
}

}  // namespace

std::int64_t picture_lead_us(const std::filesystem::path& path) {
    static std::mutex mutex;
    static std::map<FileKey, std::int64_t> known;
    const std::optional<FileKey> key = file_key(path);
    if (!key) return 0;
    {
        const std::lock_guard lock(mutex);
        if (auto it = known.find(*key); it != known.end()) return it->second;
    }
    // Reading happens outside the lock so other lookups need not wait; two threads may read the
    // same new file, and the later result replaces the earlier.
    const std::int64_t lead = read_picture_lead_us(path);
    const std::lock_guard lock(mutex);
    known.insert_or_assign(*key, lead);
    return lead;
}

}  // namespace morvane::decoder
