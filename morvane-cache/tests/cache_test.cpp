/*
 * Runs a frame cache against real files in a temporary directory and checks what it returns, what
 * it counts against its budget and what it leaves on disk. A typical test registers a source
 * fingerprint, queues frames under the returned id, and then either polls until the writer thread
 * has stored them or lets the cache go out of scope, which drains the queue and writes the
 * manifests. It then reads the blob and manifest directly, or opens a second cache on the same
 * directory to act out a restart. Only one cache can own the directory, so the first must be gone
 * before the second opens. Failure tests plant files, links, limits or locks before the step they
 * are meant to break.
 */
#include "morvane/cache/cache.hpp"

#include "morvane/support/test/killed_writer.hpp"
#include "morvane/support/test/temp_dir.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

using namespace morvane::cache;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The payloads in these tests have arbitrary lengths that do not match this frame size. The cache
// stores whatever bytes it is given, and the spec only decides whether old frames may be kept.
const FrameSpec kSpec{64, 36, "yuv420p"};

// Produces repeatable bytes from a seed, so a test can rebuild the expected frame instead of
// keeping it. The arithmetic wraps modulo 2^32. For one seed, a shorter payload is a prefix of a
// longer one, so tests that must tell frames apart vary the seed.
Bytes payload(std::uint32_t seed, std::size_t len) {
    Bytes out(len);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x = x * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after very short
        // periods.
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return out;
}

// Replaces whatever the file held. The stream closes on return, so the bytes are on their way to
// the file before a cache opens it.
void write_file(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// These names must match the ones the cache uses, since tests plant files under them as well as
// look for them. The id is padded to 16 hex digits: id 255 gives 00000000000000ff.yuv.
std::string blob_name(std::uint64_t id) { return fmt::format("{:016x}.yuv", id); }
std::string idx_name(std::uint64_t id) { return fmt::format("{:016x}.idx", id); }

class FrameCacheTest : public ::testing::Test {
protected:
    // A real source file on disk, so fingerprints come from real metadata.
    SourceFingerprint source(const std::string& name, std::size_t size = 1000) {
        fs::path path = root_ / name;
        // Each call rewrites the file and can move its modification time, which is part of the
        // fingerprint. Tests that reopen a cache therefore keep the first fingerprint instead of
        // calling this again.
        write_file(path, payload(7, size));
        auto f = SourceFingerprint::from_path(path);
        EXPECT_TRUE(f) << name;
        return *f;
    }

    // The default budget of 2^40 bytes is far above anything the tests store, so eviction happens
    // only where a test passes a small budget.
    FrameCache open_cache(std::uint64_t budget = 1ULL << 40, std::size_t capacity = kWriterQueueCapacity) {
        auto cache = FrameCache::with_channel_capacity(dir_, budget, capacity);
        EXPECT_TRUE(cache) << (cache ? "" : cache.error().message());
        // Creation also succeeds when another cache holds the directory, but that cache stores
        // nothing. Without this check a test could run against an empty shell and fail much later
        // with puzzling misses.
        EXPECT_TRUE(cache->has_storage());
        return std::move(*cache);
    }

    std::uint64_t register_or_fail(const FrameCache& cache, const SourceFingerprint& f, const FrameSpec& spec = kSpec) {
        auto id = cache.register_source(f, spec);
        EXPECT_TRUE(id) << (id ? "" : id.error().message());
        // Yields 0 after a failed registration so that the test can run on; the failure itself is
        // already recorded by the expectation above.
        return id ? *id : 0;
    }

    // Reads the manifest past the cache, so it shows the last flush and not the state in memory.
    // An empty result for a missing file lets tests assert that nothing was flushed yet.
    std::optional<SourceManifest> manifest_on_disk(std::uint64_t id) {
        fs::path path = dir_ / idx_name(id);
        if (!fs::exists(path)) return std::nullopt;
        return decode_manifest(read_file(path));
    }

    morvane::support::test::TempDir root_{"morvane-cache-test"};
    // Built from root_, so it has to be declared after it. The fixture does not create this
    // directory: the cache does, or a test that plants files first. Sources live beside it, so
    // removing it between cases leaves them alone.
    const fs::path dir_ = root_ / "cache";
};

// Waits until the writer has stored the frame. Every lookup advances the
// access counter, which the tests that look at stamps take into account.
std::optional<Bytes> wait_for(const FrameCache& cache, std::uint64_t id, std::int64_t pts) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        // Frames are stored in the order they were queued, so a hit on the last one queued also
        // means the earlier ones have been dealt with.
        if (auto hit = cache.get(id, pts)) return hit;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::nullopt;
}

}  // namespace

