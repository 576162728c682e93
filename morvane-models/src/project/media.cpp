#include "morvane/models/media.hpp"

#include <string_view>
#include <vector>

namespace morvane::models {

namespace {

// The components of a path as compared: a root, then every non-empty
// component except "." (a "." first in a relative path is kept).
std::vector<std::string_view> components(const std::string& text) {
    std::vector<std::string_view> out;
    std::string_view rest = text;
    const bool absolute = rest.starts_with('/');
    if (absolute) out.push_back("/");
    bool first = true;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (part.empty()) continue;
        if (part == "." && !(first && !absolute)) {
            first = false;
            continue;
        }
        first = false;
        out.push_back(part);
    }
    return out;
}

}  // namespace

bool same_path_components(const std::filesystem::path& a, const std::filesystem::path& b) {
    return components(a.native()) == components(b.native());
}

}  // namespace morvane::models
