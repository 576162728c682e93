#pragma once
// What the strip and thumbnail workers hand to the interface. Pictures leave
// a worker as RgbaImage and become the rows' shared Image on the interface's
// thread. The interface implements the two sinks: each call posts its payload
// to the interface's event loop, where the matching step of StripTiles or
// ThumbnailCache applies it; posting fails once that loop is gone, and the
// worker then logs (`support::log_refused_post`), drops the payload and
// carries on.

#include "morvane/interface/rows/records.hpp"
#include "morvane/support/post.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace morvane::tiles {

// Taken, or refused: the program closes, or the event loop failed.
using PostResult = support::PostResult;

// Pixels on their way from a worker to the interface: RGBA8, row-major,
// width x height x 4 bytes.
struct RgbaImage {
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    friend bool operator==(const RgbaImage&, const RgbaImage&) = default;
};

// The interface's picture holding the pixels as a shared buffer.
ui::Image into_image(RgbaImage image);

// One tile of a delivery; no picture when the worker could not make one.
struct DeliveredTile {
    std::int64_t start_us = 0;  // tile start in microseconds of source time
    std::optional<RgbaImage> picture;
};

struct FilmstripDelivery {
    std::uint64_t media_id = 0;
    std::vector<DeliveredTile> frames;
};

struct WaveformDelivery {
    std::uint64_t media_id = 0;
    std::int32_t zoom = 0;
    std::vector<DeliveredTile> tiles;
};

// The strip worker's outlet. Called on the worker's thread; the
// implementation runs StripTiles::apply_filmstrip / apply_waveform on the
// interface's thread and then raises StripBackend.revision, so that clip
// views query their tiles again.
class StripSink {
public:
    virtual ~StripSink() = default;
    virtual PostResult post_filmstrip(FilmstripDelivery delivery) = 0;
    virtual PostResult post_waveform(WaveformDelivery delivery) = 0;
    // How many decodes the worker has begun and not ended, posted as each
    // begins and ends; the implementation shows it as
    // StripBackend.decodes_running. Nothing is posted once the worker is
    // asked to stop: the interface is then going away.
    virtual PostResult post_decodes_running(std::uint32_t count) = 0;
};

struct ThumbnailDelivery {
    std::uint64_t media_id = 0;
    RgbaImage picture;
};

// The thumbnail worker's outlet. `post_thumbnail` is called on the worker's
// thread, `post_forget` on whichever thread removed the media; the
// implementation runs ThumbnailCache::apply (with EditorStore's project while
// that global exists) or ThumbnailCache::forget on the interface's thread.
class ThumbnailSink {
public:
    virtual ~ThumbnailSink() = default;
    virtual PostResult post_thumbnail(ThumbnailDelivery delivery) = 0;
    virtual PostResult post_forget(std::uint64_t media_id) = 0;
};

}  // namespace morvane::tiles