TEST_F(FrameCacheTest, RestartFindsEveryFlushedFrameWithIdenticalBytes) {
    auto a = source("a.mp4");
    auto b = source("b.mp4", 2000);
    std::vector<std::pair<std::int64_t, Bytes>> frames;
    // Timestamps start at -1024 to cover negative keys, and lengths run from a single byte to just
    // under 3000, so offsets in the blob fall on no particular alignment.
    for (int i = 0; i < 150; ++i) frames.emplace_back(i * 512 - 1024, payload(i, 1 + (i * 37) % 3000));
    std::uint64_t total = 0;
    {
        // 300 frames are queued without a pause, and a capacity of 1024 holds them even if the
        // writer has not taken one yet.
        auto cache = open_cache(1ULL << 40, 1024);
        auto ida = register_or_fail(cache, a);
        auto idb = register_or_fail(cache, b);
        for (const auto& [pts, bytes] : frames) {
            cache.cache_frame(ida, pts, bytes);
            // The second source stores the same timestamps with reversed bytes, so a lookup that
            // mixed up the two blobs would return the wrong content.
            cache.cache_frame(idb, pts, Bytes(bytes.rbegin(), bytes.rend()));
            total += 2 * bytes.size();
        }
    }  // released: the writer drains the queue, writes the manifests and is joined
    auto cache = open_cache();
    auto ida = register_or_fail(cache, a);
    auto idb = register_or_fail(cache, b);
    // Nothing was cached in this run: the count comes from the manifests read at registration.
    EXPECT_EQ(cache.used_bytes(), total);
    for (const auto& [pts, bytes] : frames) {
        EXPECT_EQ(cache.get(ida, pts), bytes) << pts;
        EXPECT_EQ(cache.get(idb, pts), Bytes(bytes.rbegin(), bytes.rend())) << pts;
    }
    // Stored timestamps are multiples of 512, so 1 falls between two frames and must miss instead
    // of returning a neighbour. An id that was not registered is a plain miss too.
    EXPECT_EQ(cache.get(ida, 1), std::nullopt);
    EXPECT_EQ(cache.get(ida + 1, 0), std::nullopt);
}

TEST_F(FrameCacheTest, LookupsRemapTheBlobAfterItGrows) {
    auto cache = open_cache();
    auto id = register_or_fail(cache, source("a.mp4"));
    for (int i = 0; i < 5; ++i) {
        // Where pages are 4 KiB, each frame fills a page of its own. A mapping made for the
        // shorter blob then cannot cover the new frame, and the lookup succeeds only after the
        // blob is mapped again.
        cache.cache_frame(id, i, payload(i, 4096));
        ASSERT_EQ(wait_for(cache, id, i), payload(i, 4096)) << i;
        // Earlier frames are read again after each growth, since replacing the mapping must not
        // disturb their offsets.
        for (int j = 0; j < i; ++j) EXPECT_EQ(cache.get(id, j), payload(j, 4096));
    }
}

TEST_F(FrameCacheTest, ThePayloadFirstCachedForATimestampIsKept) {
    auto f = source("a.mp4");
    {
        auto cache = open_cache();
        auto id = register_or_fail(cache, f);
        cache.cache_frame(id, 5, payload(1, 100));
        // The second payload differs in content and length, so either a replacement or an extra
        // append would show: the blob would hold 400 bytes instead of 100.
        cache.cache_frame(id, 5, payload(2, 300));
    }
    auto cache = open_cache();
    auto id = register_or_fail(cache, f);
    EXPECT_EQ(cache.get(id, 5), payload(1, 100));
    EXPECT_EQ(fs::file_size(dir_ / blob_name(id)), 100u);
    EXPECT_EQ(cache.used_bytes(), 100u);
}

TEST_F(FrameCacheTest, FramesForUnregisteredSourcesAreDropped) {
    auto cache = open_cache();
    auto id = register_or_fail(cache, source("a.mp4"));
    cache.cache_frame(id + 1, 0, payload(1, 10));
    cache.cache_frame(id, 0, payload(2, 10));
    // The frame for the unknown id was queued first, so once this one is stored the other has
    // already been handled. Without this wait the checks below could pass merely because the
    // writer had not got to it.
    ASSERT_TRUE(wait_for(cache, id, 0));
    EXPECT_EQ(cache.get(id + 1, 0), std::nullopt);
    EXPECT_FALSE(fs::exists(dir_ / blob_name(id + 1)));
}

TEST_F(FrameCacheTest, RegisteringTheSameFileAndSpecAgainChangesNothing) {
    auto f = source("a.mp4");
    auto cache = open_cache();
    auto id = register_or_fail(cache, f);
    cache.cache_frame(id, 1, payload(1, 50));
    ASSERT_TRUE(wait_for(cache, id, 1));
    // Registering again while the source is live must not read the manifest or the blob back in:
    // no manifest was flushed yet, so that would lose the frame, and counting it twice would give
    // 100 bytes.
    EXPECT_EQ(register_or_fail(cache, f), id);
    EXPECT_EQ(cache.used_bytes(), 50u);
    EXPECT_EQ(cache.get(id, 1), payload(1, 50));
}

