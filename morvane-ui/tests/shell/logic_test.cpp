// The shell's numbers: the playback clock, the dialogs' clamps, the cache
// size text, the save-as name rule and where the file panels start.

#include <gtest/gtest.h>

#include "morvane/playback/playback.hpp"
#include "morvane/ui/shell/logic.hpp"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace morvane::ui::shell {
namespace {

// Pins the shell's small calculations to exact values, mainly through tables whose rows are run
// through one function and streamed into the failure message. The playback clock is driven by
// hand: a PlaybackShared is filled with a start tick, an epoch and a clock reading, and the times
// are passed in as plain numbers, so no device or real time is involved. The wall clock and audio
// clock conversions behind it are then checked on their own, at the edges of the 32-bit tick
// range. Tests about folders build a scratch tree under the system's temporary directory, clearing
// what an earlier run left before they count or look up anything.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(PlaybackTickTest, AudioClockAtNormalSpeed) {
    constexpr std::int64_t kSecond = 1'000'000'000;
    playback::PlaybackShared shared;
    // The tick the playback starts from: frames heard are converted to ticks and added to it, and
    // it is also the answer while this epoch has no clock reading.
    shared.start_tick = 100;
    shared.epoch = 3;
    shared.playing = true;
    // The playback's sound is not on the device yet: its start is heard.
    EXPECT_EQ(playback_tick(&shared, 48000, 5 * kSecond, 0, 0, 0, 24, 1, 1, 1), 100);
    // At 4 s the device had played frame 0 of epoch 3 and had taken 96000 frames. Later positions
    // are extrapolated from that anchor at 48000 frames a second, so 5 s means 48000 frames, or 24
    // ticks after tick 100.
    shared.clock.publish({.epoch = 3,
                          .anchor_ns = 4 * kSecond,
                          .anchor_frames = 0.0,
                          .frames_per_second = 48000.0,
                          .taken_frames = 96000});
    // The last row extrapolates to 240000 frames, which is cut to the 96000 taken: 2 seconds, or
    // 48 ticks.
    const struct {
        std::int64_t at_ns;
        std::int32_t tick;
    } rows[] = {
        {4 * kSecond, 100},
        {5 * kSecond - kSecond / 1000, 123},  // 47952 frames: 23.976 ticks
        {5 * kSecond, 124},                   // 48000 frames at 48 kHz on a 24/1 timeline
        {9 * kSecond, 148},                   // never past the 96000 frames the device took
    };
    for (const auto& row : rows) {
        // The three wall clock arguments are zero, which would give tick 0, so the expected values
        // can come from the device's clock alone.
        EXPECT_EQ(playback_tick(&shared, 48000, row.at_ns, 0, 0, 0, 24, 1, 1, 1), row.tick) << row.at_ns;
    }
    // The clock of an earlier playback is not this one's.
    shared.epoch = 4;
    // The reading still carries epoch 3, so the result falls back to the start tick instead of the
    // 124 that the same instant gave above.
    EXPECT_EQ(playback_tick(&shared, 48000, 5 * kSecond, 0, 0, 0, 24, 1, 1, 1), 100);
    // Another shuttle speed leaves the device's clock for the wall clock.
    EXPECT_EQ(playback_tick(&shared, 48000, 5 * kSecond, 0, 0, 1500, 24, 1, 2, 1), 72);
    // No device: the wall clock.
    EXPECT_EQ(playback_tick(nullptr, 0, 5 * kSecond, 0, 0, 1500, 24, 1, 1, 1), 36);
}

