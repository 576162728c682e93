// Replays the saved fuzz corpus (crashes found while fuzzing and the seeds)
// through the loader, so they stay fixed in every build.

#include "../fuzz/load_roundtrip.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

TEST(FuzzCorpus, EveryEntryLoadsOrIsRefusedCleanly) {
    const fs::path corpus = MORVANE_FUZZ_CORPUS_DIR;
    ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
    std::size_t replayed = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        auto failure = morvane::models::fuzzing::check_load_roundtrip(bytes.str());
        EXPECT_FALSE(failure.has_value()) << entry.path().filename() << ": " << *failure;
        ++replayed;
    }
    EXPECT_GT(replayed, 10u);
}

}  // namespace
