/*
 * Reads WebP files through libwebp's demux library. Both public functions first load the whole
 * file and check its container header. One then reports canvas size and frame count for animated
 * files only, while the other decodes the first frame to RGBA pixels. A file that cannot be read
 * or parsed gives an empty result.
 */
#include "morvane/support/webp.hpp"

#include <webp/demux.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace morvane::support::webp {
namespace {

// The RIFF container's own limit; a longer file is no WebP.
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{1} << 32;

std::optional<std::vector<std::uint8_t>> read_webp(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // The header checked below takes 12 bytes: "RIFF", a four-byte length, then "WEBP" at offset
    // 8. Shorter files must stop here, or memcmp would read past the end.
    if (ec || size < 12 || size > kMaxFileBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        return std::nullopt;
    }
    if (std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WEBP", 4) != 0) {
        return std::nullopt;
    }
    return bytes;
}

// These deleters let unique_ptr release the C library's objects on each early return.
struct DemuxDeleter {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
struct AnimDecoderDeleter {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

}  // namespace

std::optional<Animation> animation(const std::filesystem::path& path) {
    const auto bytes = read_webp(path);
    if (!bytes) return std::nullopt;
    // WebPData only points at the bytes, and the demuxer goes on using them. Since bytes is
    // declared first, it is destroyed last.
    const WebPData data{bytes->data(), bytes->size()};
    const std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&data));
    if (!demux) return std::nullopt;
    // A still image lacks the animation flag and yields nothing here, whereas first_picture does
    // not ask for the flag.
    if ((WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & ANIMATION_FLAG) == 0) return std::nullopt;
    Animation found{.width = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH),
                    .height = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT),
                    .frame_count = WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT)};
    if (found.width == 0 || found.height == 0 || found.frame_count == 0) return std::nullopt;
    return found;
}

std::optional<RgbaPicture> first_picture(const std::filesystem::path& path) {
    const auto bytes = read_webp(path);
    if (!bytes) return std::nullopt;
    const WebPData data{bytes->data(), bytes->size()};
    WebPAnimDecoderOptions options;
    // The init call fills in defaults and fails on a library version mismatch, so it must come
    // before the fields are set.
    if (!WebPAnimDecoderOptionsInit(&options)) return std::nullopt;
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> decoder(WebPAnimDecoderNew(&data, &options));
    if (!decoder) return std::nullopt;
    WebPAnimInfo info;
    if (!WebPAnimDecoderGetInfo(decoder.get(), &info) || info.canvas_width == 0 || info.canvas_height == 0) {
        return std::nullopt;
    }
    std::uint8_t* canvas = nullptr;
    int timestamp_ms = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp_ms) || canvas == nullptr) return std::nullopt;
    RgbaPicture picture{.width = info.canvas_width, .height = info.canvas_height, .pixels = {}};
    // Four bytes per pixel: a 100 by 50 canvas takes 20000. Widening the first factor makes the
    // whole product a size_t.
    const std::size_t size = std::size_t{info.canvas_width} * info.canvas_height * 4;
    // The canvas belongs to the decoder and goes away with it, so the pixels are copied out.
    picture.pixels.assign(canvas, canvas + size);
    return picture;
}

}  // namespace morvane::support::webp
