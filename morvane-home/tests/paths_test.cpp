/*
 * Checks the path helpers against literal inputs: user directories from a faked environment, the
 * application root, path comparison, file stems and export names. fake_env stands in for the
 * process environment, so the directory tests don't depend on who runs them. Only the export-name
 * test writes to disk: it rebuilds one scratch folder for each case and removes it after the last.
 * Where no answer exists, the tests expect an empty optional rather than an empty path.
 */
#include "morvane/home/paths.hpp"

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace morvane::home::paths {
namespace {

// The returned lookup owns the map through its capture, so it stays usable after this call ends. A
// variable set to "" comes back as an empty string and a missing one as nullopt, which lets the
// tests cover both.
EnvLookup fake_env(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
        auto it = vars.find(std::string(name));
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

TEST(UserDirs, FollowXdgRules) {
    const auto plain = user_dirs_from(fake_env({{"HOME", "/home/ana"}}), std::nullopt);
    EXPECT_EQ(plain.home, "/home/ana");
    EXPECT_EQ(plain.config, "/home/ana/.config");
    EXPECT_EQ(plain.data, "/home/ana/.local/share");
    EXPECT_EQ(plain.cache, "/home/ana/.cache");

    // One environment covers three outcomes: an absolute value is taken as it is, while a relative
    // and an empty one both fall back to the default under HOME.
    const auto xdg = user_dirs_from(fake_env({{"HOME", "/home/ana"},
                                              {"XDG_CONFIG_HOME", "/cfg"},
                                              {"XDG_DATA_HOME", "relative/data"},  // invalid: ignored
                                              {"XDG_CACHE_HOME", ""}}),
                                    std::nullopt);
    EXPECT_EQ(xdg.config, "/cfg");
    EXPECT_EQ(xdg.data, "/home/ana/.local/share");
    EXPECT_EQ(xdg.cache, "/home/ana/.cache");

    // An empty HOME counts as unset, so the second argument supplies the home and the defaults are
    // built below it.
    const auto account = user_dirs_from(fake_env({{"HOME", ""}}), std::filesystem::path("/var/lib/ana"));
    EXPECT_EQ(account.home, "/var/lib/ana");
    EXPECT_EQ(account.data, "/var/lib/ana/.local/share");

    // With no home there is nothing to put a default under, so the fields stay empty. An absolute
    // XDG value needs no home, which is why data is set below while config is not.
    const auto nothing = user_dirs_from(fake_env({}), std::nullopt);
    EXPECT_FALSE(nothing.home);
    EXPECT_FALSE(nothing.config);
    const auto only_xdg = user_dirs_from(fake_env({{"XDG_DATA_HOME", "/data"}}), std::nullopt);
    EXPECT_EQ(only_xdg.data, "/data");
    EXPECT_FALSE(only_xdg.config);
}

TEST(AppRoot, FallsBackToHomeThenTemporaryDirectory) {
    UserDirs dirs;
    dirs.home = "/home/ana";
    // The explicit root wins even though a home is present; "Morvane" is appended to whichever
    // base is chosen.
    EXPECT_EQ(app_root(std::filesystem::path("/cfg"), dirs), "/cfg/Morvane");
    EXPECT_EQ(app_root(std::nullopt, dirs), "/home/ana/Morvane");
    EXPECT_EQ(app_root(std::nullopt, UserDirs{}), std::filesystem::temp_directory_path() / "Morvane");
}

TEST(SameComponents, IgnoresSeparatorsAndDotsButNotCase) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // Doubled slashes, a trailing slash and "." add no component, but the root is one:
    // "/p/a.morvane" and "p/a.morvane" differ by it alone.
    const Case cases[] = {
        {"/p/a.morvane", "/p//a.morvane/", true},
        {"/p/a.morvane", "/p/./a.morvane", true},
        {"/p/a.morvane", "/P/a.morvane", false},
        {"/p/a.morvane", "p/a.morvane", false},
        {"/p/a.morvane", "/p/b/../a.morvane", false},  // ".." is not resolved: it may cross a link
        {"/", "//", true},
    };
    for (const auto& c : cases) EXPECT_EQ(same_components(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

TEST(FileStemText, DropsOnlyTheLastExtension) {
    // The cut is at the last dot, so "my.take.morvane" keeps "my.take", but a leading dot starts a
    // name and not an extension. Paths without a usable file name give nullopt, and a byte that is
    // not UTF-8 becomes U+FFFD.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/p/my.take.morvane", "my.take"},
        {"/p/a.morvane/", "a"},
        {"/p/.hidden", ".hidden"},
        {"/p/noext", "noext"},
        {"/p/a.", "a"},
        {"/", std::nullopt},
        {"", std::nullopt},
        {"/p/..", std::nullopt},
        {"/p/bad\xFF.morvane", "bad\uFFFD"},
    };
    for (const auto& [path, stem] : cases) EXPECT_EQ(file_stem_text(path), stem) << path;
}

// The export names beside what a folder holds: any entry under a name takes
// it, a dangling link included, as a move to it would replace it. The first
// free name is the dialog's proposal; the first free one after a taken name
// is where a finished export goes instead of it.
TEST(ExportNames, TheFirstFreeNameAndTheFreeNameAfterATakenOne) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("morvane_free_export_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // after_untitled_2 is the result when "untitled 2.mp4" is the taken name, whether or not the
    // folder holds it. That search only goes upward: with 2 and 3 present, the first free name is
    // "untitled.mp4", yet the one after 2 is "untitled 4.mp4". The "Untitled.mp4" entry needs a
    // file system that tells case apart.
    const struct {
        const char* name;
        std::vector<std::string> files;
        std::vector<std::string> folders;
        std::vector<std::string> dangling_links;
        std::string first_free;
        std::string after_untitled_2;
    } cases[] = {
        {"empty folder", {}, {}, {}, "untitled.mp4", "untitled 3.mp4"},
        {"an earlier export", {"untitled.mp4"}, {}, {}, "untitled 2.mp4", "untitled 3.mp4"},
        {"two earlier exports", {"untitled.mp4", "untitled 2.mp4"}, {}, {}, "untitled 3.mp4", "untitled 3.mp4"},
        {"the first name freed again", {"untitled 2.mp4", "untitled 3.mp4"}, {}, {}, "untitled.mp4", "untitled 4.mp4"},
        {"other names only",
         {"untitled.mov", "Untitled.mp4", "untitled 1.mp4", "untitled 03.mp4"},
         {},
         {},
         "untitled.mp4",
         "untitled 3.mp4"},
        {"a folder of that name", {}, {"untitled.mp4", "untitled 3.mp4"}, {}, "untitled 2.mp4", "untitled 4.mp4"},
        {"a dangling link", {}, {}, {"untitled.mp4", "untitled 3.mp4"}, "untitled 2.mp4", "untitled 4.mp4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing first keeps entries of the previous case, or of an interrupted run, from taking
        // names in this one.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        for (const std::string& file : c.files) std::ofstream(dir / file) << "x";
        for (const std::string& folder : c.folders) std::filesystem::create_directory(dir / folder);
        // "gone.mp4" is never created, so a check that follows the link would find nothing there;
        // the link's own name must still count as taken.
        for (const std::string& link : c.dangling_links) std::filesystem::create_symlink(dir / "gone.mp4", dir / link);
        EXPECT_EQ(free_export_path(dir), dir / c.first_free);
        EXPECT_EQ(next_free_export_path(dir / "untitled 2.mp4"), dir / c.after_untitled_2);
    }
    std::filesystem::remove_all(dir);

    // Only the proposed names have a next one.
    const std::pair<const char*, std::optional<std::filesystem::path>> names[] = {
        {"/v/untitled.mp4", "/v/untitled 2.mp4"},
        {"/v/untitled 9.mp4", "/v/untitled 10.mp4"},
        {"/v/untitled 18446744073709551615.mp4", std::nullopt},
        {"/v/untitled 1.mp4", std::nullopt},
        {"/v/untitled 02.mp4", std::nullopt},
        {"/v/untitled  2.mp4", std::nullopt},
        {"/v/untitled 2x.mp4", std::nullopt},
        {"/v/untitled.mov", std::nullopt},
        {"/v/final cut.mp4", std::nullopt},
        {"/v/", std::nullopt},
    };
    // 18446744073709551615 is 2^64 - 1, which has no successor in 64 bits, so the answer is none.
    // Numbering starts at 2 without padding, which rules out "1" and "02".
    for (const auto& [taken, next] : names) EXPECT_EQ(next_free_export_path(taken), next) << taken;
}

}  // namespace
}  // namespace morvane::home::paths