// Another frame size or format makes the old frames useless: they leave the
// index and the budget, and their blob and manifest leave the disk, both
// within a run and across a restart.
TEST_F(FrameCacheTest, AnotherSpecRemovesTheOldFrames) {
    // Each entry differs from kSpec in exactly one field, so a comparison that left out width,
    // height or format would fail in its own case.
    const FrameSpec others[] = {{128, 36, "yuv420p"}, {64, 72, "yuv420p"}, {64, 36, "nv12"}};
    for (const auto& other : others) {
        SCOPED_TRACE(fmt::format("{}x{} {}", other.width, other.height, other.pixel_format));
        fs::remove_all(dir_);
        auto f = source("a.mp4");
        std::uint64_t id = 0;
        {
            auto cache = open_cache();
            id = register_or_fail(cache, f);
            for (int i = 0; i < 3; ++i) cache.cache_frame(id, i, payload(i, 100));
            ASSERT_TRUE(wait_for(cache, id, 2));
            EXPECT_EQ(cache.used_bytes(), 300u);

            // Within the run.
            EXPECT_EQ(register_or_fail(cache, f, other), id);
            EXPECT_EQ(cache.used_bytes(), 0u);
            EXPECT_EQ(cache.get(id, 0), std::nullopt);
            // The blob is emptied, not deleted, so the source can go on appending from offset 0.
            EXPECT_EQ(fs::file_size(dir_ / blob_name(id)), 0u);
            cache.cache_frame(id, 7, payload(7, 40));
            ASSERT_EQ(wait_for(cache, id, 7), payload(7, 40));
        }
        ASSERT_TRUE(manifest_on_disk(id));
        EXPECT_EQ(manifest_on_disk(id)->spec, other);

        // Across a restart: the files on disk hold the other spec.
        auto cache = open_cache();
        // The manifest on disk carries the other spec here, so going back to kSpec counts as a
        // change as well, and frame 7 is dropped.
        EXPECT_EQ(register_or_fail(cache, f, kSpec), id);
        EXPECT_EQ(cache.get(id, 7), std::nullopt);
        EXPECT_EQ(cache.used_bytes(), 0u);
        EXPECT_EQ(fs::file_size(dir_ / blob_name(id)), 0u);
        // The cache is still open, so the stale manifest has to go at registration and not at the
        // next flush. Left in place, it would describe frames whose bytes were just cut off.
        EXPECT_FALSE(fs::exists(dir_ / idx_name(id)));
    }
}

TEST_F(FrameCacheTest, AChangedModificationTimeGivesANewEmptySource) {
    auto f = source("a.mp4");
    std::uint64_t old_id = 0;
    {
        auto cache = open_cache();
        old_id = register_or_fail(cache, f);
        cache.cache_frame(old_id, 0, payload(0, 64));
    }
    // The first element is the access time, left as it is, and the second the modification time.
    // Path and size stay the same, so only the time can change the id. The 5 nanoseconds show that
    // the fraction is kept: the expected value is 1600000000000000005.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1600000000, 5}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (root_ / "a.mp4").c_str(), times, 0), 0);
    auto changed = SourceFingerprint::from_path(root_ / "a.mp4");
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->mtime_ns, static_cast<uint128_t>(1600000000ULL) * 1000000000u + 5);

    auto cache = open_cache();
    auto id = register_or_fail(cache, *changed);
    EXPECT_NE(id, old_id);
    EXPECT_EQ(cache.get(id, 0), std::nullopt);
    EXPECT_EQ(cache.used_bytes(), 0u);
    // The unchanged file's cache stays where it was.
    EXPECT_EQ(fs::file_size(dir_ / blob_name(old_id)), 64u);
    // The earlier fingerprint still leads to its own files, which the registration of the changed
    // one has not touched.
    EXPECT_EQ(register_or_fail(cache, f), old_id);
    EXPECT_EQ(cache.get(old_id, 0), payload(0, 64));
}

