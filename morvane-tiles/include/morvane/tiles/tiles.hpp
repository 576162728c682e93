#pragma once
// Filmstrip and waveform tiles of timeline clips, on the interface's thread.
// A tile covers 2^zoom seconds of source time, the zoom chosen from the
// clip's pixels per second so that a tile is at least 64 (filmstrip) or 128
// (waveform) pixels wide. Tiles of one zoom start at whole multiples of their
// span, so every clip of a media shares them. Queries answer from caches and
// ask the strip worker for what is missing; deliveries fill the caches.

#include "morvane/interface/rows/records.hpp"
#include "morvane/tiles/sink.hpp"
#include "morvane/tiles/strip_worker.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace morvane::tiles {

inline constexpr double kSegmentWidthPx = 256.0;
inline constexpr double kFilmstripMinTilePx = 64.0;
inline constexpr double kWaveformMinTilePx = 128.0;
inline constexpr std::int32_t kMinZoom = -6;
inline constexpr std::int32_t kMaxZoom = 26;
inline constexpr std::size_t kMaxTilesPerQuery = 256;
// A cache that grows past kCacheLimit entries drops its least recently used
// ones down to kCacheTrimmedSize.
inline constexpr std::size_t kCacheLimit = 1024;
inline constexpr std::size_t kCacheTrimmedSize = 768;

// ceil(log2(min_tile_px / pps)) within [kMinZoom, kMaxZoom]; NaN gives
// kMaxZoom.
std::int32_t tile_zoom(double pps, double min_tile_px);

// 2^zoom seconds in microseconds, for a zoom taken into [kMinZoom, kMaxZoom]
// (exact at every zoom: 15 625 at -6).
std::int64_t tile_span_us(std::int32_t zoom);

// What a clip view passes when it lays out its tiles. A segment is a
// 256-pixel slice of the clip counted from its left edge.
struct TileQuery {
    std::string media_id;          // decimal, an optional leading "+"
    float source_offset_s = 0.0f;  // source time at the clip's left edge
    std::int32_t clip_frames = 0;  // clip length in timeline frames
    std::int32_t fps_num = 0;
    std::int32_t fps_den = 0;
    float speed = 1.0f;
    float pixels_per_frame = 0.0f;
    std::int32_t first_segment = 0;
    std::int32_t last_segment = 0;
};

// The waveform picture of the sound from `start_s` for `span_s` seconds:
// one 3-pixel bar per 4 columns, centred on the middle row, its half-height
// the loudest peak under it (at least 1 pixel); transparent past the peaks.
std::vector<std::uint8_t> render_wave_tile(std::span<const float> peaks, std::uint32_t width, std::uint32_t height,
                                           double peaks_per_second, double start_s, double span_s);

// The tile caches and in-flight sets of the interface's thread. Use one
// object, on that thread only.
class StripTiles {
public:
    // The tiles covering the visible segments with one tile of margin on
    // each side, at most kMaxTilesPerQuery of them; tiles not cached yet are
    // empty and requested through `strips` unless already in flight. Invalid
    // arguments or nothing visible give no tiles and no request.
    std::vector<ui::StripTile> filmstrip_tiles(const StripHandle& strips, const TileQuery& query);
    std::vector<ui::StripTile> waveform_tiles(const StripHandle& strips, const TileQuery& query);

    // Caches the delivered tiles (an absent picture as an empty image, which
    // is not asked for again while cached) and ends their in-flight state.
    void apply_filmstrip(FilmstripDelivery delivery);
    void apply_waveform(WaveformDelivery delivery);

    std::size_t filmstrip_cache_size() const { return filmstrip_cache_.size(); }
    std::size_t waveform_cache_size() const { return waveform_cache_.size(); }
    bool filmstrip_cached(std::uint64_t media_id, std::int64_t start_us) const;
    bool filmstrip_in_flight(std::uint64_t media_id, std::int64_t start_us) const;
    // Tiles asked of the strip worker and not delivered yet.
    std::size_t in_flight() const { return filmstrip_in_flight_.size() + waveform_in_flight_.size(); }
    bool waveform_in_flight(std::uint64_t media_id, std::int64_t start_us, std::int32_t zoom) const;

private:
    struct Entry {
        ui::Image image;
        std::uint64_t stamp = 0;
    };
    using FilmKey = std::pair<std::uint64_t, std::int64_t>;
    using WaveKey = std::tuple<std::uint64_t, std::int64_t, std::int32_t>;

    std::map<FilmKey, Entry> filmstrip_cache_;
    std::map<WaveKey, Entry> waveform_cache_;
    std::set<FilmKey> filmstrip_in_flight_;
    std::set<WaveKey> waveform_in_flight_;
    std::uint64_t use_stamp_ = 0;
};

}  // namespace morvane::tiles
