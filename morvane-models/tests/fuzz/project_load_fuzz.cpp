// Fuzz target of the project loader. Built only with
// -DMORVANE_MODELS_FUZZ=ON; see project.cmake for the engines it links.

#include "load_roundtrip.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto failure = morvane::models::fuzzing::check_load_roundtrip(text)) {
        std::fprintf(stderr, "property failed: %s\n", failure->c_str());
        std::abort();
    }
    return 0;
}
