#include "morvane/home/paths.hpp"

#include <cstdlib>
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

Components components(const std::filesystem::path& path) {
    const std::string_view text = path.native();
    Components out;
    out.absolute = !text.empty() && text.front() == '/';
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t slash = std::min(text.find('/', pos), text.size());
        const std::string_view part = text.substr(pos, slash - pos);
        if (!part.empty() && part != ".") out.parts.push_back(part);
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
        const char* value = std::getenv(std::string(name).c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    };
    return user_dirs_from(env, support::account_home_directory());
}

std::filesystem::path app_root(const std::optional<std::filesystem::path>& base, const UserDirs& dirs) {
    if (base) return *base / "Morvane";
    if (dirs.home) return *dirs.home / "Morvane";
    return std::filesystem::temp_directory_path() / "Morvane";
}

bool same_components(const std::filesystem::path& a, const std::filesystem::path& b) {
    return components(a) == components(b);
}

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
