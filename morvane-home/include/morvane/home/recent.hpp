#pragma once
// The recent-projects list shown on the launch screen: recent.json in the
// application's configuration directory, a JSON array of at most ten project
// paths, newest first.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "morvane/home/paths.hpp"
#include "morvane/interface/rows/records.hpp"

namespace morvane::home::recent {

inline constexpr std::size_t max_entries = 10;

std::filesystem::path default_path();
std::filesystem::path default_path(const paths::UserDirs& dirs);

// Never fails: a missing or unreadable file is an empty list, a malformed
// one too (with a warning).
std::vector<std::filesystem::path> read(const std::filesystem::path& file);

// Moves the project to the front, keeps ten, writes the file and returns the
// new list. Never fails: write problems are logged and the list is still
// returned, so the launch screen shows the new order.
std::vector<std::filesystem::path> note(const std::filesystem::path& file, const std::filesystem::path& project);

std::vector<ui::RecentProject> rows(const std::vector<std::filesystem::path>& list);

}  // namespace morvane::home::recent
