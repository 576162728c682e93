#include "morvane/home/paths.hpp"

#include <map>

#include <gtest/gtest.h>

namespace morvane::home::paths {
namespace {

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

    const auto xdg = user_dirs_from(fake_env({{"HOME", "/home/ana"},
                                              {"XDG_CONFIG_HOME", "/cfg"},
                                              {"XDG_DATA_HOME", "relative/data"},  // invalid: ignored
                                              {"XDG_CACHE_HOME", ""}}),
                                    std::nullopt);
    EXPECT_EQ(xdg.config, "/cfg");
    EXPECT_EQ(xdg.data, "/home/ana/.local/share");
    EXPECT_EQ(xdg.cache, "/home/ana/.cache");

    const auto account = user_dirs_from(fake_env({{"HOME", ""}}), std::filesystem::path("/var/lib/ana"));
    EXPECT_EQ(account.home, "/var/lib/ana");
    EXPECT_EQ(account.data, "/var/lib/ana/.local/share");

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

}  // namespace
}  // namespace morvane::home::paths