// A manifest and a blob that disagree: entries survive only when the blob
// holds everything the manifest claims, and new frames always go behind the
// blob's end.
// Bytes behind the last indexed frame (frames a crash kept from the
// manifest, or evicted ones) are cut off: new payloads go right behind the
// indexed ones and never into them.
TEST_F(FrameCacheTest, RegistrationReconcilesTheManifestWithTheBlob) {
    struct Case {
        const char* what;
        std::uint64_t write_cursor;
        std::optional<FrameEntry> entry;
        bool entry_kept;
        std::uint64_t blob_after;  // the blob's length after registration
    };
    // The blob is 500 bytes long in each case. A cursor of 800 claims bytes that are not there, so
    // nothing is kept. An entry at 100 with 50 bytes ends at 150, and the blob is cut there
    // whether the cursor says 300 or 500. An entry at 480 would end at 530 and is dropped. The
    // largest offset plus 50 wraps round to 49, which a plain sum compared with 500 would let
    // through.
    const Case cases[] = {
        {"cursor past the blob's end", 800, FrameEntry{100, 50, 3}, false, 0},
        {"cursor before the blob's end", 300, FrameEntry{100, 50, 3}, true, 150},
        {"cursor at the blob's end", 500, FrameEntry{100, 50, 3}, true, 150},
        {"entry at the blob's end", 500, FrameEntry{450, 50, 3}, true, 500},
        {"entry past the blob's end", 500, FrameEntry{480, 50, 3}, false, 0},
        {"entry past the end of the numbers", 500, FrameEntry{~0ULL, 50, 3}, false, 0},
        {"empty index", 0, std::nullopt, false, 0},
    };
    auto f = source("a.mp4");
    const auto id = f.id();
    const Bytes blob = payload(99, 500);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        write_file(dir_ / blob_name(id), blob);
        SourceManifest m{f, kSpec, c.write_cursor, {}};
        if (c.entry) m.index[0] = *c.entry;
        write_file(dir_ / idx_name(id), encode_manifest(m));
        // Cuts the expected frame out of the planted blob. It is called only for entries that are
        // kept, because the range of a rejected one may lie outside the blob.
        const auto frame = [&](const FrameEntry& e) {
            return Bytes(blob.begin() + static_cast<std::ptrdiff_t>(e.offset),
                         blob.begin() + static_cast<std::ptrdiff_t>(e.offset + e.len));
        };
        {
            auto cache = open_cache();
            EXPECT_EQ(register_or_fail(cache, f), id);
            EXPECT_EQ(fs::file_size(dir_ / blob_name(id)), c.blob_after);
            if (c.entry_kept)
                EXPECT_EQ(cache.get(id, 0), frame(*c.entry));
            else
                EXPECT_EQ(cache.get(id, 0), std::nullopt);
            // The budget counts indexed payload bytes and not the blob's length: with the entry at
            // 450 the blob keeps 500 bytes but only 50 are counted.
            EXPECT_EQ(cache.used_bytes(), c.entry_kept ? 50u : 0u);
            cache.cache_frame(id, 1, payload(1, 10));
        }
        auto after = manifest_on_disk(id);
        ASSERT_TRUE(after);
        ASSERT_TRUE(after->index.contains(1));
        // The new frame begins exactly where the cut blob ended. For an entry ending at 150 it
        // gets offset 150, and its 10 bytes move the cursor to 160.
        EXPECT_EQ(after->index.at(1).offset, c.blob_after);
        EXPECT_EQ(after->write_cursor, c.blob_after + 10);
        EXPECT_EQ(after->index.contains(0), c.entry_kept);
        // Opening once more shows that the old and the new frame both survive a second
        // reconciliation, so the append did not overwrite the kept one.
        auto cache = open_cache();
        register_or_fail(cache, f);
        EXPECT_EQ(cache.get(id, 1), payload(1, 10));
        if (c.entry_kept) {
            EXPECT_EQ(cache.get(id, 0), frame(*c.entry));
        }
    }
}

// A process killed while it appends loses the frames stored since the last
// manifest flush. Their bytes must not stay in the blob: crash after crash
// they would grow the disk use past the budget.
TEST_F(FrameCacheTest, FramesLostInACrashGiveTheirBytesBack) {
    auto f = source("a.mp4");
    const auto id = f.id();
    constexpr std::size_t kFrame = 1000;
    std::uint64_t indexed = 0;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        // Each run stores 100 frames but is killed part way through the
        // 81st (the blob may hold 80.5 frames more than it did), after the
        // manifest was written at the 64th append.
        const std::size_t limit = indexed + 80 * kFrame + kFrame / 2;
        const auto killed = morvane::support::test::kill_when_file_exceeds(limit, [&] {
            auto cache = FrameCache::with_channel_capacity(dir_, 1ULL << 40, 1024);
            if (!cache) return;
            auto registered = cache->register_source(f, kSpec);
            if (!registered) return;
            // The run number is part of the timestamp, so each run adds new frames. Repeated
            // timestamps would be ignored and the blob would not grow to the limit.
            for (int i = 0; i < 100; ++i) cache->cache_frame(id, run * 1000 + i, payload(run * 1000 + i, kFrame));
        });
        ASSERT_TRUE(killed);
        // Makes sure the unindexed bytes really are in the blob; otherwise the check after
        // registration would have nothing to prove.
        ASSERT_EQ(fs::file_size(dir_ / blob_name(id)), limit);

        auto cache = open_cache();
        register_or_fail(cache, f);
        // Each run leaves just the 64 frames of its manifest flush. After three runs the blob
        // holds 192000 bytes, while the lost tails would have added 16500 bytes per run.
        indexed += 64 * kFrame;
        EXPECT_EQ(cache.used_bytes(), indexed);
        EXPECT_EQ(fs::file_size(dir_ / blob_name(id)), indexed);
        for (int i = 0; i < 64; ++i) ASSERT_EQ(cache.get(id, run * 1000 + i), payload(run * 1000 + i, kFrame)) << i;
        EXPECT_EQ(cache.get(id, run * 1000 + 64), std::nullopt);
        // The last frame of the first run must still be readable, so cutting the tail after later
        // crashes has not reached into older frames.
        if (run > 0) {
            EXPECT_EQ(cache.get(id, 63), payload(63, kFrame));
        }
    }
}

// Frames of a source whose manifest was never written (killed before its
// first flush) cannot be found again; the blob starts afresh.
TEST_F(FrameCacheTest, ABlobWithoutAManifestStartsAfresh) {
    auto f = source("a.mp4");
    const auto id = f.id();
    fs::create_directories(dir_);
    write_file(dir_ / blob_name(id), payload(1, 4000));
    auto cache = open_cache();
    register_or_fail(cache, f);
    // A missing manifest empties the blob, unlike a damaged one, where the existing bytes stay and
    // new frames go behind them.
    EXPECT_EQ(fs::file_size(dir_ / blob_name(id)), 0u);
    cache.cache_frame(id, 7, payload(7, 100));
    EXPECT_EQ(wait_for(cache, id, 7), payload(7, 100));
}

