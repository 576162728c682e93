#pragma once
// The application's per-user directories, and paths compared and named the
// way the user sees them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace morvane::home::paths {

// The platform's per-user directories; each is absent when the platform
// gives none. On Linux these follow the XDG base directory rules.
struct UserDirs {
    std::optional<std::filesystem::path> home;
    std::optional<std::filesystem::path> config;
    std::optional<std::filesystem::path> data;
    std::optional<std::filesystem::path> cache;
};

// Looks up an environment variable; absent when unset.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// $XDG_CONFIG_HOME, $XDG_DATA_HOME and $XDG_CACHE_HOME when they hold an
// absolute path, else .config, .local/share and .cache in the home
// directory. The home directory is $HOME, else `account_home` (the user's
// entry in the password database).
UserDirs user_dirs_from(const EnvLookup& env, const std::optional<std::filesystem::path>& account_home);

// The directories of the running process's user.
UserDirs current_user_dirs();

// "Morvane" inside `base`, else inside the home directory, else inside the
// system's temporary directory.
std::filesystem::path app_root(const std::optional<std::filesystem::path>& base, const UserDirs& dirs);

// Whether two paths name the same entry when compared component by
// component: a trailing or doubled separator or a "." component makes no
// difference; letter case does.
bool same_components(const std::filesystem::path& a, const std::filesystem::path& b);

// The last component without its last extension ("my.take" for
// /p/my.take.morvane), as UTF-8 text with ill-formed bytes replaced; absent
// when the path has no file name (the root, "..", empty).
std::optional<std::string> file_stem_text(const std::filesystem::path& path);

// The names the program proposes for an export in a folder: untitled.mp4,
// untitled 2.mp4, untitled 3.mp4 ... The first of them in `folder` that names
// nothing yet. Anything under a name takes it, a dangling link included (a
// move to that name would replace it); a name that cannot be looked at (a
// folder without search permission) counts as free, so the export reports
// that folder's error.
std::filesystem::path free_export_path(const std::filesystem::path& folder);

// The first of those names after `taken` in its folder that names nothing
// yet: untitled 4.mp4 for a taken untitled 3.mp4 when that one is free.
// Absent when `taken` is not one of those names.
std::optional<std::filesystem::path> next_free_export_path(const std::filesystem::path& taken);

}  // namespace morvane::home::paths
