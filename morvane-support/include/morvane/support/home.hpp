#pragma once
// The user's home directory.

#include <filesystem>
#include <optional>

namespace morvane::support {

// The home directory in the user's entry of the password database; absent
// when there is no entry or it names none.
std::optional<std::filesystem::path> account_home_directory();

// $HOME when it is set and not empty, else account_home_directory().
std::optional<std::filesystem::path> home_directory();

}  // namespace morvane::support
