/*
 * Keeps the list of recently used projects, newest first, as a JSON array of path strings in one
 * file. Noting a project reads the stored list, moves the project to the front, trims the list and
 * writes the file back. Storage trouble is logged rather than reported to the caller, who still
 * gets a usable list. A separate step turns that list into name and path rows for the UI.
 */
#include "morvane/home/recent.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "morvane/support/file_io.hpp"
#include "morvane/support/log.hpp"
#include "morvane/support/utf8.hpp"

namespace morvane::home::recent {
namespace {

namespace log = morvane::support::log;
constexpr std::string_view target = "morvane_ui::recent";

std::string render(const std::vector<std::filesystem::path>& list) {
    std::string out = "[";
    bool first = true;
    for (const auto& entry : list) {
        // JSON text cannot carry such a path; it stays in the list shown for this run only.
        if (!support::is_valid_utf8(entry.native())) {
            log::warn(target, "recents entry not stored: path is not valid UTF-8",
                      {log::field("path", support::path_text(entry))});
            continue;
        }
        out += first ? "\n  " : ",\n  ";
        // dump() escapes quotes and backslashes but throws on invalid UTF-8, so the check above
        // has to come first.
        out += nlohmann::json(entry.native()).dump();
        // Cleared only once an entry is written, so a skipped first entry leaves no stray comma.
        first = false;
    }
    out += first ? "]" : "\n]";
    return out;
}

}  // namespace

std::filesystem::path default_path(const paths::UserDirs& dirs) {
    return paths::app_root(dirs.config, dirs) / "recent.json";
}

std::filesystem::path default_path() { return default_path(paths::current_user_dirs()); }

std::vector<std::filesystem::path> read(const std::filesystem::path& file) {
    const auto text = support::read_whole_file(file);
    // A file that cannot be read gives an empty list with no warning from here.
    if (!text) return {};

    // With exceptions off, bad JSON yields a discarded value that is not an array, so the check
    // below catches it too. One non-string element rejects the whole list.
    const auto doc = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    const bool valid =
        doc.is_array() && std::all_of(doc.begin(), doc.end(), [](const auto& v) { return v.is_string(); });
    if (!valid) {
        log::warn(target, "recent-projects file unparsable; treating as empty",
                  {log::field("path", support::path_text(file))});
        return {};
    }
    std::vector<std::filesystem::path> list;
    for (const auto& entry : doc) {
        if (list.size() == max_entries) break;
        list.emplace_back(entry.get<std::string>());
    }
    return list;
}

std::vector<std::filesystem::path> note(const std::filesystem::path& file, const std::filesystem::path& project) {
    std::vector<std::filesystem::path> list = read(file);
    // Other spellings of the same path, such as "/p/./a" for "/p/a", are removed as well, so the
    // project appears once, spelled as given now.
    std::erase_if(list, [&](const auto& entry) { return paths::same_components(entry, project); });
    list.insert(list.begin(), project);
    if (list.size() > max_entries) list.resize(max_entries);

    // A bare file name has an empty parent, for which there is no directory to create.
    if (file.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec) {
            log::warn(target, fmt::format("recents update skipped: couldn't create dir: {}", ec.message()),
                      {log::field("dir", support::path_text(file.parent_path()))});
            // The new entry is in the returned list even though nothing was stored.
            return list;
        }
    }
    if (auto written = support::write_file_atomically(file, render(list), support::FileMode::Ordinary); !written) {
        log::warn(target, fmt::format("recents update failed: {}", written.error().message()),
                  {log::field("path", support::path_text(file))});
    }
    return list;
}

std::vector<ui::RecentProject> rows(const std::vector<std::filesystem::path>& list) {
    std::vector<ui::RecentProject> out;
    out.reserve(list.size());
    for (const auto& entry : list) {
        // A path without a usable last name, such as "/", gets an empty title but keeps its row,
        // so rows match the list one to one.
        out.push_back({paths::file_stem_text(entry).value_or(""), support::path_text(entry)});
    }
    return out;
}

}  // namespace morvane::home::recent
