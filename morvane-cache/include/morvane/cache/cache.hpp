#pragma once
// Disk cache of decoded preview frames.
//
// Per registered source file the cache keeps an append-only blob of frame
// payloads ("<id>.yuv") and a manifest indexing it by timestamp ("<id>.idx"),
// both directly in the cache directory. Lookups are synchronous and read
// through a read-only memory map of the blob; stores are queued, without ever
// blocking the caller, to the writer thread "frame-cache-writer", which
// appends, indexes, rewrites the manifests every 64 appends and keeps the
// indexed bytes under a byte budget. Payloads are opaque bytes: the caller
// packs and unpacks its frames (in practice packed YUV 4:2:0 at preview size,
// registered with the spec {"yuv420p", width, height}).
//
// One process at a time owns a cache directory. A cache created on a
// directory that another cache already holds has no storage: it registers
// nothing on disk, finds nothing and drops every frame.

#include "morvane/cache/error.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace morvane::cache {

__extension__ typedef unsigned __int128 uint128_t;

// Identity of a source file: any change of path, size or modification time
// gives another id.
struct SourceFingerprint {
    // The path as given, as UTF-8 with invalid sequences replaced by U+FFFD.
    std::string path;
    std::uint64_t size = 0;
    // Nanoseconds since the Unix epoch; 0 for a time before it.
    uint128_t mtime_ns = 0;

    // Reads size and modification time of the file (following links).
    static std::expected<SourceFingerprint, std::error_code> from_path(const std::filesystem::path& path);

    // SipHash-1-3 (both keys zero) over the path's bytes, 0xFF, the size (8
    // bytes little-endian) and the modification time (16 bytes little-endian).
    // Stable across runs and machines: the cache's file names depend on it.
    std::uint64_t id() const;

    bool operator==(const SourceFingerprint&) const = default;
};

// What the payloads of a source are.
struct FrameSpec {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string pixel_format;

    bool operator==(const FrameSpec&) const = default;
};

// One cached frame in a blob.
struct FrameEntry {
    std::uint64_t offset = 0;
    std::uint32_t len = 0;
    // The cache's access counter at the frame's last append or lookup; the
    // lowest stamps are evicted first.
    std::uint64_t stamp = 0;

    bool operator==(const FrameEntry&) const = default;
};

// The persistent part of a source: what its manifest file holds.
struct SourceManifest {
    SourceFingerprint fingerprint;
    FrameSpec spec;
    // Blob offset where the next payload goes.
    std::uint64_t write_cursor = 0;
    std::map<std::int64_t, FrameEntry> index;

    bool operator==(const SourceManifest&) const = default;
};

// The manifest file's bytes: little-endian fixed-width integers, texts as a
// 64-bit length and UTF-8 bytes, then the entries (timestamp, offset, len,
// stamp), 64 + path + format + 28 per entry bytes in all.
std::vector<std::uint8_t> encode_manifest(const SourceManifest& manifest);

// Nothing when the bytes end early, hold a text that is not UTF-8, or claim
// more bytes than there are. Bytes after the last entry are ignored.
std::optional<SourceManifest> decode_manifest(std::span<const std::uint8_t> bytes);

// Capacity of the writer queue; frames beyond it are dropped.
inline constexpr std::size_t kWriterQueueCapacity = 256;

// A shared handle: copies refer to the same cache. Releasing the last handle
// lets the writer store every queued frame and rewrite every manifest, and
// waits for it to finish.
class FrameCache {
public:
    // Creates the directory (with missing parents) and starts the writer.
    static std::expected<FrameCache, DiskCacheError> create(const std::filesystem::path& dir,
                                                            std::uint64_t budget_bytes);
    static std::expected<FrameCache, DiskCacheError> with_channel_capacity(const std::filesystem::path& dir,
                                                                           std::uint64_t budget_bytes,
                                                                           std::size_t capacity);

    // Opens or creates the source's files. Frames cached in earlier runs are
    // kept only when both fingerprint and spec match.
    std::expected<std::uint64_t, DiskCacheError> register_source(SourceFingerprint fingerprint, FrameSpec spec) const;

    // A copy of the payload cached for (source, timestamp), or nothing.
    std::optional<std::vector<std::uint8_t>> get(std::uint64_t source_id, std::int64_t pts) const;

    // Queues the payload for the writer. Never blocks and never fails: the
    // payload is dropped when writes are paused by a full disk or the queue
    // is full. A frame already cached is never replaced.
    void cache_frame(std::uint64_t source_id, std::int64_t pts, std::vector<std::uint8_t> bytes) const;

    // False when another cache holds the directory and this one runs without
    // storage.
    bool has_storage() const;
    // True after the disk filled up, until a queued frame is stored again.
    bool writes_paused() const;
    // Sum of the payload lengths indexed over all registered sources.
    std::uint64_t used_bytes() const;

    struct Inner;

private:
    explicit FrameCache(std::shared_ptr<Inner> inner) : inner_(std::move(inner)) {}
    std::shared_ptr<Inner> inner_;
};

}  // namespace morvane::cache
