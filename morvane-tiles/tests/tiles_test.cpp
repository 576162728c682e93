#include "morvane/tiles/tiles.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace morvane::tiles {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(TileZoom, FollowsPixelsPerSecondWithinLimits) {
    struct Case {
        double pps;
        double min_tile_px;
        std::int32_t zoom;
    };
    const Case cases[] = {
        {1.0, kFilmstripMinTilePx, 6},      {1.0, kWaveformMinTilePx, 7},    {10'000.0, kFilmstripMinTilePx, -6},
        {10'000.0, kWaveformMinTilePx, -6}, {64.0, kFilmstripMinTilePx, 0},  {63.0, kFilmstripMinTilePx, 1},
        {65.0, kFilmstripMinTilePx, 0},     {1e-9, kFilmstripMinTilePx, 26}, {kNaN, kFilmstripMinTilePx, 26},
        {0.0, kWaveformMinTilePx, 26},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tile_zoom(c.pps, c.min_tile_px), c.zoom) << "pps " << c.pps << " min " << c.min_tile_px;
    }
}

TEST(TileZoom, SpansArePowersOfTwoSecondsInMicroseconds) {
    const std::pair<std::int32_t, std::int64_t> cases[] = {
        {-6, 15'625},
        {-1, 500'000},
        {0, 1'000'000},
        {6, 64'000'000},
        {26, 67'108'864'000'000},
        {27, 67'108'864'000'000},
        {-7, 15'625},
        {1000, 67'108'864'000'000},
    };
    for (const auto& [zoom, span] : cases) EXPECT_EQ(tile_span_us(zoom), span) << "zoom " << zoom;
}

// ---------------------------------------------------------------- queries

class TileQueries : public ::testing::Test {
protected:
    TileQueries() : channel_(support::unbounded<StripMsg>()), strips_(channel_.first) {}

    // One pixel per second of source at 1 frame per second, so pixels and
    // seconds agree.
    static TileQuery one_pps(std::string media_id = "7") {
        return TileQuery{std::move(media_id), 0.0f, 1000, 1, 1, 1.0f, 1.0f, 0, 0};
    }

    std::vector<StripMsg> sent() {
        std::vector<StripMsg> out;
        while (auto message = channel_.second.try_recv()) out.push_back(std::move(*message));
        return out;
    }

    static ui::Image picture(std::uint8_t value) { return into_image(RgbaImage{{value, value, value, 255}, 1, 1}); }

    std::pair<support::Sender<StripMsg>, support::Receiver<StripMsg>> channel_;
    StripHandle strips_;
    StripTiles tiles_;
};

TEST_F(TileQueries, FilmstripTilesCoverTheVisibleSegmentsWithOneTileOfMargin) {
    const auto tiles = tiles_.filmstrip_tiles(strips_, one_pps());
    // Zoom 6: 64-second tiles 64 pixels wide; pixels [0, 256 + 64] are wanted.
    ASSERT_EQ(tiles.size(), 6u);
    for (std::size_t k = 0; k < tiles.size(); ++k) {
        EXPECT_FLOAT_EQ(tiles[k].width, 64.0f);
        EXPECT_FLOAT_EQ(tiles[k].x, 64.0f * static_cast<float>(k));
        EXPECT_TRUE(tiles[k].image.empty());
    }
    const auto messages = sent();
    ASSERT_EQ(messages.size(), 1u);
    const auto* request = std::get_if<FilmstripRequest>(&messages[0]);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->media_id, 7u);
    EXPECT_EQ(request->times_us,
              (std::vector<std::int64_t>{0, 64'000'000, 128'000'000, 192'000'000, 256'000'000, 320'000'000}));
}

TEST_F(TileQueries, WaveformTilesUseTheirOwnZoom) {
    const auto tiles = tiles_.waveform_tiles(strips_, one_pps());
    // Zoom 7: 128-second tiles, pixels [0, 256 + 128].
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_FLOAT_EQ(tiles[3].x, 384.0f);
    EXPECT_FLOAT_EQ(tiles[3].width, 128.0f);
    const auto messages = sent();
    ASSERT_EQ(messages.size(), 1u);
    const auto* request = std::get_if<WaveformRequest>(&messages[0]);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->zoom, 7);
    EXPECT_EQ(request->tiles_us, (std::vector<std::int64_t>{0, 128'000'000, 256'000'000, 384'000'000}));
}

TEST_F(TileQueries, FineZoomGivesQuarterMillisecondTiles) {
    // 25 fps at 400 pixels per frame: 10 000 pixels per second.
    TileQuery query{"7", 0.0f, 100, 25, 1, 1.0f, 400.0f, 0, 0};
    const auto film = tiles_.filmstrip_tiles(strips_, query);
    const auto wave = tiles_.waveform_tiles(strips_, query);
    ASSERT_FALSE(film.empty());
    ASSERT_EQ(film.size(), wave.size());
    EXPECT_FLOAT_EQ(film[1].width, 156.25f);
    EXPECT_FLOAT_EQ(film[1].x, 156.25f);
    const auto messages = sent();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(std::get<FilmstripRequest>(messages[0]).times_us[1], 15'625);
    EXPECT_EQ(std::get<WaveformRequest>(messages[1]).zoom, -6);
}

TEST_F(TileQueries, SourceOffsetAndSpeedPlaceTheTiles) {
    TileQuery query = one_pps();
    query.source_offset_s = 100.0f;
    auto tiles = tiles_.filmstrip_tiles(strips_, query);
    ASSERT_FALSE(tiles.empty());
    // The tile holding second 100 starts at 64, 36 pixels before the clip.
    EXPECT_FLOAT_EQ(tiles[0].x, -36.0f);
    EXPECT_EQ(std::get<FilmstripRequest>(sent()[0]).times_us[0], 64'000'000);

    // At double speed a pixel shows two seconds of source: 128-second tiles.
    query = one_pps("8");
    query.speed = 2.0f;
    tiles = tiles_.filmstrip_tiles(strips_, query);
    ASSERT_FALSE(tiles.empty());
    EXPECT_FLOAT_EQ(tiles[0].width, 64.0f);
    EXPECT_EQ(std::get<FilmstripRequest>(sent()[0]).times_us[1], 128'000'000);
}

TEST_F(TileQueries, UnusableSpeedsCountAsOne) {
    const auto reference = tiles_.filmstrip_tiles(strips_, one_pps());
    for (float speed : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::denorm_min()}) {
        TileQuery query = one_pps();
        query.speed = speed;
        EXPECT_EQ(tiles_.filmstrip_tiles(strips_, query), reference) << "speed " << speed;
    }
}

TEST_F(TileQueries, InvalidArgumentsOrNothingVisibleGiveNoTilesAndNoRequest) {
    std::vector<TileQuery> queries;
    for (const char* id : {"", "+", "abc", "-1", "12x", " 7", "18446744073709551616"}) queries.push_back(one_pps(id));
    auto with = [&](auto change) {
        TileQuery q = one_pps();
        change(q);
        queries.push_back(q);
    };
    with([](TileQuery& q) { q.clip_frames = 0; });
    with([](TileQuery& q) { q.fps_num = 0; });
    with([](TileQuery& q) { q.fps_den = -1; });
    with([](TileQuery& q) { q.pixels_per_frame = 0.0f; });
    with([](TileQuery& q) { q.pixels_per_frame = std::numeric_limits<float>::quiet_NaN(); });
    with([](TileQuery& q) { q.pixels_per_frame = std::numeric_limits<float>::infinity(); });
    // Scrolled fully out of view: segments past the clip's 1000 pixels.
    with([](TileQuery& q) { q.first_segment = q.last_segment = 10; });
    with([](TileQuery& q) {
        q.first_segment = 3;
        q.last_segment = 1;
    });
    for (const TileQuery& q : queries) {
        EXPECT_TRUE(tiles_.filmstrip_tiles(strips_, q).empty()) << "media id '" << q.media_id << "'";
        EXPECT_TRUE(tiles_.waveform_tiles(strips_, q).empty()) << "media id '" << q.media_id << "'";
    }
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(tiles_.filmstrip_tiles(strips_, one_pps("+7")).size(), 6u);
}

TEST_F(TileQueries, AQueryIsLimitedTo256Tiles) {
    TileQuery query{"7", 0.0f, 1'000'000, 25, 1, 400.0f, 400.0f, 0, 10'000};
    EXPECT_EQ(tiles_.filmstrip_tiles(strips_, query).size(), kMaxTilesPerQuery);
    EXPECT_EQ(std::get<FilmstripRequest>(sent()[0]).times_us.size(), kMaxTilesPerQuery);
}

TEST_F(TileQueries, AFarOffsetNeverOverflowsTheTileStarts) {
    TileQuery query = one_pps();
    query.source_offset_s = std::numeric_limits<float>::max();
    query.pixels_per_frame = 10'000.0f;
    const auto tiles = tiles_.filmstrip_tiles(strips_, query);
    ASSERT_FALSE(tiles.empty());
    const auto messages = sent();
    ASSERT_EQ(messages.size(), 1u);
    for (std::int64_t start : std::get<FilmstripRequest>(messages[0]).times_us) EXPECT_GT(start, 0);
    EXPECT_TRUE(std::isfinite(tiles[0].x));
}

TEST_F(TileQueries, AnsweredTilesAreNotAskedForAgainEvenWithoutPicture) {
    EXPECT_EQ(tiles_.in_flight(), 0u);
    tiles_.filmstrip_tiles(strips_, one_pps());
    const auto asked = sent();
    ASSERT_EQ(asked.size(), 1u);
    const std::size_t frames = std::get<FilmstripRequest>(asked[0]).times_us.size();
    ASSERT_GT(frames, 2u);
    EXPECT_EQ(tiles_.in_flight(), frames);
    // Still in flight: asking again sends nothing.
    tiles_.filmstrip_tiles(strips_, one_pps());
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(tiles_.filmstrip_in_flight(7, 0));
    EXPECT_EQ(tiles_.in_flight(), frames);

    // The worker could not make the first two tiles.
    tiles_.apply_filmstrip(FilmstripDelivery{7, {{0, std::nullopt}, {64'000'000, std::nullopt}}});
    EXPECT_FALSE(tiles_.filmstrip_in_flight(7, 0));
    EXPECT_FALSE(tiles_.filmstrip_in_flight(7, 64'000'000));
    EXPECT_TRUE(tiles_.filmstrip_in_flight(7, 128'000'000));
    EXPECT_EQ(tiles_.in_flight(), frames - 2);
    const auto tiles = tiles_.filmstrip_tiles(strips_, one_pps());
    EXPECT_TRUE(tiles[0].image.empty());
    EXPECT_TRUE(sent().empty());

    // A waveform delivery without pictures ends its in-flight state too.
    tiles_.waveform_tiles(strips_, one_pps());
    const auto waves = sent();
    ASSERT_EQ(waves.size(), 1u);
    const std::size_t wave_tiles = std::get<WaveformRequest>(waves[0]).tiles_us.size();
    EXPECT_EQ(tiles_.in_flight(), frames - 2 + wave_tiles);
    ASSERT_TRUE(tiles_.waveform_in_flight(7, 0, 7));
    tiles_.apply_waveform(WaveformDelivery{7, 7, {{0, std::nullopt}}});
    EXPECT_FALSE(tiles_.waveform_in_flight(7, 0, 7));
    EXPECT_TRUE(tiles_.waveform_in_flight(7, 128'000'000, 7));
    EXPECT_EQ(tiles_.in_flight(), frames - 3 + wave_tiles);
}

TEST_F(TileQueries, ClipsOfOneMediaShareTiles) {
    tiles_.apply_filmstrip(FilmstripDelivery{7, {{64'000'000, RgbaImage{{9, 9, 9, 255}, 1, 1}}}});
    TileQuery first = one_pps();
    TileQuery second = one_pps();
    second.source_offset_s = 70.0f;
    EXPECT_EQ(tiles_.filmstrip_tiles(strips_, first)[1].image, picture(9));
    EXPECT_EQ(tiles_.filmstrip_tiles(strips_, second)[0].image, picture(9));
    // Another media, or the waveform cache, does not see it.
    EXPECT_TRUE(tiles_.filmstrip_tiles(strips_, one_pps("8"))[1].image.empty());
    EXPECT_TRUE(tiles_.waveform_tiles(strips_, first)[0].image.empty());
}

TEST_F(TileQueries, CacheTrimsToTheMostRecentlyUsed768WhenItPasses1024) {
    constexpr std::int64_t kSpan = 64'000'000;
    for (std::int64_t k = 0; k < 1024; ++k) {
        tiles_.apply_filmstrip(FilmstripDelivery{7, {{k * kSpan, RgbaImage{{1, 2, 3, 4}, 1, 1}}}});
    }
    EXPECT_EQ(tiles_.filmstrip_cache_size(), 1024u);
    // Showing tiles 0 to 5 makes them the most recently used.
    const auto shown = tiles_.filmstrip_tiles(strips_, one_pps());
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_FALSE(shown[5].image.empty());
    EXPECT_TRUE(sent().empty());

    tiles_.apply_filmstrip(FilmstripDelivery{7, {{1024 * kSpan, std::nullopt}}});
    EXPECT_EQ(tiles_.filmstrip_cache_size(), kCacheTrimmedSize);
    for (std::int64_t k = 0; k < 6; ++k) EXPECT_TRUE(tiles_.filmstrip_cached(7, k * kSpan)) << k;
    // The 257 least recently used went: tiles 6 to 262.
    EXPECT_FALSE(tiles_.filmstrip_cached(7, 6 * kSpan));
    EXPECT_FALSE(tiles_.filmstrip_cached(7, 262 * kSpan));
    EXPECT_TRUE(tiles_.filmstrip_cached(7, 263 * kSpan));
    EXPECT_TRUE(tiles_.filmstrip_cached(7, 1024 * kSpan));
}

// ---------------------------------------------------------------- wave tiles

// Whether (column, row) of a 256 x 112 tile is painted, and then with the bar
// colour exactly.
bool painted(const std::vector<std::uint8_t>& pixels, std::uint32_t col, std::uint32_t row) {
    const std::size_t at = (static_cast<std::size_t>(row) * 256 + col) * 4;
    const std::uint8_t r = pixels[at], g = pixels[at + 1], b = pixels[at + 2], a = pixels[at + 3];
    if (r == 0 && g == 0 && b == 0 && a == 0) return false;
    EXPECT_TRUE(r == 255 && g == 255 && b == 255 && a == 216) << "col " << col << " row " << row;
    return true;
}

TEST(RenderWaveTile, PaintsOneBarPerFourColumnsExactly) {
    // 64 peaks per second over one second: bar i shows peak i alone.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> peaks = {0.0f, 0.5f, 1.0f, 2.0f, nan, 0.01f, -0.3f, 0.25f};
    // Half-heights: silent bars keep 1 pixel; 0.5 x 54 = 27; loud ones 54.
    const std::int32_t halves[] = {1, 27, 54, 54, 1, 1, 1, 13};
    const auto pixels = render_wave_tile(peaks, 256, 112, 64.0, 0.0, 1.0);
    ASSERT_EQ(pixels.size(), 256u * 112 * 4);
    for (std::uint32_t col = 0; col < 256; ++col) {
        const std::uint32_t bar = col / 4;
        for (std::uint32_t row = 0; row < 112; ++row) {
            bool expected = false;
            if (bar < peaks.size() && col % 4 != 3) {
                const std::int32_t half = halves[bar];
                expected = static_cast<std::int32_t>(row) >= 56 - half && static_cast<std::int32_t>(row) < 56 + half;
            }
            ASSERT_EQ(painted(pixels, col, row), expected) << "col " << col << " row " << row;
        }
    }
}

TEST(RenderWaveTile, ABarShowsTheLoudestPeakUnderIt) {
    // 256 peaks per second over one second: four peaks per bar.
    std::vector<float> peaks(256, 0.0f);
    peaks[6] = 1.0f;  // under bar 1
    const auto pixels = render_wave_tile(peaks, 256, 112, 256.0, 0.0, 1.0);
    EXPECT_TRUE(painted(pixels, 4, 2));
    EXPECT_FALSE(painted(pixels, 0, 54));
    EXPECT_TRUE(painted(pixels, 0, 55));
    EXPECT_FALSE(painted(pixels, 8, 54));
}

TEST(RenderWaveTile, NothingToShowIsTransparent) {
    const std::vector<float> peaks(100, 1.0f);
    const std::vector<std::uint8_t> clear(256u * 112 * 4, 0);
    EXPECT_EQ(render_wave_tile({}, 256, 112, 100.0, 0.0, 1.0), clear);
    EXPECT_EQ(render_wave_tile(peaks, 256, 112, 0.0, 0.0, 1.0), clear);
    EXPECT_EQ(render_wave_tile(peaks, 256, 112, 100.0, 0.0, 0.0), clear);
    EXPECT_EQ(render_wave_tile(peaks, 256, 112, 100.0, 1.0, 1.0), clear);  // starts at the end
    // Half of the tile lies past the last peak.
    const auto half = render_wave_tile(peaks, 256, 112, 100.0, 0.5, 1.0);
    EXPECT_TRUE(painted(half, 124, 56));
    EXPECT_FALSE(painted(half, 128, 56));
}

}  // namespace
}  // namespace morvane::tiles