// The rule is start + frames * num / (sample_rate * den), cut to a whole tick and clamped to 32
// bits. For 47999 frames that is 47999 * 24 / 48000 = 23.9995, so tick 23. A zero rate, numerator
// or denominator returns the start unchanged.
TEST(PlaybackTickTest, AudioClockTable) {
    struct Row {
        // Wider than the 32-bit result, so that rows can start outside the range and must be
        // clamped even when few or no frames are added.
        std::int64_t start;
        std::uint64_t frames;
        std::uint32_t sample_rate;
        std::int32_t num, den;
        std::int32_t expected;
    };
    const Row rows[] = {
        {100, 48000, 48000, 24, 1, 124},
        {0, 47999, 48000, 24, 1, 23},                                      // truncated
        {0, 1001, 48000, 30000, 1001, 0},                                  // below one tick
        {0, std::numeric_limits<std::uint64_t>::max(), 1, kMax, 1, kMax},  // needs 128 bits, then clamps
        {std::numeric_limits<std::int64_t>::max(), 1'000'000, 1, 24, 1, kMax},
        {-5'000'000'000, 0, 48000, 24, 1, kMin},
        {100, 48000, 0, 24, 1, 100},  // no sample rate
        {100, 48000, 48000, 0, 1, 100},
        {100, 48000, 48000, 24, 0, 100},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(audio_clock_tick(row.start, row.frames, row.sample_rate, row.num, row.den), row.expected)
            << row.start << " " << row.frames << " " << row.sample_rate << " " << row.num << "/" << row.den;
    }
}

// The rule is t0 + (now - start) * num * speed_num / (1000 * den * speed_den), with the times in
// milliseconds: 1500 * 24 / 1000 = 36.
TEST(PlaybackTickTest, WallClockTable) {
    struct Row {
        std::int32_t t0, start, now, num, den, speed_num, speed_den;
        std::int32_t expected;
    };
    // Where now lies before start, the elapsed time counts as zero, so 50 stays 50 rather than
    // becoming 26. With start at kMin and now at kMax the difference alone no longer fits 32 bits,
    // and the product of the factors comes to about 2^94, so 64 bits are too few before the clamp.
    const Row rows[] = {
        {0, 0, 1500, 24, 1, 1, 1, 36},
        {0, 0, 1500, 24, 1, -1, 1, -36},
        {50, 2000, 1000, 24, 1, 1, 1, 50},             // time running backwards
        {0, 0, 1000, 30000, 1001, 1, 1, 29},           // 29.97, truncated
        {0, 0, 1000, 24, 1, 1, 2, 12},                 // half speed
        {0, 0, 1000, 24, 1, -1, 3, -8},                // toward zero
        {kMax - 10, 0, kMax, 1000, 1, 1000, 1, kMax},  // beyond the range
        {kMin + 10, 0, kMax, 1000, 1, -1000, 1, kMin},
        {0, kMin, kMax, kMax, 1, kMax, 1, kMax},  // every factor at its largest
        {7, 0, 1000, 24, 1, 0, 1, 7},             // a stopped shuttle
        {7, 0, 1000, 24, 0, 1, 1, 7},
        {7, 0, 1000, 0, 1, 1, 1, 7},
        {7, 0, 1000, 24, 1, 1, 0, 7},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(wall_clock_tick(row.t0, row.start, row.now, row.num, row.den, row.speed_num, row.speed_den),
                  row.expected)
            << row.t0 << " " << row.start << " " << row.now << " " << row.num << "/" << row.den << " x" << row.speed_num
            << "/" << row.speed_den;
    }
}

TEST(ConversionTest, OpacityToAlpha) {
    // Opacity is limited to 0 to 1 and then rounded to the nearest step: 0.5 * 255 = 127.5 gives
    // 128, and 0.998 * 255 = 254.49 gives 254. Not-a-number needs its own answer, 0, since
    // converting it to an integer is undefined.
    const std::pair<float, int> rows[] = {{0.5f, 128},
                                          {1.5f, 255},
                                          {-1.0f, 0},
                                          {0.0f, 0},
                                          {1.0f, 255},
                                          {std::numeric_limits<float>::quiet_NaN(), 0},
                                          {std::numeric_limits<float>::infinity(), 255},
                                          {0.998f, 254}};
    for (const auto& [opacity, alpha] : rows) EXPECT_EQ(opacity_to_alpha(opacity), alpha) << opacity;
}

TEST(ConversionTest, SettingsNumbers) {
    // Five is the lower bound: zero and negative intervals are raised to it, while 6 passes
    // unchanged.
    EXPECT_EQ(saved_autosave_interval(0), 5u);
    EXPECT_EQ(saved_autosave_interval(-40), 5u);
    EXPECT_EQ(saved_autosave_interval(6), 6u);
    // A gigabyte is 1024 megabytes here, so 1.5 gives 1536. Negative and not-a-number inputs both
    // become 0 before the unsigned conversion.
    EXPECT_EQ(budget_mb_from_gb(1.5f), 1536u);
    EXPECT_EQ(budget_mb_from_gb(-2.0f), 0u);
    EXPECT_EQ(budget_mb_from_gb(std::nanf("")), 0u);
    EXPECT_EQ(budget_mb_from_gb(50.0f), 51200u);
    // A budget of zero still yields one mebibyte, so the engine is not handed a size of 0 bytes.
    EXPECT_EQ(engine_budget_bytes(0), 1'048'576u);
    // The product, 53687091200, does not fit 32 bits; the ull suffix keeps the expected value from
    // wrapping.
    EXPECT_EQ(engine_budget_bytes(51200), 51200ull * 1'048'576u);
}

TEST(ConversionTest, KeyTables) {
    EXPECT_EQ(track_flag_code("enabled"), 0);
    EXPECT_EQ(track_flag_code("duck-source"), 3);
    // An unknown key gives an empty optional rather than a default code, so callers have to check
    // before using the result.
    EXPECT_FALSE(track_flag_code("Muted").has_value());
    const auto solid = generator_from_key("solid");
    // A fatal assertion, because the next line dereferences the optional.
    ASSERT_TRUE(solid.has_value());
    EXPECT_EQ(solid->get_if<models::Generator::SolidColor>()->rgba, (models::Rgba{30, 30, 30, 255}));
    const auto ellipse = generator_from_key("ellipse");
    ASSERT_TRUE(ellipse.has_value());
    EXPECT_EQ(ellipse->get_if<models::Generator::Shape>()->shape, models::Shape::Ellipse);
    EXPECT_EQ(ellipse->get_if<models::Generator::Shape>()->width, 200.0f);
    EXPECT_FALSE(generator_from_key("sticker").has_value());
    EXPECT_FALSE(clip_param_value("speed", 1, 1).has_value());
    // The value is the second half of the returned pair; for an anchor both numbers go into it, in
    // the order given.
    EXPECT_EQ(clip_param_value("anchor", 1, 2)->second, models::ParamValue::vec2(1, 2));
}

TEST(SaveAsTest, ProjectExtensionRule) {
    // The extension is added, not substituted, so a.txt keeps its own ending. The comparison
    // respects case, which is why clip.MORVANE gains a second ending, and a path without a file
    // name receives Untitled.
    const std::pair<const char*, const char*> rows[] = {
        {"/p/a.morvane", "/p/a.morvane"},
        {"/p/a.txt", "/p/a.txt.morvane"},
        {"/p/clip.MORVANE", "/p/clip.MORVANE.morvane"},
        {"/p/a", "/p/a.morvane"},
        {"/p/", "/p/Untitled.morvane"},
    };
    for (const auto& [chosen, saved] : rows)
        EXPECT_EQ(with_project_extension(chosen), std::filesystem::path(saved)) << chosen;
    EXPECT_EQ(proposed_project_file_name(""), "Untitled.morvane");
    EXPECT_EQ(proposed_project_file_name("Holiday"), "Holiday.morvane");
}

TEST(CacheSizeTest, Texts) {
    // Units step by 1024. Megabytes are shown whole, so 1572864 bytes, exactly 1.5 MB, rounds up
    // to 2 MB, while gigabytes keep one decimal.
    const std::pair<std::uint64_t, const char*> rows[] = {
        {0, "0 B"}, {1023, "1023 B"}, {1024, "1 KB"}, {1'572'864, "2 MB"}, {1'610'612'736, "1.5 GB"},
    };
    for (const auto& [bytes, text] : rows) EXPECT_EQ(cache_size_text(bytes), text) << bytes;
}

TEST(CacheSizeTest, DirectorySizeCountsFilesBelowAndLinksByThemselves) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("morvane_dir_size_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // Leftovers of an interrupted run would add to the size counted below; a directory that does
    // not exist is no error here.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "sub");
    // The temporary stream closes at the end of the statement, so the 1000 bytes are on disk
    // before the size is read.
    std::ofstream(dir / "a.bin") << std::string(1000, 'x');
    std::ofstream(dir / "sub" / "b.bin") << std::string(24, 'y');
    std::filesystem::create_symlink(dir / "a.bin", dir / "link");
    // A symbolic link's own size is the length of the target path it stores. Following the link
    // instead would count the 1000 bytes of a.bin twice.
    const std::uint64_t link_size = (dir / "a.bin").native().size();
    EXPECT_EQ(dir_size_bytes(dir), 1024 + link_size);
    // A missing directory counts as empty instead of raising an error.
    EXPECT_EQ(dir_size_bytes(dir / "missing"), 0u);
    std::filesystem::remove_all(dir);
}

TEST(DefaultPathsTest, ExportAndCache) {
    // Filled by hand, so the expected paths do not depend on the user's real folders.
    home::paths::UserDirs dirs;
    dirs.home = "/home/u";
    dirs.cache = "/home/u/.cache";
    EXPECT_EQ(default_export_path(std::filesystem::path("/home/u/Videos"), dirs), "/home/u/Videos/untitled.mp4");
    // Without an export folder the proposal moves to the home folder.
    EXPECT_EQ(default_export_path(std::nullopt, dirs), "/home/u/untitled.mp4");
    EXPECT_EQ(default_cache_dir(dirs), std::filesystem::path("/home/u/.cache/Morvane/cache"));
}

// The proposal comes from the folder's free names (home::paths).
TEST(DefaultPathsTest, TheProposalIsTheExportFoldersFirstFreeName) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("morvane_free_export_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Occupies the first proposal, so the search has to move on; numbering continues with 2, after
    // a space.
    std::ofstream(dir / "untitled.mp4") << "x";
    home::paths::UserDirs dirs;
    dirs.home = dir;
    EXPECT_EQ(default_export_path(std::nullopt, dirs), (dir / "untitled 2.mp4").string());
    std::filesystem::remove_all(dir);
}

// Real folders in a temporary directory: a folder that has gone is passed
// over, as a panel cannot start in it.
class PanelFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("morvane_panel_folders_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        std::filesystem::remove_all(root_);
        // The name "missing" is left out on purpose: the tests use it as a folder that does not
        // exist.
        for (const char* name : {"home", "media", "media/day 2", "projects", "out"})
            std::filesystem::create_directories(root_ / name);
    }
    // Runs after a failed assertion too, so the tree does not outlive its test.
    void TearDown() override { std::filesystem::remove_all(root_); }

    // Joins the name to the root without touching the disk, so it serves for absent folders as
    // well.
    std::filesystem::path at(const char* name) const { return root_ / name; }

    std::filesystem::path root_;
};

TEST_F(PanelFoldersTest, StartsInHomeThenWherePickedPerKind) {
    PanelFolders folders(at("home"));
    // Before any pick, each kind starts in the home folder.
    for (const char* kind : {"media", "projects", "folder"}) EXPECT_EQ(folders.start(kind, std::nullopt), at("home"));

    // What is remembered is the folder holding the picked file, kept separately for each kind.
    folders.picked("media", at("media") / "clip.mp4");
    folders.picked("projects", at("projects") / "trip.morvane");
    folders.picked("folder", at("media") / "day 2");
    EXPECT_EQ(folders.start("media", std::nullopt), at("media"));
    EXPECT_EQ(folders.start("projects", std::nullopt), at("projects"));
    // A folder is picked from the one it lies in.
    EXPECT_EQ(folders.start("folder", std::nullopt), at("media"));
    // Nothing was picked for this kind, and the picks of the other kinds do not carry over to it.
    EXPECT_EQ(folders.start("export", std::nullopt), at("home"));

    // The latest pick counts; a folder named with a trailing separator is
    // still that folder.
    folders.picked("media", at("media") / "day 2" / "b.wav");
    EXPECT_EQ(folders.start("media", std::nullopt), at("media") / "day 2");
    // The file name part of a path ending in a separator is empty, so its plain parent would be
    // "day 2" itself; the separator has to be dropped before the parent is taken.
    folders.picked("folder", std::filesystem::path((at("media") / "day 2").string() + "/"));
    EXPECT_EQ(folders.start("folder", std::nullopt), at("media"));
}

TEST_F(PanelFoldersTest, AskedFolderFirstAndGoneFoldersPassedOver) {
    PanelFolders folders(at("home"));
    // The file a.mp4 is not created: a pick needs just its folder to exist, as with an export not
    // yet written.
    folders.picked("export", at("projects") / "a.mp4");
    // The caller's folder wins while it exists.
    EXPECT_EQ(folders.start("export", at("out")), at("out"));
    // The order of preference is the asked folder, the last pick of that kind, then home; the
    // first that exists wins.
    EXPECT_EQ(folders.start("export", at("missing")), at("projects"));
    // An empty path counts as no request.
    EXPECT_EQ(folders.start("export", std::filesystem::path()), at("projects"));

    // The folder disappears after it was picked, which shows that existence is tested at start and
    // not just when the pick is recorded.
    std::filesystem::remove_all(at("projects"));
    EXPECT_EQ(folders.start("export", at("missing")), at("home"));

    // No home folder either: the panel keeps its own choice.
    EXPECT_EQ(PanelFolders(at("missing")).start("media", std::nullopt), std::nullopt);
    EXPECT_EQ(PanelFolders(std::nullopt).start("media", std::nullopt), std::nullopt);
    // An asked folder that exists is enough, even with no home known.
    EXPECT_EQ(PanelFolders(std::nullopt).start("media", at("out")), at("out"));
    // A file is no folder to start in.
    std::ofstream(at("home") / "note.txt") << "x";
    EXPECT_EQ(PanelFolders(at("home") / "note.txt").start("media", std::nullopt), std::nullopt);
}

TEST(WindowSizeTest, OpensWithinTheScreensAvailableArea) {
    const struct {
        const char* name;
        WindowSize wanted;
        WindowSize available;
        WindowSize opened;
    } cases[] = {
        {"1366 x 768 under a 30 pixel panel", {1280, 800}, {1366, 738}, {1280, 738}},
        {"a screen larger than the default", {1280, 800}, {1920, 1050}, {1280, 800}},
        {"narrower and lower", {1280, 800}, {1024, 600}, {1024, 600}},
        {"an area not known", {1280, 800}, {0, 0}, {1280, 800}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Width and height are limited separately: in the first case 1280 fits within 1366 and
        // stays, while 800 drops to 738. An area of 0 by 0 means unknown and leaves the wanted
        // size.
        EXPECT_EQ(opening_window_size(c.wanted, c.available), c.opened);
    }
}

// Once framed, the window shrinks and moves so that its title bar and
// borders lie on the screen too (openbox: 1, 20, 1 and 5 pixels).
TEST(WindowSizeTest, FramedWindowFitsWithItsFrame) {
    const FrameMargins openbox{1, 20, 1, 5};
    const WindowRect laptop{0, 0, 1366, 768};
    // A lower bound for the client area that outranks fitting: a 500 pixel high area leaves 500 -
    // 20 - 5 = 475, yet the height stays at 556 and the bottom runs off the screen.
    const WindowSize least{776, 556};
    const struct {
        const char* name;
        WindowRect client;
        FrameMargins frame;
        WindowRect available;
        // Empty when the window can stay as it is, so the caller has nothing to move or resize.
        std::optional<WindowRect> fitted;
    } cases[] = {
        {"the opening size, placed under the title bar",
         {1, 20, 1280, 768},
         openbox,
         laptop,
         WindowRect{1, 20, 1280, 743}},
        {"already inside", {1, 20, 1280, 700}, openbox, laptop, std::nullopt},
        {"placed too low", {40, 100, 1280, 700}, openbox, laptop, WindowRect{40, 63, 1280, 700}},
        {"under a 50 pixel panel at the top",
         {1, 20, 1280, 768},
         openbox,
         {0, 50, 1366, 718},
         WindowRect{1, 70, 1280, 693}},
        {"too wide as well", {0, 0, 1400, 800}, openbox, laptop, WindowRect{1, 20, 1364, 743}},
        {"never below the least size, the title bar kept on the screen",
         {1, 20, 1280, 768},
         openbox,
         {0, 0, 1366, 500},
         WindowRect{1, 20, 1280, 556}},
        {"no frame, inside", {0, 0, 1280, 768}, {}, laptop, std::nullopt},
        {"an area not known", {1, 20, 1280, 768}, openbox, {0, 0, 0, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Size is reduced first, position then follows. On the laptop the client height may be 768
        // - 20 - 5 = 743 and the width 1366 - 1 - 1 = 1364. A window 700 high placed at 100 would
        // end at 805 with its border, so it moves up to 768 - 5 - 700 = 63 and keeps its size.
        EXPECT_EQ(framed_window_fit(c.client, c.frame, c.available, least), c.fitted);
    }
}

}  // namespace
}  // namespace morvane::ui::shell
