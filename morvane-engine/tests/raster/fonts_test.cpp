// The installed font families, listed from the pinned test font set.

#include "morvane/engine/raster/fonts.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace morvane::engine {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// The expected names come from the pinned font set, so a change to that set must be matched here.
TEST(FontFamilies, ListsInstalledFamiliesSortedWithoutAliases) {
    const std::vector<std::string> families = system_font_families();
    EXPECT_THAT(families, Contains("DejaVu Sans"));
    EXPECT_THAT(families, Contains("DejaVu Serif"));
    EXPECT_THAT(families, Contains("DejaVu Sans Mono"));
    EXPECT_THAT(families, Contains("Noto Color Emoji"));
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
    // In a sorted list equal names are neighbours, so finding no equal pair here rules out
    // duplicates anywhere.
    EXPECT_EQ(std::adjacent_find(families.begin(), families.end()), families.end());
    // Fontconfig resolves these generic names to some real family, so they are matches rather than
    // installed families and must not be listed.
    for (const char* alias : {"sans-serif", "serif", "monospace", "emoji", "Sans", "Serif", "Monospace", "system-ui"}) {
        EXPECT_THAT(families, Not(Contains(alias)));
    }
}

// Points FONTCONFIG_FILE elsewhere for one scope.
class FontConfigFile {
public:
    explicit FontConfigFile(const char* path) {
        // The old value is copied into a string first, because setenv may invalidate the pointer
        // that getenv returned.
        if (const char* old = std::getenv("FONTCONFIG_FILE")) previous_ = old;
        setenv("FONTCONFIG_FILE", path, 1);
    }
    ~FontConfigFile() {
        if (previous_) {
            setenv("FONTCONFIG_FILE", previous_->c_str(), 1);
        } else {
            // A variable that was unset at the start is removed again; setting it to an empty
            // string would leave a different environment for later tests.
            unsetenv("FONTCONFIG_FILE");
        }
    }

private:
    // Empty means the variable was not set, which is distinct from being set to an empty string.
    std::optional<std::string> previous_;
};

TEST(FontFamilies, AMachineWithoutFontsGivesAnEmptyList) {
    // The guard has to live until after the call below. A font list remembered from an earlier
    // test in the same process would make this one fail.
    FontConfigFile no_fonts(MORVANE_RASTER_NO_FONTS_CONFIG);
    EXPECT_THAT(system_font_families(), IsEmpty());
}

TEST(FontFamilies, SortedByBytesWithDuplicatesRemoved) {
    EXPECT_THAT(sorted_font_families({"Serif B", "Serif A", "Serif B"}), ElementsAre("Serif A", "Serif B"));
    // Case matters, and upper case sorts before lower case.
    EXPECT_THAT(sorted_font_families({"arial", "Arial", "ARIAL"}), ElementsAre("ARIAL", "Arial", "arial"));
    // UTF-8 bytes: non-ASCII letters sort after ASCII ones.
    EXPECT_THAT(sorted_font_families({"Émile", "Zeta", "Alpha"}), ElementsAre("Alpha", "Zeta", "Émile"));
    EXPECT_THAT(sorted_font_families({}), IsEmpty());
}

}  // namespace
}  // namespace morvane::engine