// Whatever is wrong with a manifest file, it is ignored (never trusted) and
// replaced at the next flush; the blob's bytes are not overwritten.
TEST_F(FrameCacheTest, DamagedManifestFilesAreIgnored) {
    auto f = source("a.mp4");
    const auto id = f.id();
    // Before damage this manifest fits the 100-byte blob planted below and would be accepted, so a
    // miss on frame 0 comes from the damage alone.
    SourceManifest good{f, kSpec, 100, {{0, {0, 100, 1}}}};
    const Bytes good_bytes = encode_manifest(good);
    // Overwrites bytes in place and keeps the length, so a patched manifest differs only in the
    // chosen field.
    auto patched = [&](std::size_t offset, Bytes patch) {
        Bytes b = good_bytes;
        std::copy(patch.begin(), patch.end(), b.begin() + static_cast<std::ptrdiff_t>(offset));
        return b;
    };
    // The path is stored near the front, so fields behind it shift by its length. The path's
    // length is at 0 and its text at 8; the format text begins at 48 + n, and its 7 bytes plus 8
    // more put the entry count at 63 + n. Any change to the encoding or to kSpec's format must be
    // carried into these offsets.
    const std::size_t n = f.path.size();
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty file", {}},
        {"cut short", Bytes(good_bytes.begin(), good_bytes.end() - 1)},
        {"huge path length", patched(0, Bytes(8, 0xff))},
        {"huge entry count", patched(56 + n + 7, Bytes(8, 0xff))},
        {"invalid UTF-8 in the format", patched(48 + n, {0xff})},
        {"another file's fingerprint", patched(8, {'#'})},
        {"garbage", payload(5, 4096)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        write_file(dir_ / blob_name(id), payload(3, 100));
        write_file(dir_ / idx_name(id), c.bytes);
        {
            auto cache = open_cache();
            EXPECT_EQ(register_or_fail(cache, f), id);
            EXPECT_EQ(cache.get(id, 0), std::nullopt);
            EXPECT_EQ(cache.used_bytes(), 0u);
            cache.cache_frame(id, 1, payload(1, 10));
        }
        const Bytes blob = read_file(dir_ / blob_name(id));
        // The 100 old bytes plus the 10 new ones. The old bytes are no longer indexed, yet the new
        // frame goes behind them at offset 100.
        ASSERT_EQ(blob.size(), 110u);
        EXPECT_EQ(Bytes(blob.begin(), blob.begin() + 100), payload(3, 100));
        auto after = manifest_on_disk(id);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->fingerprint, f);
        // Only the new frame is listed: entry 0 of the damaged manifest must not slip back in at
        // the flush.
        EXPECT_EQ(after->index.size(), 1u);
        EXPECT_EQ(after->index.at(1).offset, 100u);
    }
}

TEST_F(FrameCacheTest, BudgetEvictsTheLeastRecentlyUsedTenth) {
    auto f = source("a.mp4");
    std::uint64_t id = 0;
    {
        auto cache = open_cache(1000);
        id = register_or_fail(cache, f);
        // No lookup happens before the cache is released, because each one would advance the
        // access counter and shift the stamps checked below.
        for (int i = 0; i < 11; ++i) cache.cache_frame(id, i, payload(i, 100));
    }
    // Stamps 1..11 went to the frames in order; the eleventh append made 1100
    // bytes, and dropping stamps 1 and 2 frees 200 >= 110 and leaves 900.
    auto m = manifest_on_disk(id);
    ASSERT_TRUE(m);
    // Eviction aims to free a tenth of what is in use, 110 of 1100 bytes. One frame of 100 is not
    // enough, so two go and nine stay.
    ASSERT_EQ(m->index.size(), 9u);
    for (int i = 2; i < 11; ++i) {
        ASSERT_TRUE(m->index.contains(i)) << i;
        EXPECT_EQ(m->index.at(i).stamp, static_cast<std::uint64_t>(i + 1));
    }
    // Eviction forgets index entries only; the blob keeps every byte.
    EXPECT_EQ(fs::file_size(dir_ / blob_name(id)), 1100u);
    auto cache = open_cache(1000);
    register_or_fail(cache, f);
    EXPECT_EQ(cache.used_bytes(), 900u);
    EXPECT_EQ(cache.get(id, 1), std::nullopt);
    EXPECT_EQ(cache.get(id, 2), payload(2, 100));
}

TEST_F(FrameCacheTest, ALookupMakesAFrameRecentlyUsed) {
    auto f = source("a.mp4");
    std::uint64_t id = 0;
    {
        auto cache = open_cache(1000);
        id = register_or_fail(cache, f);
        for (int i = 0; i < 10; ++i) cache.cache_frame(id, i, payload(i, 100));
        // Ten frames fill the budget exactly without exceeding it. They have to be stored before
        // the next lookup, since a frame that is not indexed yet cannot be marked as used.
        ASSERT_TRUE(wait_for(cache, id, 9));
        ASSERT_EQ(cache.get(id, 0), payload(0, 100));
        // This append brings the total to 1100 and evicts two frames. Frame 0 has just been given
        // a newer stamp, so the oldest are now 1 and 2.
        cache.cache_frame(id, 10, payload(10, 100));
    }
    auto m = manifest_on_disk(id);
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->index.contains(0));
    EXPECT_FALSE(m->index.contains(1));
    EXPECT_FALSE(m->index.contains(2));
    EXPECT_TRUE(m->index.contains(10));
    EXPECT_EQ(m->index.size(), 9u);
}

