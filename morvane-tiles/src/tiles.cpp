/*
 * Works out which filmstrip and waveform tiles the visible part of a clip needs, answers at once
 * from a cache and requests the rest. A query becomes a range of indexes on a time grid whose step
 * is a second scaled by a power of two. Tiles not yet cached are returned with their place but no
 * picture, and their starts go to the strip worker. Deliveries fill the cache later and clear the
 * in-flight marks that prevent repeated requests. The waveform pictures are also drawn here, from
 * peaks.
 */
#include "morvane/tiles/tiles.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

namespace morvane::tiles {

namespace {

constexpr std::uint8_t kWaveBar[4] = {255, 255, 255, 216};

// Decimal digits with an optional leading "+", the whole text.
std::optional<std::uint64_t> parse_media_id(std::string_view text) {
    // from_chars does not accept a plus sign itself. So +42 gives 42, while -1, 4x and a number
    // beyond 64 bits give nothing.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Extreme but valid arguments (a far offset, a huge zoom factor) can leave
// the float range; those sizes saturate instead.
float to_f32(double value) {
    constexpr double kMax = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(value, -kMax, kMax));
}

// The tiles of a query before the caches are consulted.
struct TileLayout {
    std::uint64_t media_id = 0;
    std::int32_t zoom = 0;
    std::int64_t span_us = 0;
    // Pixels per second of source time, with the clip's speed already divided in.
    double pps = 0.0;
    double span_s = 0.0;
    double offset_s = 0.0;
    // First and last tile index, both included, counted from the start of the source.
    std::int64_t first = 0;
    std::int64_t last = 0;
};

std::optional<TileLayout> layout(const TileQuery& q, double min_tile_px) {
    const auto media_id = parse_media_id(q.media_id);
    if (!media_id) return std::nullopt;
    if (q.clip_frames < 1 || q.fps_num < 1 || q.fps_den < 1 || q.pixels_per_frame <= 0.0f) return std::nullopt;
    // A zero, negative, subnormal or non-finite speed counts as normal speed.
    const double speed = std::isnormal(q.speed) && q.speed > 0.0f ? static_cast<double>(q.speed) : 1.0;
    const double ppf = q.pixels_per_frame;
    // 30 fps at 4 pixels a frame and speed 2 gives 60 pixels for a second of source.
    const double pps = static_cast<double>(q.fps_num) / static_cast<double>(q.fps_den) * ppf / speed;
    if (pps == 0.0 || !std::isfinite(pps)) return std::nullopt;

    TileLayout out;
    out.media_id = *media_id;
    out.pps = pps;
    out.zoom = tile_zoom(pps, min_tile_px);
    out.span_us = tile_span_us(out.zoom);
    out.span_s = static_cast<double>(out.span_us) / 1e6;
    const double tile_px = pps * out.span_s;

    // The visible pixels with one tile of margin on each side, within the clip.
    const double lo = std::max(static_cast<double>(q.first_segment) * kSegmentWidthPx - tile_px, 0.0);
    // The last segment is itself visible, hence the + 1.
    const double hi = std::min((static_cast<double>(q.last_segment) + 1.0) * kSegmentWidthPx + tile_px,
                               static_cast<double>(q.clip_frames) * ppf);
    // Also ends a query whose visible part begins past the end of the clip.
    if (!(lo < hi)) return std::nullopt;

    // An offset before the source's start, or none at all, counts from it.
    out.offset_s = std::isfinite(q.source_offset_s) && q.source_offset_s > 0.0f ? q.source_offset_s : 0.0;
    // Tile indexes stay where index x span still fits in 64 bits, however far
    // into the source the offset points.
    const double max_index =
        static_cast<double>(std::numeric_limits<std::int64_t>::max() / out.span_us - kMaxTilesPerQuery);
    // Maps a pixel of the clip to a tile index. With an offset of 5 s, 60 pixels a second and 2 s
    // tiles, pixel 90 lies at 6.5 s and falls in tile 3.
    const auto index = [&](double pixels) {
        const double k = std::floor((out.offset_s + pixels / pps) / out.span_s);
        return static_cast<std::int64_t>(std::clamp(k, 0.0, max_index));
    };
    out.first = index(lo);
    // Caps the range at kMaxTilesPerQuery tiles counted from the first; those beyond are left out.
    out.last = std::clamp(index(hi), out.first, out.first + static_cast<std::int64_t>(kMaxTilesPerQuery) - 1);
    return out;
}

// Drops the least recently used entries once the cache has grown too large.
template <class Cache>
void trim(Cache& cache) {
    if (cache.size() <= kCacheLimit) return;
    std::vector<std::pair<std::uint64_t, typename Cache::key_type>> by_age;
    by_age.reserve(cache.size());
    // Keys are copied out so that the erasing happens after the walk through the cache. The pairs
    // sort by stamp first, then by key.
    for (const auto& [key, entry] : cache) by_age.emplace_back(entry.stamp, key);
    std::ranges::sort(by_age);
    // kCacheTrimmedSize must not exceed kCacheLimit, or this unsigned subtraction could wrap.
    const std::size_t drop = cache.size() - kCacheTrimmedSize;
    for (std::size_t i = 0; i < drop; ++i) cache.erase(by_age[i].second);
}

// Returns a tile for each index in the range and sends the missing starts in one request. A start
// already in flight is not sent again, so repeating a query before its delivery costs no second
// decode.
template <class Cache, class InFlight, class MakeKey, class Send>
std::vector<ui::StripTile> query_tiles(Cache& cache, InFlight& in_flight, std::uint64_t& use_stamp,
                                       const TileLayout& tiles, const MakeKey& make_key, const Send& send) {
    ++use_stamp;
    std::vector<ui::StripTile> out;
    std::vector<std::int64_t> missing;
    out.reserve(static_cast<std::size_t>(tiles.last - tiles.first + 1));
    const float tile_px = to_f32(tiles.pps * tiles.span_s);
    for (std::int64_t k = tiles.first; k <= tiles.last; ++k) {
        const std::int64_t start = k * tiles.span_us;
        ui::StripTile tile;
        tile.width = tile_px;
        // Measured from the clip's start, so a tile that begins before the offset has a negative
        // x: at 60 pixels a second, 2 s tiles and an offset of 5 s, tile 2 sits at -60.
        tile.x = to_f32(tiles.pps * (tiles.span_s * static_cast<double>(k) - tiles.offset_s));
        // An entry stored without a picture is a hit too, so a failed tile is not requested again
        // while it stays cached.
        if (auto found = cache.find(make_key(start)); found != cache.end()) {
            found->second.stamp = use_stamp;
            tile.image = found->second.image;
        } else if (in_flight.insert(make_key(start)).second) {
            missing.push_back(start);
        }
        out.push_back(std::move(tile));
    }
    if (!missing.empty()) send(std::move(missing));
    return out;
}

template <class Cache, class InFlight, class MakeKey>
void apply_tiles(Cache& cache, InFlight& in_flight, std::uint64_t& use_stamp, std::vector<DeliveredTile> tiles,
                 const MakeKey& make_key) {
    ++use_stamp;
    for (DeliveredTile& tile : tiles) {
        const auto key = make_key(tile.start_us);
        in_flight.erase(key);
        ui::Image image = tile.picture ? into_image(std::move(*tile.picture)) : ui::Image{};
        cache.insert_or_assign(key, typename Cache::mapped_type{std::move(image), use_stamp});
    }
    // Queries add no entries, so trimming after a delivery is enough.
    trim(cache);
}

}  // namespace

// Picks the smallest zoom whose tile is at least min_tile_px wide, within the limits. At 60 pixels
// a second and a minimum of 100, log2 of 1.67 is about 0.74 and rounds up to 1: tiles of 2 s, 120
// pixels wide.
std::int32_t tile_zoom(double pps, double min_tile_px) {
    const double z = std::ceil(std::log2(min_tile_px / pps));
    // clamp would let a NaN through, and casting it to an integer is undefined.
    if (std::isnan(z)) return kMaxZoom;
    return static_cast<std::int32_t>(std::clamp(z, static_cast<double>(kMinZoom), static_cast<double>(kMaxZoom)));
}

// Within the limits, zoom -2 gives 250000 us and zoom 3 gives 8000000 us. Clamping first bounds
// the shift. Below -6 the span is rounded down, since a million divides by 64 but not by 128.
std::int64_t tile_span_us(std::int32_t zoom) {
    const std::int32_t z = std::clamp(zoom, kMinZoom, kMaxZoom);
    constexpr std::int64_t kSecond = 1'000'000;
    return z >= 0 ? kSecond << z : kSecond >> -z;
}

// Draws bars three columns wide and four apart, mirrored about the middle row on a transparent
// ground. Each bar shows the highest peak in its slice of the time span.
std::vector<std::uint8_t> render_wave_tile(std::span<const float> peaks, std::uint32_t width, std::uint32_t height,
                                           double peaks_per_second, double start_s, double span_s) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0);
    const std::uint32_t bars = width / 4;
    // The negated comparisons refuse NaN as well; the tile then stays fully transparent.
    if (peaks.empty() || !(peaks_per_second > 0.0) || !(span_s > 0.0) || bars == 0) return pixels;
    const std::int64_t mid = height / 2;
    const std::int64_t max_half = std::max<std::int64_t>(mid - 2, 1);
    const double bar_s = span_s / bars;
    const auto count = static_cast<double>(peaks.size());

    for (std::uint32_t i = 0; i < bars; ++i) {
        const double t = start_s + bar_s * i;
        double p0 = std::floor(peaks_per_second * t);
        if (!(p0 >= 0.0)) p0 = 0.0;
        // Past the last peak, the rest of the tile stays transparent.
        if (p0 >= count) break;
        double p1 = std::ceil(peaks_per_second * (t + bar_s));
        // p1 is excluded: at 100 peaks a second, a bar from 2.005 s to 2.025 s reads peaks 200 to
        // 202. An empty range falls back to peak p0, which exists because p0 is below count.
        p1 = p1 > p0 ? std::min(p1, count) : p0 + 1.0;

        float level = 0.0f;
        for (auto p = static_cast<std::size_t>(p0); p < static_cast<std::size_t>(p1); ++p) {
            if (peaks[p] > level) level = peaks[p];  // NaN compares false
        }
        level = std::min(level, 1.0f);
        std::int64_t half = static_cast<std::int64_t>(static_cast<double>(level) * static_cast<double>(max_half));
        // Silence still draws two rows. In a tile 40 high, mid is 20 and max_half 18, so a level
        // of 0.5 gives a half of 9 and rows 11 to 28.
        half = std::clamp<std::int64_t>(half, 1, max_half);

        const std::int64_t row0 = std::max<std::int64_t>(mid - half, 0);
        const std::int64_t row1 = std::min<std::int64_t>(height, mid + half);
        const std::uint32_t col0 = 4 * i;
        const std::uint32_t col1 = std::min(width, col0 + 3);
        for (std::int64_t row = row0; row < row1; ++row) {
            for (std::uint32_t col = col0; col < col1; ++col) {
                std::copy_n(kWaveBar, 4, pixels.begin() + static_cast<std::ptrdiff_t>((row * width + col) * 4));
            }
        }
    }
    return pixels;
}

