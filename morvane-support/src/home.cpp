/*
 * Finds the user's home directory: a non-empty HOME wins, otherwise the account's own entry is
 * asked.
 */
#include "morvane/support/home.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace morvane::support {

std::optional<std::filesystem::path> account_home_directory() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A return of 0 with found still null means the user id has no entry, so both are tested.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir) {
        // pw_dir points into buffer, so the path must copy it before returning.
        return std::filesystem::path(found->pw_dir);
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> home_directory() {
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home);
    return account_home_directory();
}

}  // namespace morvane::support
