/*
 * Gives the engine tests their fixture files, a view of what the frame cache left on disk, and a
 * session that runs commands with no engine behind it. The cache checks fingerprint a media file
 * and look for files named after that id, so they need the media file to be readable still. Both
 * forms of running a command end in one dispatch, which records the inverse for undo, and
 * importing is a shorthand over them that reports a failure to the running test.
 */
#include "engine_test_support.hpp"

#include "morvane/engine/action/dispatch.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace morvane::engine::engine_test {

namespace fs = std::filesystem;

fs::path fixture(const std::string& name) {
    // Without the variable the path is relative, so the tests then depend on the directory they
    // run from.
    const char* root = std::getenv("MORVANE_FIXTURES");
    return fs::path(root ? root : "fixtures") / "engine_engine" / name;
}

fs::path copy_fixture(const std::string& name, const fs::path& dir, const std::string& as) {
    fs::path target = dir / (as.empty() ? name : as);
    fs::create_directories(target.parent_path());
    fs::copy_file(fixture(name), target, fs::copy_options::overwrite_existing);
    // Resolved so that tests can compare it with the path the pool stores; the copy has to exist
    // by now.
    return fs::canonical(target);
}

namespace {

std::optional<std::uint64_t> source_id(const fs::path& path) {
    auto fingerprint = cache::SourceFingerprint::from_path(path);
    if (!fingerprint) return std::nullopt;
    return fingerprint->id();
}

}  // namespace

bool registered(const fs::path& cache_dir, const fs::path& path) {
    std::optional<std::uint64_t> id = source_id(path);
    // The id is padded to sixteen hex digits: 255 looks for 00000000000000ff.yuv.
    return id && fs::exists(cache_dir / fmt::format("{:016x}.yuv", *id));
}

std::optional<cache::SourceManifest> manifest(const fs::path& cache_dir, const fs::path& path) {
    std::optional<std::uint64_t> id = source_id(path);
    if (!id) return std::nullopt;
    std::ifstream in(cache_dir / fmt::format("{:016x}.idx", *id), std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return cache::decode_manifest(bytes);
}

EditSession::EditSession() : cache_dir(dir / "cache") {
    auto made = cache::FrameCache::create(cache_dir, 1ull << 30);
    if (!made) throw std::runtime_error(made.error().message());
    cache_.emplace(std::move(*made));
}

std::expected<ApplyOutcome, EngineError> EditSession::run(commands::EditCommand command) {
    EditCtx context = ctx();
    std::expected<Dispatched, EngineError> done = dispatch(std::move(command), context);
    if (!done) return std::unexpected(std::move(done.error()));
    // A command that returns no inverse adds no undo step here.
    if (done->inverse) history.record_do(std::move(done->inverse));
    return std::move(done->outcome);
}

std::expected<ApplyOutcome, EngineError> EditSession::run(commands::ProjectCommand command) {
    return run(commands::EditCommand(commands::EditCommand::Project{std::move(command)}));
}

models::MediaId EditSession::import(const fs::path& path) {
    auto outcome = run(commands::ProjectCommand(commands::ProjectCommand::Import{path.string()}));
    EXPECT_TRUE(outcome) << path << ": " << (outcome ? "" : outcome.error().message());
    if (!outcome) return models::MediaId();
    const auto* imported = outcome->get_if<ApplyOutcome::Imported>();
    EXPECT_NE(imported, nullptr) << debug(*outcome);
    return imported ? imported->media : models::MediaId();
}

}  // namespace morvane::engine::engine_test
