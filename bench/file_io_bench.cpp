// Replacing a 200 kB file beside a growing number of other files: the writer
// lists the directory for temporary files that killed writers left, so its
// cost grows with the directory. A project file kept among thousands of
// media files is the large case.

#include "morvane/support/file_io.hpp"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace morvane::support;

std::filesystem::path directory_with(std::int64_t files) {
    std::string pattern = (std::filesystem::temp_directory_path() / "morvane-file-io-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    const std::filesystem::path dir = pattern;
    for (std::int64_t i = 0; i < files; ++i) std::ofstream(dir / ("clip-" + std::to_string(i) + ".mp4")) << "x";
    return dir;
}

void BM_WriteFileAtomically(benchmark::State& state) {
    const auto dir = directory_with(state.range(0));
    if (dir.empty()) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::string bytes(200000, 'p');
    for (auto _ : state) {
        if (!write_file_atomically(dir / "project.morvane", bytes, FileMode::Ordinary)) state.SkipWithError("write");
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WriteFileAtomically)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RemoveAbandonedTempFiles(benchmark::State& state) {
    const auto dir = directory_with(state.range(0));
    if (dir.empty()) {
        state.SkipWithError("no temporary directory");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(remove_abandoned_temp_files(dir));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RemoveAbandonedTempFiles)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