// After a restart the access counter continues past the stamps read from the
// manifests, so frames from earlier runs are evicted before new ones.
TEST_F(FrameCacheTest, AfterARestartTheOldestFramesAreEvictedFirst) {
    auto f = source("a.mp4");
    std::uint64_t id = 0;
    {
        auto cache = open_cache(1000);
        id = register_or_fail(cache, f);
        for (int i = 0; i < 5; ++i) cache.cache_frame(id, i, payload(i, 100));
    }
    {
        auto cache = open_cache(1000);
        register_or_fail(cache, f);
        // Five old and six new frames make 1100 bytes, so two are evicted at the last append. The
        // old ones carry stamps 1 to 5. A counter starting over would give new frames equally low
        // stamps, and some of those could be dropped instead of frames 0 and 1.
        for (int i = 100; i < 106; ++i) cache.cache_frame(id, i, payload(i, 100));
    }
    auto m = manifest_on_disk(id);
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->index.contains(0));
    EXPECT_FALSE(m->index.contains(1));
    for (int i = 2; i < 5; ++i) EXPECT_TRUE(m->index.contains(i)) << i;
    for (int i = 100; i < 106; ++i) {
        ASSERT_TRUE(m->index.contains(i)) << i;
        EXPECT_GT(m->index.at(i).stamp, 5u);
    }
}

TEST_F(FrameCacheTest, ManifestsAreWrittenEverySixtyFourAppends) {
    auto cache = open_cache();
    auto a = register_or_fail(cache, source("a.mp4"));
    auto b = register_or_fail(cache, source("b.mp4", 10));
    // One append short of the flush, so neither source may have a manifest yet.
    for (int i = 0; i < 63; ++i) cache.cache_frame(a, i, payload(i, 16));
    ASSERT_TRUE(wait_for(cache, a, 62));
    EXPECT_FALSE(fs::exists(dir_ / idx_name(a)));
    EXPECT_FALSE(fs::exists(dir_ / idx_name(b)));

    cache.cache_frame(a, 63, payload(63, 16));
    // Nothing more is awaited after this hit, so the flush must be complete by the time the 64th
    // frame can be looked up.
    ASSERT_TRUE(wait_for(cache, a, 63));
    auto ma = manifest_on_disk(a);
    auto mb = manifest_on_disk(b);
    ASSERT_TRUE(ma);
    ASSERT_TRUE(mb);
    EXPECT_EQ(ma->index.size(), 64u);
    EXPECT_EQ(ma->write_cursor, 64u * 16u);
    // The flush covers each registered source, even one without frames: the second source gets a
    // manifest with an empty index.
    EXPECT_TRUE(mb->index.empty());
    // The temporary name must be gone once the manifest is in place under its final one.
    EXPECT_FALSE(fs::exists(dir_ / fmt::format("{:016x}.idx.tmp", a)));
}

// /dev/full fails every write with ENOSPC, a real disk-full error without a
// full disk: a blob linked to it fills the disk for one source.
TEST_F(FrameCacheTest, ADiskFullBlobWritePausesWritesButNotLookups) {
    auto ok = source("ok.mp4");
    auto full = source("full.mp4", 10);
    fs::create_directories(dir_);
    // The link must exist before registration, which opens the blob under this name.
    fs::create_symlink("/dev/full", dir_ / blob_name(full.id()));
    {
        auto cache = open_cache();
        auto ok_id = register_or_fail(cache, ok);
        auto full_id = register_or_fail(cache, full);
        cache.cache_frame(ok_id, 0, payload(0, 100));
        ASSERT_TRUE(wait_for(cache, ok_id, 0));

        ::testing::internal::CaptureStderr();
        cache.cache_frame(full_id, 42, payload(1, 100));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!cache.writes_paused() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Reading the log ends the capture, so it comes before the assertion that may leave the
        // test. The message must already be out when the pause becomes visible.
        const std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(cache.writes_paused());
        EXPECT_NE(log.find("frame-cache blob write hit disk full; pausing writes"), std::string::npos) << log;
        EXPECT_NE(log.find(fmt::format("source_id={}", full_id)), std::string::npos) << log;
        EXPECT_NE(log.find("pts=42"), std::string::npos) << log;
        EXPECT_EQ(cache.get(full_id, 42), std::nullopt);

        // Paused: frames are dropped before they are queued, lookups go on.
        cache.cache_frame(ok_id, 1, payload(1, 100));
        EXPECT_EQ(cache.get(ok_id, 0), payload(0, 100));
    }
    // Releasing drains the queue: a queued frame would have reached the disk.
    auto cache = open_cache();
    auto ok_id = register_or_fail(cache, ok);
    EXPECT_EQ(cache.get(ok_id, 0), payload(0, 100));
    EXPECT_EQ(cache.get(ok_id, 1), std::nullopt);
}

