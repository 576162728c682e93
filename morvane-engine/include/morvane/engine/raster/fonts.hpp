#pragma once
// The family names of the installed fonts, for the text inspector's font
// chooser. Listing scans the whole font collection, so callers run it off the
// user-interface thread.

#include <string>
#include <vector>

namespace morvane::engine {

// The first family name of every installed face, sorted by bytes and without
// duplicates. Generic names (sans-serif, monospace, ...) are aliases, not
// faces, and never appear; a machine without fonts gives an empty list.
std::vector<std::string> system_font_families();

// Sorts family names by their UTF-8 bytes (case-sensitive) and drops
// duplicates.
std::vector<std::string> sorted_font_families(std::vector<std::string> names);

}  // namespace morvane::engine
