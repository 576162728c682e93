#pragma once
// The user's settings file: the AI provider, the theme, autosave and the frame
// cache. Reading gives a complete record with defaults for everything missing
// or mistyped; saving edits the existing file in place, so the user's
// comments, layout and keys we do not know survive and only changed values
// are rewritten.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace morvane::settings {

struct AiSettings {
    std::string base_url;
    std::string model;
    std::optional<std::string> api_key;
    // Name of an environment variable that holds the key.
    std::optional<std::string> api_key_env;

    // Both the base URL and the model are non-empty after trimming Unicode
    // white space at both ends.
    bool is_configured() const;

    bool operator==(const AiSettings&) const = default;
};

// The numeric values are the user interface's theme indexes.
enum class ThemeChoice : std::uint8_t { Default = 0, Ember = 1, DarkBlue = 2 };

struct Settings {
    AiSettings ai;
    ThemeChoice theme = ThemeChoice::DarkBlue;
    bool autosave_enabled = true;
    std::uint64_t autosave_interval_secs = 30;
    // Absent: the application's own cache directory is used.
    std::optional<std::filesystem::path> cache_dir;
    std::uint64_t cache_budget_mb = 51200;

    bool operator==(const Settings&) const = default;
};

enum class ErrorCode { ReadFailed, ParseFailed, CreateDirFailed, WriteFailed };

// Fixed text of each error kind; the full message adds the path and the cause.
std::string_view error_code_text(ErrorCode code);

struct Error {
    ErrorCode code;
    // One line: "could not read {path}: {cause}" and so on. Never contains a
    // value read from the file, so an API key cannot leak through it.
    std::string message;
};

// "~/.morvane/config.toml"; the system's temporary directory stands in for a
// missing home directory.
std::filesystem::path default_config_path();
std::filesystem::path config_path_in(const std::optional<std::filesystem::path>& home);

// A missing file reads as the defaults and is not created.
std::expected<Settings, Error> load(const std::filesystem::path& file);

// Writes atomically and leaves the file readable and writable by its owner
// alone. A file that does not parse is left untouched and reported, never
// replaced by defaults. A blank base URL or model, like an absent key, is
// removed from the file rather than written, and no [ai] table is started
// for nothing.
std::expected<void, Error> save(const std::filesystem::path& file, const Settings& settings);

// The theme's text in the file: "default", "ember" or "dark-blue".
std::string_view theme_text(ThemeChoice theme);

}  // namespace morvane::settings
