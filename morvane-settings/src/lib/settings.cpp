/*
 * Loads and saves the settings file as TOML. Loading reads the text, parses it and copies
 * recognised values over a default Settings record. Saving reads the file again, applies the
 * record to an editable document held in memory, and replaces the file only once every edit has
 * succeeded. Both paths share the same reader and report failures as an Error naming the path and
 * the cause.
 */
#include "morvane/settings/settings.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "morvane/settings/utf8.hpp"
#include "morvane/support/file_io.hpp"
#include "morvane/support/home.hpp"
#include "morvane/support/utf8.hpp"
#include "toml_document.hpp"

namespace morvane::settings {
using support::FileMode;
using support::path_text;
using support::read_whole_file;
using support::write_file_atomically;
namespace {

// The cause goes into the message verbatim, so callers must not pass text that quotes values from
// the file.
Error make_error(ErrorCode code, const std::filesystem::path& path, std::string_view cause) {
    return Error{code, fmt::format("{} {}: {}", error_code_text(code), path_text(path), cause)};
}

// The file's text; absent when there is no file.
std::expected<std::optional<std::string>, Error> read_text(const std::filesystem::path& file) {
    auto text = read_whole_file(file);
    if (!text) {
        // A missing file is not an error: reading gives the defaults, saving starts afresh.
        if (text.error() == std::errc::no_such_file_or_directory) return std::optional<std::string>{};
        return std::unexpected(make_error(ErrorCode::ReadFailed, file, text.error().message()));
    }
    return std::optional<std::string>(std::move(*text));
}

// Accepts a null table, so a lookup of a missing table can be passed straight in. A value of
// another type reads as absent, which leaves the caller's default in place.
std::optional<std::string> string_in(const toml::table* table, std::string_view key) {
    if (!table) return std::nullopt;
    if (const auto* v = table->get_as<std::string>(key)) return v->get();
    return std::nullopt;
}

// Only a TOML integer counts: 30 is read, while 30.0 or "30" is treated as absent.
std::optional<std::int64_t> integer_in(const toml::table* table, std::string_view key) {
    if (!table) return std::nullopt;
    if (const auto* v = table->get_as<std::int64_t>(key)) return v->get();
    return std::nullopt;
}

// Starts from the defaults and overwrites a field only when its key is present with the right
// type, so one bad entry does not affect the others.
Settings read_settings(const toml::table& root) {
    Settings s;
    if (const toml::table* ai = standard_table(root, "ai")) {
        if (auto v = string_in(ai, "base_url")) s.ai.base_url = *v;
        if (auto v = string_in(ai, "model")) s.ai.model = *v;
        s.ai.api_key = string_in(ai, "api_key");
        s.ai.api_key_env = string_in(ai, "api_key_env");
    }
    if (auto theme = string_in(standard_table(root, "appearance"), "theme")) {
        if (*theme == "ember") {
            s.theme = ThemeChoice::Ember;
        } else if (*theme == "default") {
            s.theme = ThemeChoice::Default;
        }
        // "dark-blue", the older "dark_blue" and anything unknown keep the default.
    }
    if (const toml::table* general = standard_table(root, "general")) {
        if (const auto* v = general->get_as<bool>("autosave_enabled")) s.autosave_enabled = v->get();
        // Shorter intervals would keep the disk busy; negative ones are nonsense.
        if (auto v = integer_in(general, "autosave_interval_secs")) {
            // The bound is applied while the value is still signed: 2 and -1 both become 5,
            // whereas casting -1 first would give an enormous interval.
            s.autosave_interval_secs = static_cast<std::uint64_t>(std::max<std::int64_t>(*v, 5));
        }
    }
    if (const toml::table* cache = standard_table(root, "cache")) {
        // Negative budgets become 0 before the cast to unsigned, for the same reason as the
        // interval above.
        if (auto v = integer_in(cache, "budget_mb"))
            s.cache_budget_mb = static_cast<std::uint64_t>(std::max<std::int64_t>(*v, 0));
        // A blank directory counts as absent; otherwise the text is used untrimmed.
        if (auto v = string_in(cache, "dir"); v && !is_blank(*v)) s.cache_dir = std::filesystem::path(*v);
    }
    return s;
}

}  // namespace

bool AiSettings::is_configured() const { return !is_blank(base_url) && !is_blank(model); }

std::string_view error_code_text(ErrorCode code) {
    switch (code) {
        case ErrorCode::ReadFailed: return "could not read";
        case ErrorCode::ParseFailed: return "could not parse";
        case ErrorCode::CreateDirFailed: return "could not create";
        case ErrorCode::WriteFailed: return "could not write";
    }
    // Reached only by a value outside the enumerators. The switch has no default label, so
    // compilers can warn when a new code is not handled.
    return "settings error";
}

std::string_view theme_text(ThemeChoice theme) {
    switch (theme) {
        case ThemeChoice::Default: return "default";
        case ThemeChoice::Ember: return "ember";
        case ThemeChoice::DarkBlue: return "dark-blue";
    }
    return "dark-blue";
}

std::filesystem::path config_path_in(const std::optional<std::filesystem::path>& home) {
    const std::filesystem::path base = home ? *home : std::filesystem::temp_directory_path();
    return base / ".morvane" / "config.toml";
}

std::filesystem::path default_config_path() { return config_path_in(support::home_directory()); }

std::expected<Settings, Error> load(const std::filesystem::path& file) {
    auto text = read_text(file);
    if (!text) return std::unexpected(text.error());
    // Two layers are unwrapped: the expected holds a read failure, the optional inside it a
    // missing file. An existing but empty file goes on to the parser instead.
    if (!*text) return Settings{};
    auto root = parse_toml(**text);
    if (!root) return std::unexpected(make_error(ErrorCode::ParseFailed, file, root.error()));
    return read_settings(*root);
}

std::expected<void, Error> save(const std::filesystem::path& file, const Settings& settings) {
    auto text = read_text(file);
    if (!text) return std::unexpected(text.error());
    // A missing file is parsed as empty text, so a first save builds the file through the same
    // edits as a later one.
    auto parsed = TomlDocument::parse(text->value_or(""));
    if (!parsed) return std::unexpected(make_error(ErrorCode::ParseFailed, file, parsed.error()));
    TomlDocument doc = std::move(*parsed);

    try {
        // A blank endpoint or model is left out, as a cleared key is, and an
        // [ai] table with nothing in it is not started: the user who then
        // adds the table by hand, as the assistant's hint says, would get a
        // file that defines it twice and no longer parses.
        const bool has_ai = !is_blank(settings.ai.base_url) || !is_blank(settings.ai.model) ||
                            settings.ai.api_key.has_value() || settings.ai.api_key_env.has_value();
        // When this is skipped, the calls below only remove "ai" keys, which clears old values
        // from a table that already exists.
        if (has_ai) doc.ensure_table("ai");
        const auto set_or_remove = [&doc](std::string_view key, const std::string& value) {
            // Blankness only decides between writing and removing; a value with outer spaces is
            // written with them.
            if (is_blank(value)) {
                doc.remove("ai", key);
            } else {
                doc.set_string("ai", key, value);
            }
        };
        set_or_remove("base_url", settings.ai.base_url);
        set_or_remove("model", settings.ai.model);
        // Unlike the URL and model, the key is judged by presence alone: an empty string that is
        // set gets written, and only an absent one removes the entry.
        if (settings.ai.api_key) {
            doc.set_string("ai", "api_key", *settings.ai.api_key);
        } else {
            doc.remove("ai", "api_key");
        }
        if (settings.ai.api_key_env) {
            doc.set_string("ai", "api_key_env", *settings.ai.api_key_env);
        } else {
            doc.remove("ai", "api_key_env");
        }

        doc.ensure_table("appearance");
        // The theme is written in its current spelling, so a file holding "dark_blue" loads as
        // DarkBlue and is saved as "dark-blue".
        doc.set_string("appearance", "theme", theme_text(settings.theme));

        doc.ensure_table("general");
        doc.set_bool("general", "autosave_enabled", settings.autosave_enabled);
        // Written as given; the lower bound applies when reading.
        doc.set_integer("general", "autosave_interval_secs", settings.autosave_interval_secs);

        doc.ensure_table("cache");
        doc.set_integer("cache", "budget_mb", settings.cache_budget_mb);
        // Removing the entry matters when the user clears the directory; otherwise the old one
        // would come back at the next load.
        if (settings.cache_dir) {
            doc.set_string("cache", "dir", path_text(*settings.cache_dir));
        } else {
            doc.remove("cache", "dir");
        }
    } catch (const std::logic_error&) {
        // An edit that would corrupt the file is refused; the file stays as it was.
        return std::unexpected(make_error(ErrorCode::WriteFailed, file, "the edited settings did not parse again"));
    }

    // A bare file name has no parent to create. This step follows the edits, so a save refused
    // above creates no directories.
    if (file.has_parent_path()) {
        std::error_code ec;
        // Directories that already exist are not an error; ec is set only when creation fails.
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec) return std::unexpected(make_error(ErrorCode::CreateDirFailed, file.parent_path(), ec.message()));
    }
    // The file can hold an API key in plain text, hence the owner-only mode.
    if (auto written = write_file_atomically(file, doc.text(), FileMode::OwnerOnly); !written) {
        return std::unexpected(make_error(ErrorCode::WriteFailed, file, written.error().message()));
    }
    return {};
}

}  // namespace morvane::settings