// A file-size limit cuts a payload off part way (EFBIG, not a full disk):
// the frame is not indexed, writes go on, and the next payload goes behind
// the partial bytes instead of into them.
TEST_F(FrameCacheTest, AFailedAppendSkipsThePartlyWrittenPayload) {
    auto f = source("a.mp4");
    auto cache = open_cache();
    auto id = register_or_fail(cache, f);
    cache.cache_frame(id, 0, payload(0, 100));
    ASSERT_TRUE(wait_for(cache, id, 0));

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which by default kills the process. Once it is
    // ignored, the write fails with EFBIG and the cache can handle the error.
    auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered, so it can be raised again without privileges. The blob holds
    // 100 bytes, so 50 bytes of the next payload fit before the write fails.
    limited.rlim_cur = 150;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    ::testing::internal::CaptureStderr();
    cache.cache_frame(id, 1, payload(1, 100));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline && fs::file_size(dir_ / blob_name(id)) < 150)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The writer holds the state lock for the whole append, so this waits
    // until the failed append is handled.
    EXPECT_EQ(cache.used_bytes(), 100u);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, old_handler);
    // The limit has to be lifted first, because this payload ends at byte 180.
    cache.cache_frame(id, 3, payload(3, 30));
    ASSERT_EQ(wait_for(cache, id, 3), payload(3, 30));
    const std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_NE(log.find("frame-cache append failed"), std::string::npos) << log;
    EXPECT_EQ(log.find("disk full"), std::string::npos) << log;
    EXPECT_FALSE(cache.writes_paused());
    EXPECT_EQ(cache.get(id, 1), std::nullopt);
    EXPECT_EQ(cache.get(id, 0), payload(0, 100));
    // 100 bytes of the first frame, 50 left over from the failed one and 30 of the last. Only the
    // two indexed frames count against the budget, which gives 130.
    EXPECT_EQ(fs::file_size(dir_ / blob_name(id)), 180u);
    EXPECT_EQ(cache.used_bytes(), 130u);
}

TEST_F(FrameCacheTest, ADiskFullManifestFlushIsReportedAndOtherSourcesStillFlush) {
    auto ok = source("ok.mp4");
    auto full = source("full.mp4", 10);
    fs::create_directories(dir_);
    // A manifest is first written under the temporary name, so this link makes the flush fail for
    // one source while its blob still works.
    fs::create_symlink("/dev/full", dir_ / fmt::format("{:016x}.idx.tmp", full.id()));
    std::string log;
    {
        auto cache = open_cache();
        auto ok_id = register_or_fail(cache, ok);
        auto full_id = register_or_fail(cache, full);
        cache.cache_frame(ok_id, 0, payload(0, 10));
        cache.cache_frame(full_id, 0, payload(1, 10));
        ASSERT_TRUE(wait_for(cache, full_id, 0));
        ::testing::internal::CaptureStderr();
    }
    // Fetched only after the scope has ended, because the flush happens while the cache is
    // released.
    log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("frame-cache manifest flush hit disk full; pausing writes"), std::string::npos) << log;
    EXPECT_TRUE(manifest_on_disk(ok.id()));
    // A manifest that could not be written in full must not appear under its final name, where the
    // next start would read it.
    EXPECT_FALSE(fs::exists(dir_ / idx_name(full.id())));
}

TEST_F(FrameCacheTest, ADirectoryBelongsToOneCacheAtATime) {
    auto f = source("a.mp4");
    {
        auto first = open_cache();
        auto id = register_or_fail(first, f);
        first.cache_frame(id, 0, payload(0, 10));
        ASSERT_TRUE(wait_for(first, id, 0));

        {
            // The lock belongs to an open file and not to a process, so a second cache in the same
            // process is refused as well. It still works as an empty cache: registration returns
            // the usual id, lookups miss and frames are discarded.
            auto second = FrameCache::create(dir_, 1000);
            ASSERT_TRUE(second);
            EXPECT_FALSE(second->has_storage());
            EXPECT_EQ(second->register_source(f, kSpec), id);
            EXPECT_EQ(second->get(id, 0), std::nullopt);
            second->cache_frame(id, 1, payload(1, 10));
        }

        // Another process sees the directory taken too.
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child opens the lock file anew. A descriptor inherited through fork shares the
            // parent's lock, and locking it again would succeed. Only a refusal with EWOULDBLOCK
            // counts as success.
            int fd = ::open((dir_ / "cache.lock").c_str(), O_RDWR);
            // _exit skips destructors and exit handlers, so the child does not tear down its copy
            // of the cache or of the test framework.
            _exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(first.get(id, 1), std::nullopt);
    }
    // A process holding the lock keeps a new cache from storing anything.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int fd = ::open((dir_ / "cache.lock").c_str(), O_RDWR);
        char c = (fd >= 0 && ::flock(fd, LOCK_EX) == 0) ? 1 : 0;
        (void)!::write(ready[1], &c, 1);
        (void)!::read(release[0], &c, 1);
        _exit(0);
    }
    char locked = 0;
    ASSERT_EQ(::read(ready[0], &locked, 1), 1);
    ASSERT_EQ(locked, 1);
    {
        auto blocked = FrameCache::create(dir_, 1000);
        ASSERT_TRUE(blocked);
        EXPECT_FALSE(blocked->has_storage());
    }
    char go = 0;
    ASSERT_EQ(::write(release[1], &go, 1), 1);
    // The child's exit closes its descriptor and thereby frees the lock, so the directory can be
    // opened again only after this wait.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);

    // Released by everyone: the next cache owns the directory again and
    // finds what the first one stored.
    auto again = open_cache();
    auto id = register_or_fail(again, f);
    EXPECT_EQ(again.get(id, 0), payload(0, 10));
}

