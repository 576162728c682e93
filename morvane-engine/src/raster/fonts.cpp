#include "morvane/engine/raster/fonts.hpp"

#include "handles.hpp"
#include "morvane/support/log.hpp"
#include "raster_internal.hpp"

#include <algorithm>

namespace morvane::engine {

namespace log = support::log;
using namespace raster_detail;

std::vector<std::string> sorted_font_families(std::vector<std::string> names) {
    // std::string compares as unsigned bytes, which is the UTF-8 code point order.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::vector<std::string> system_font_families() {
    // A database of its own: the listing thread shares nothing with the
    // rasterisers' font systems.
    FcConfigHandle config(FcInitLoadConfigAndFonts());
    if (!config) {
        log::warn(kLogTarget, "could not load the font configuration");
        return {};
    }
    FcPatternHandle pattern(FcPatternCreate());
    FcObjectSetHandle objects(FcObjectSetBuild(FC_FAMILY, nullptr));
    if (!pattern || !objects) return {};
    // Listing yields installed faces only; generic names such as sans-serif
    // are substitution rules, not faces, so they never show up.
    FcFontSetHandle fonts(FcFontList(config.get(), pattern.get(), objects.get()));
    std::vector<std::string> names;
    if (fonts) {
        names.reserve(static_cast<std::size_t>(fonts->nfont));
        for (int i = 0; i < fonts->nfont; ++i) {
            FcChar8* family = nullptr;
            if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family != nullptr) {
                names.emplace_back(reinterpret_cast<const char*>(family));
            }
        }
    }
    return sorted_font_families(std::move(names));
}

}  // namespace morvane::engine