// ---------------------------------------------------------------- StripTiles

namespace {

// Half a frame of the query's timeline in source microseconds, at the clip's speed.
std::int64_t half_frame_us(const TileQuery& q) {
    if (q.fps_num < 1 || q.fps_den < 1) return 0;
    const double speed = std::isnormal(q.speed) && q.speed > 0.0f ? static_cast<double>(q.speed) : 1.0;
    // 25 fps at speed 2 gives 40000 us, as the clip runs through its source twice as fast.
    const double half = 0.5e6 * static_cast<double>(q.fps_den) / static_cast<double>(q.fps_num) * speed;
    // The cap keeps the cast within 64 bits.
    return std::isfinite(half) ? static_cast<std::int64_t>(std::min(half, 1e12)) : 0;
}

}  // namespace

// The lambdas run before query_tiles returns, so they may refer to the query and to locals.
std::vector<ui::StripTile> StripTiles::filmstrip_tiles(const StripHandle& strips, const TileQuery& query) {
    const auto tiles = layout(query, kFilmstripMinTilePx);
    if (!tiles) return {};
    const std::uint64_t media = tiles->media_id;
    return query_tiles(
        filmstrip_cache_, filmstrip_in_flight_, use_stamp_, *tiles,
        [&](std::int64_t start) {
            // The key has no zoom, so tiles of 2 s and of 4 s that both start at 4 s share one
            // picture.
            return FilmKey{media, start};
        },
        [&](std::vector<std::int64_t> starts) {
            strips.request_filmstrip(media, std::move(starts), half_frame_us(query));
        });
}

