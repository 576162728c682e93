/*
 * Finds the user's home, config, data and cache directories and picks names for exported videos,
 * working on path text except where a free export name is probed on disk. The directory lookups
 * take the environment as a function, so one set of rules serves both the real process environment
 * and supplied values. Home is settled first because the other three fall back to folders below
 * it. Comparing paths and taking a display stem both go through one lexical split, which never
 * resolves links or "..".
 */
#include "morvane/home/paths.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <vector>

#include "morvane/support/home.hpp"
#include "morvane/support/utf8.hpp"

namespace morvane::home::paths {
namespace {

struct Components {
    bool absolute = false;
    std::vector<std::string_view> parts;
    bool operator==(const Components&) const = default;
};

// Splits on '/' and drops empty and "." parts, so "/p//./a/" gives absolute with parts p and a,
// while ".." is kept as a part. The parts are views into the path's own text, so the path must
// outlive the result.
Components components(const std::filesystem::path& path) {
    const std::string_view text = path.native();
    Components out;
    out.absolute = !text.empty() && text.front() == '/';
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t slash = std::min(text.find('/', pos), text.size());
        const std::string_view part = text.substr(pos, slash - pos);
        if (!part.empty() && part != ".") out.parts.push_back(part);
        // After the last part slash equals text.size(), so this moves pos past the end and stops
        // the loop.
        pos = slash + 1;
    }
    return out;
}

std::optional<std::filesystem::path> xdg_dir(const EnvLookup& env, std::string_view variable,
                                             const std::optional<std::filesystem::path>& home,
                                             std::string_view fallback) {
    // Relative values are invalid by the XDG rules and ignored.
    if (auto value = env(variable); value && !value->empty() && value->front() == '/') {
        return std::filesystem::path(*value);
    }
    if (home) return *home / fallback;
    return std::nullopt;
}

}  // namespace

UserDirs user_dirs_from(const EnvLookup& env, const std::optional<std::filesystem::path>& account_home) {
    UserDirs dirs;
    // An empty HOME counts as unset and gives way to the account's home, which may itself be
    // absent.
    if (auto home = env("HOME"); home && !home->empty()) {
        dirs.home = std::filesystem::path(*home);
    } else {
        dirs.home = account_home;
    }
    dirs.config = xdg_dir(env, "XDG_CONFIG_HOME", dirs.home, ".config");
    dirs.data = xdg_dir(env, "XDG_DATA_HOME", dirs.home, ".local/share");
    dirs.cache = xdg_dir(env, "XDG_CACHE_HOME", dirs.home, ".cache");
    return dirs;
}

UserDirs current_user_dirs() {
    const auto env = [](std::string_view name) -> std::optional<std::string> {
        // A string_view need not end in a null byte, which getenv requires, hence the temporary
        // string.
        const char* value = std::getenv(std::string(name).c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    };
    return user_dirs_from(env, support::account_home_directory());
}

// With no base the folder sits directly in home, and with no home either it goes under the
// system's temporary directory.
std::filesystem::path app_root(const std::optional<std::filesystem::path>& base, const UserDirs& dirs) {
    if (base) return *base / "Morvane";
    if (dirs.home) return *dirs.home / "Morvane";
    return std::filesystem::temp_directory_path() / "Morvane";
}

bool same_components(const std::filesystem::path& a, const std::filesystem::path& b) {
    return components(a) == components(b);
}

namespace {

constexpr std::string_view kExportStem = "untitled";
constexpr std::string_view kExportExtension = ".mp4";

std::filesystem::path numbered_export_path(const std::filesystem::path& folder, std::uint64_t number) {
    return folder / (number == 1 ? fmt::format("{}{}", kExportStem, kExportExtension)
                                 : fmt::format("{} {}{}", kExportStem, number, kExportExtension));
}

// The number of one of the proposed names: 1 for untitled.mp4, N for
// "untitled N.mp4" with N from 2 written without leading zeros.
std::optional<std::uint64_t> export_number(std::string_view name) {
    if (!name.starts_with(kExportStem) || !name.ends_with(kExportExtension)) return std::nullopt;
    std::string_view middle =
        name.substr(kExportStem.size(), name.size() - kExportStem.size() - kExportExtension.size());
    // The stem and extension cannot overlap, so the subtraction above cannot wrap. "untitled.mp4"
    // leaves nothing between them and is number 1; "untitled 7.mp4" leaves " 7".
    if (middle.empty()) return 1;
    if (!middle.starts_with(' ')) return std::nullopt;
    middle.remove_prefix(1);
    if (middle.empty() || middle.front() == '0' || middle.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(middle.data(), middle.data() + middle.size(), number);
    // A number too large for 64 bits is reported as an error here. "untitled 1.mp4" is refused
    // because number 1 is written without a digit.
    if (error != std::errc{} || end != middle.data() + middle.size() || number < 2) return std::nullopt;
    return number;
}

std::filesystem::path free_export_path_from(const std::filesystem::path& folder, std::uint64_t number) {
    for (;; ++number) {
        const std::filesystem::path candidate = numbered_export_path(folder, number);
        std::error_code error;
        // The link itself is examined, so a dangling symlink still counts as a taken name.
        const std::filesystem::file_type type = std::filesystem::symlink_status(candidate, error).type();
        // A status that cannot be read (none) ends the search too; otherwise a folder where every
        // lookup fails would keep the loop running.
        if (type == std::filesystem::file_type::not_found || type == std::filesystem::file_type::none) {
            return candidate;
        }
    }
}

}  // namespace

std::filesystem::path free_export_path(const std::filesystem::path& folder) { return free_export_path_from(folder, 1); }

std::optional<std::filesystem::path> next_free_export_path(const std::filesystem::path& taken) {
    const std::optional<std::uint64_t> number = export_number(taken.filename().native());
    // Adding one to the largest value would wrap to 0, so that name has no successor.
    if (!number || *number == std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
    return free_export_path_from(taken.parent_path(), *number + 1);
}

// "/p/My Film.morvane" gives "My Film" and "a.tar.gz" gives "a.tar". A path with no last name,
// such as "/" or one ending in "..", gives nothing.
std::optional<std::string> file_stem_text(const std::filesystem::path& path) {
    const Components c = components(path);
    if (c.parts.empty() || c.parts.back() == "..") return std::nullopt;
    const std::string_view name = c.parts.back();
    const std::size_t dot = name.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    const std::string_view stem = dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
    return support::utf8_lossy(stem);
}

}  // namespace morvane::home::paths