TEST_F(FrameCacheTest, TheWriterThreadCarriesItsName) {
    auto cache = open_cache();
    // The thread names itself as it starts.
    bool found = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!found && std::chrono::steady_clock::now() < deadline) {
        for (const auto& task : fs::directory_iterator("/proc/self/task")) {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            std::getline(comm, name);
            // Linux keeps at most 15 characters of a thread name, so this is the whole text that
            // can be read back here.
            found = found || name == "frame-cache-wri";
        }
        if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(found);
}

TEST_F(FrameCacheTest, FailuresAreIoErrors) {
    // The directory cannot be created below a regular file.
    write_file(root_ / "plain", {1});
    auto blocked = FrameCache::create(root_ / "plain" / "cache", 1000);
    ASSERT_FALSE(blocked);
    EXPECT_TRUE(blocked.error().is_io());
    EXPECT_EQ(blocked.error().message(), "io error: Not a directory");

    auto cache = open_cache();
    // A manifest that exists but cannot be read.
    auto a = source("a.mp4");
    // A directory under the manifest's name can be opened but not read. That is an error for the
    // caller, unlike readable but damaged content, which is ignored.
    fs::create_directory(dir_ / idx_name(a.id()));
    auto unreadable = cache.register_source(a, kSpec);
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error().message(), "io error: Is a directory");
    // A blob that cannot be opened for writing.
    auto b = source("b.mp4", 10);
    // The earlier failure concerned one source only. The same cache fails here for a reason of its
    // own, which shows in opening the blob and not in reading the manifest.
    fs::create_directory(dir_ / blob_name(b.id()));
    auto unopenable = cache.register_source(b, kSpec);
    ASSERT_FALSE(unopenable);
    EXPECT_EQ(unopenable.error().message(), "io error: Is a directory");
}

TEST(DiskCacheErrorText, EachVariantHasItsFixedText) {
    EXPECT_EQ(DiskCacheError::io_from_errno(ENOENT).message(), "io error: No such file or directory");
    // The optional context goes between the prefix and the system's text.
    EXPECT_EQ(DiskCacheError::io_from_errno(EAGAIN, "spawn frame-cache writer").message(),
              "io error: spawn frame-cache writer: Resource temporarily unavailable");
    // The largest 64-bit id shows that it is printed as unsigned; a signed conversion would give
    // -1.
    EXPECT_EQ(DiskCacheError(DiskCacheError::NotRegistered{18446744073709551615ULL}).message(),
              "source 18446744073709551615 is not registered");
    EXPECT_EQ(DiskCacheError(DiskCacheError::DiskFull{}).message(), "disk full: frame cache writes are paused");
}

TEST_F(FrameCacheTest, FingerprintsReadTheFilesMetadata) {
    auto f = source("a.mp4", 1234);
    struct stat st {};
    ASSERT_EQ(::stat((root_ / "a.mp4").c_str(), &st), 0);
    EXPECT_EQ(f.path, (root_ / "a.mp4").string());
    EXPECT_EQ(f.size, 1234u);
    EXPECT_EQ(f.mtime_ns, static_cast<uint128_t>(st.st_mtim.tv_sec) * 1000000000u + st.st_mtim.tv_nsec);

    // A time before the epoch counts as 0.
    struct timespec times[2] = {{0, UTIME_OMIT}, {-5, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (root_ / "a.mp4").c_str(), times, 0), 0);
    EXPECT_EQ(SourceFingerprint::from_path(root_ / "a.mp4")->mtime_ns, 0u);

    // Links are followed.
    fs::create_symlink(root_ / "a.mp4", root_ / "link.mp4");
    // The size is the target's 1234 bytes; the link itself would report the length of the path it
    // holds.
    EXPECT_EQ(SourceFingerprint::from_path(root_ / "link.mp4")->size, 1234u);

    // Bytes that are not UTF-8 become U+FFFD, one per maximal bad sequence.
    const std::string bad_name = std::string("bad\xff\xe2\x82-\xc3.mp4");
    write_file(root_ / bad_name, {1, 2});
    auto bad = SourceFingerprint::from_path(root_ / bad_name);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->path, (root_ / "bad\xef\xbf\xbd\xef\xbf\xbd-\xef\xbf\xbd.mp4").string());

    auto missing = SourceFingerprint::from_path(root_ / "missing.mp4");
    ASSERT_FALSE(missing);
    // A missing source is reported as a system error that compares with std::errc, not as one of
    // the cache's own variants.
    EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
}