std::vector<ui::StripTile> StripTiles::waveform_tiles(const StripHandle& strips, const TileQuery& query) {
    const auto tiles = layout(query, kWaveformMinTilePx);
    if (!tiles) return {};
    const std::uint64_t media = tiles->media_id;
    const std::int32_t zoom = tiles->zoom;
    return query_tiles(
        waveform_cache_, waveform_in_flight_, use_stamp_, *tiles,
        [&](std::int64_t start) {
            // The zoom is part of the key because the same start covers a different span at
            // another zoom.
            return WaveKey{media, start, zoom};
        },
        [&](std::vector<std::int64_t> starts) { strips.request_waveform(media, std::move(starts), zoom); });
}

// The key must match the one filmstrip_tiles builds, or the in-flight mark would stay and the tile
// would not be requested again.
void StripTiles::apply_filmstrip(FilmstripDelivery delivery) {
    const std::uint64_t media = delivery.media_id;
    apply_tiles(filmstrip_cache_, filmstrip_in_flight_, use_stamp_, std::move(delivery.frames),
                [&](std::int64_t start) {
                    return FilmKey{media, start};
                });
}

void StripTiles::apply_waveform(WaveformDelivery delivery) {
    const std::uint64_t media = delivery.media_id;
    // Taken from the delivery, as the view may have changed zoom since the request.
    const std::int32_t zoom = delivery.zoom;
    apply_tiles(waveform_cache_, waveform_in_flight_, use_stamp_, std::move(delivery.tiles), [&](std::int64_t start) {
        return WaveKey{media, start, zoom};
    });
}

// Also true for a tile that was delivered without a picture.
bool StripTiles::filmstrip_cached(std::uint64_t media_id, std::int64_t start_us) const {
    return filmstrip_cache_.contains(FilmKey{media_id, start_us});
}

bool StripTiles::filmstrip_in_flight(std::uint64_t media_id, std::int64_t start_us) const {
    return filmstrip_in_flight_.contains(FilmKey{media_id, start_us});
}

bool StripTiles::waveform_in_flight(std::uint64_t media_id, std::int64_t start_us, std::int32_t zoom) const {
    return waveform_in_flight_.contains(WaveKey{media_id, start_us, zoom});
}

}  // namespace morvane::tiles
