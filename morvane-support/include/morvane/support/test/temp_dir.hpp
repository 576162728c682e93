#pragma once
// For tests: a fresh directory of their own under the system's temporary
// directory, removed with everything in it at the end.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::support::test {

class TempDir {
public:
    // Named `prefix` and six random characters; throws std::system_error
    // when it cannot be made.
    explicit TempDir(std::string_view prefix = "morvane-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Names of the entries, sorted.
    std::vector<std::string> entries() const;

private:
    std::filesystem::path path_;
};

}  // namespace morvane::support::test
