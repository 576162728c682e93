#include "morvane/cache/cache.hpp"

#include "diskcache/siphash.hpp"
#include "morvane/support/channel.hpp"
#include "morvane/support/log.hpp"
#include "morvane/support/thread_name.hpp"
#include "morvane/support/unique_fd.hpp"
#include "morvane/support/utf8.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

#include <fmt/format.h>

namespace morvane::cache {

namespace fs = std::filesystem;
namespace log = morvane::support::log;
using support::UniqueFd;

namespace {

constexpr std::string_view kLogTarget = "morvane_cache::diskcache::cache";
constexpr std::string_view kWriterThreadName = "frame-cache-writer";
// Held with flock for as long as a cache owns the directory.
constexpr std::string_view kLockFileName = "cache.lock";
constexpr std::uint32_t kAppendsPerFlush = 64;
constexpr std::size_t kEntryBytes = 28;

std::error_code errno_code(int value) { return std::error_code(value, std::system_category()); }

bool is_disk_full(std::error_code code) {
    return code == std::errc::no_space_on_device ||
           (code.category() == std::system_category() && code.value() == ENOSPC);
}

// ---- little-endian bytes -----------------------------------------------

template <class T>
void put_le(std::vector<std::uint8_t>& out, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put_text(std::vector<std::uint8_t>& out, const std::string& text) {
    put_le<std::uint64_t>(out, text.size());
    out.insert(out.end(), text.begin(), text.end());
}

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t remaining() const { return bytes_.size() - pos_; }

    template <class T>
    bool le(T& value) {
        if (remaining() < sizeof(T)) return false;
        T v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(static_cast<T>(bytes_[pos_ + i]) << (8 * i));
        pos_ += sizeof(T);
        value = v;
        return true;
    }

    // The length is checked against what is left before anything is
    // allocated, so a damaged length cannot ask for gigabytes.
    bool text(std::string& value) {
        std::uint64_t n = 0;
        if (!le(n) || n > remaining()) return false;
        const std::string_view part(reinterpret_cast<const char*>(bytes_.data() + pos_), static_cast<std::size_t>(n));
        if (!support::is_valid_utf8(part)) return false;
        value.assign(part);
        pos_ += part.size();
        return true;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// ---- owned handles -----------------------------------------------------

class ReadOnlyMap {
public:
    ReadOnlyMap(void* addr, std::size_t len) : addr_(addr), len_(len) {}
    ReadOnlyMap(ReadOnlyMap&& other) noexcept
        : addr_(std::exchange(other.addr_, nullptr)), len_(std::exchange(other.len_, 0)) {}
    ReadOnlyMap& operator=(ReadOnlyMap&& other) noexcept {
        if (this != &other) {
            release();
            addr_ = std::exchange(other.addr_, nullptr);
            len_ = std::exchange(other.len_, 0);
        }
        return *this;
    }
    ReadOnlyMap(const ReadOnlyMap&) = delete;
    ReadOnlyMap& operator=(const ReadOnlyMap&) = delete;
    ~ReadOnlyMap() { release(); }

    const std::uint8_t* data() const { return static_cast<const std::uint8_t*>(addr_); }
    std::size_t size() const { return len_; }

private:
    void release() {
        if (addr_) ::munmap(addr_, len_);
        addr_ = nullptr;
    }
    void* addr_;
    std::size_t len_;
};

// ---- file helpers ------------------------------------------------------

std::expected<std::vector<std::uint8_t>, std::error_code> read_all(int fd) {
    std::vector<std::uint8_t> out;
    std::uint8_t chunk[64 * 1024];
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errno_code(errno));
        }
        if (got == 0) return out;
        out.insert(out.end(), chunk, chunk + got);
    }
}

std::error_code write_all_at(int fd, std::span<const std::uint8_t> bytes, std::uint64_t offset) {
    while (!bytes.empty()) {
        ssize_t put = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (put < 0) {
            if (errno == EINTR) continue;
            return errno_code(errno);
        }
        if (put == 0) return errno_code(EIO);
        bytes = bytes.subspan(static_cast<std::size_t>(put));
        offset += static_cast<std::uint64_t>(put);
    }
    return {};
}

std::expected<std::uint64_t, std::error_code> file_length(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::unexpected(errno_code(errno));
    return static_cast<std::uint64_t>(st.st_size);
}

// Writes the file completely under a temporary name and renames it over the
// target, so the target is always either the old or the new complete file.
std::error_code replace_file(const fs::path& target, const fs::path& temp, std::span<const std::uint8_t> bytes) {
    UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd) return errno_code(errno);
    std::error_code error = write_all_at(fd.get(), bytes, 0);
    if (const std::error_code closed = fd.close(); closed && !error) error = closed;
    if (!error && ::rename(temp.c_str(), target.c_str()) != 0) error = errno_code(errno);
    // A partial temporary file only takes space, which matters most when the
    // disk is full.
    if (error) ::unlink(temp.c_str());
    return error;
}

std::string blob_name(std::uint64_t id) { return fmt::format("{:016x}.yuv", id); }
std::string idx_name(std::uint64_t id) { return fmt::format("{:016x}.idx", id); }
std::string idx_temp_name(std::uint64_t id) { return fmt::format("{:016x}.idx.tmp", id); }

// ---- state -------------------------------------------------------------

struct SourceCache {
    SourceManifest manifest;
    UniqueFd blob;
    fs::path blob_path;
    fs::path idx_path;
    std::uint64_t bytes = 0;
    std::uint64_t mapped_len = 0;
    std::optional<ReadOnlyMap> map;
};

struct CacheState {
    fs::path dir;
    std::uint64_t budget_bytes = 0;
    std::uint64_t used_bytes = 0;
    std::map<std::uint64_t, SourceCache> sources;
    std::uint64_t seq = 0;
    std::uint32_t appends_since_flush = 0;
};

// Everything the callers and the writer thread share. One mutex guards the
// whole state; `paused` lives outside it so that queueing never locks.
struct Shared {
    std::mutex mutex;
    CacheState state;
    std::atomic<bool> paused{false};
    std::atomic<bool> writer_failed{false};
};

struct WriterCmd {
    std::uint64_t source_id;
    std::int64_t pts;
    std::vector<std::uint8_t> bytes;
};

std::uint64_t saturating_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

// Rewrites every registered source's manifest. Caller holds the lock.
void flush_all(CacheState& state, std::atomic<bool>& paused) {
    bool disk_full = false;
    for (auto& [id, source] : state.sources) {
        auto bytes = encode_manifest(source.manifest);
        std::error_code error = replace_file(source.idx_path, state.dir / idx_temp_name(id), bytes);
        if (!error) continue;
        if (is_disk_full(error)) {
            disk_full = true;
            log::warn(kLogTarget, "frame-cache manifest flush hit disk full; pausing writes",
                      {log::field("error", error.message())});
        } else {
            log::warn(kLogTarget, "frame-cache manifest flush failed", {log::field("error", error.message())});
        }
    }
    if (disk_full) paused.store(true, std::memory_order_release);
}

// Forgets the least recently used entries until at least a tenth of the
// indexed bytes is gone and the rest fits the budget. Blob files keep their
// bytes; only the index shrinks.
void evict(CacheState& state) {
    struct Candidate {
        std::uint64_t stamp;
        std::uint64_t source_id;
        std::int64_t pts;
        std::uint32_t len;
    };
    std::vector<Candidate> candidates;
    for (const auto& [id, source] : state.sources)
        for (const auto& [pts, entry] : source.manifest.index) candidates.push_back({entry.stamp, id, pts, entry.len});
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.stamp < b.stamp; });

    const auto target = static_cast<std::uint64_t>(static_cast<double>(state.used_bytes) * 0.1);
    std::uint64_t removed = 0;
    for (const auto& c : candidates) {
        if (removed >= target && saturating_sub(state.used_bytes, removed) <= state.budget_bytes) break;
        auto& source = state.sources.at(c.source_id);
        if (source.manifest.index.erase(c.pts) == 1) {
            source.bytes = saturating_sub(source.bytes, c.len);
            removed += c.len;
        }
    }
    state.used_bytes = saturating_sub(state.used_bytes, removed);
}

void handle_append(CacheState& state, std::atomic<bool>& paused, WriterCmd& cmd) {
    state.seq += 1;
    auto it = state.sources.find(cmd.source_id);
    if (it == state.sources.end()) return;
    SourceCache& source = it->second;
    // An existing frame is never replaced.
    if (source.manifest.index.contains(cmd.pts)) return;
    // An entry records the length in 32 bits; a larger payload cannot be
    // indexed, and storing it would only waste disk.
    if (cmd.bytes.size() > std::numeric_limits<std::uint32_t>::max()) return;

    const std::uint64_t offset = source.manifest.write_cursor;
    std::error_code error = write_all_at(source.blob.get(), cmd.bytes, offset);
    if (!error) {
        const auto len = static_cast<std::uint32_t>(cmd.bytes.size());
        source.manifest.index.emplace(cmd.pts, FrameEntry{offset, len, state.seq});
        source.manifest.write_cursor += len;
        source.bytes += len;
        paused.store(false, std::memory_order_release);
        state.used_bytes += len;
        if (++state.appends_since_flush >= kAppendsPerFlush) {
            flush_all(state, paused);
            state.appends_since_flush = 0;
        }
        if (state.used_bytes > state.budget_bytes) evict(state);
        return;
    }

    // Skip over whatever part of the payload did reach the blob.
    if (auto length = file_length(source.blob.get())) source.manifest.write_cursor = *length;
    std::vector<log::Field> fields{log::field("source_id", cmd.source_id), log::field("pts", cmd.pts),
                                   log::field("error", error.message())};
    if (is_disk_full(error)) {
        log::warn(kLogTarget, "frame-cache blob write hit disk full; pausing writes", std::move(fields));
        paused.store(true, std::memory_order_release);
    } else {
        log::warn(kLogTarget, "frame-cache append failed", std::move(fields));
    }
}

// The writer thread's body: handles commands until every sender is gone and
// the queue is drained, then writes every manifest once more.
void writer_loop(support::Receiver<WriterCmd> receiver, Shared& shared) {
    while (auto cmd = receiver.recv()) {
        std::lock_guard lock(shared.mutex);
        handle_append(shared.state, shared.paused, *cmd);
    }
    std::lock_guard lock(shared.mutex);
    flush_all(shared.state, shared.paused);
}

// A source registered again with another frame spec: its old frames can
// never be served, so its blob goes (keeping disk use near the budget) and so
// does its manifest, which would otherwise index the new blob's bytes as old
// frames after a crash.
void remove_stale_files(const fs::path& dir, std::uint64_t id) {
    for (const auto& name : {blob_name(id), idx_name(id)}) {
        fs::path path = dir / name;
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            log::warn(kLogTarget, "frame-cache could not remove a stale file",
                      {log::field("path", path.string()), log::field("error", errno_code(errno).message())});
        }
    }
    log::info(kLogTarget, "frame-cache source registered with another frame spec; old frames removed",
              {log::field("source_id", id)});
}

}  // namespace

// ---- manifest ----------------------------------------------------------

std::vector<std::uint8_t> encode_manifest(const SourceManifest& manifest) {
    std::vector<std::uint8_t> out;
    out.reserve(64 + manifest.fingerprint.path.size() + manifest.spec.pixel_format.size() +
                kEntryBytes * manifest.index.size());
    put_text(out, manifest.fingerprint.path);
    put_le<std::uint64_t>(out, manifest.fingerprint.size);
    put_le<uint128_t>(out, manifest.fingerprint.mtime_ns);
    put_le<std::uint32_t>(out, manifest.spec.width);
    put_le<std::uint32_t>(out, manifest.spec.height);
    put_text(out, manifest.spec.pixel_format);
    put_le<std::uint64_t>(out, manifest.write_cursor);
    put_le<std::uint64_t>(out, manifest.index.size());
    for (const auto& [pts, entry] : manifest.index) {
        put_le<std::int64_t>(out, pts);
        put_le<std::uint64_t>(out, entry.offset);
        put_le<std::uint32_t>(out, entry.len);
        put_le<std::uint64_t>(out, entry.stamp);
    }
    return out;
}

std::optional<SourceManifest> decode_manifest(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    SourceManifest m;
    std::uint64_t count = 0;
    if (!in.text(m.fingerprint.path) || !in.le(m.fingerprint.size) || !in.le(m.fingerprint.mtime_ns) ||
        !in.le(m.spec.width) || !in.le(m.spec.height) || !in.text(m.spec.pixel_format) || !in.le(m.write_cursor) ||
        !in.le(count))
        return std::nullopt;
    if (count > in.remaining() / kEntryBytes) return std::nullopt;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::int64_t pts = 0;
        FrameEntry entry;
        if (!in.le(pts) || !in.le(entry.offset) || !in.le(entry.len) || !in.le(entry.stamp)) return std::nullopt;
        m.index.insert_or_assign(pts, entry);
    }
    return m;
}

// ---- fingerprint -------------------------------------------------------

std::expected<SourceFingerprint, std::error_code> SourceFingerprint::from_path(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::unexpected(errno_code(errno));
    SourceFingerprint f;
    f.path = support::utf8_lossy(path.native());
    f.size = static_cast<std::uint64_t>(st.st_size);
    if (st.st_mtim.tv_sec >= 0)
        f.mtime_ns =
            static_cast<uint128_t>(st.st_mtim.tv_sec) * 1000000000u + static_cast<uint128_t>(st.st_mtim.tv_nsec);
    return f;
}

std::uint64_t SourceFingerprint::id() const {
    detail::SipHasher hasher(0, 0, 1, 3);
    hasher.write({reinterpret_cast<const std::uint8_t*>(path.data()), path.size()});
    const std::uint8_t separator = 0xFF;
    hasher.write({&separator, 1});
    std::vector<std::uint8_t> numbers;
    put_le<std::uint64_t>(numbers, size);
    put_le<uint128_t>(numbers, mtime_ns);
    hasher.write(numbers);
    return hasher.finish();
}

// ---- the cache ---------------------------------------------------------

struct FrameCache::Inner {
    // Null when another cache holds the directory: this one has no storage.
    std::shared_ptr<Shared> shared;
    std::optional<support::Sender<WriterCmd>> sender;
    std::thread writer;
    UniqueFd lock_file;

    Inner() = default;
    Inner(const Inner&) = delete;
    Inner& operator=(const Inner&) = delete;

    ~Inner() {
        // Closing the queue lets the writer store what is queued, rewrite
        // every manifest and end.
        sender.reset();
        if (writer.joinable()) writer.join();
        if (shared && shared->writer_failed.load())
            log::warn(kLogTarget, "frame-cache writer thread panicked during shutdown");
        lock_file.reset();
    }
};

std::expected<FrameCache, DiskCacheError> FrameCache::create(const fs::path& dir, std::uint64_t budget_bytes) {
    return with_channel_capacity(dir, budget_bytes, kWriterQueueCapacity);
}

std::expected<FrameCache, DiskCacheError> FrameCache::with_channel_capacity(const fs::path& dir,
                                                                            std::uint64_t budget_bytes,
                                                                            std::size_t capacity) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return std::unexpected(DiskCacheError::io(ec));
    if (!fs::is_directory(dir, ec)) return std::unexpected(DiskCacheError::io(ec ? ec : errno_code(ENOTDIR)));

    auto inner = std::make_shared<Inner>();
    const fs::path lock_path = dir / kLockFileName;
    inner->lock_file = UniqueFd(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (!inner->lock_file) return std::unexpected(DiskCacheError::io_from_errno(errno));
    // Two caches on one directory would append to the same blobs and
    // overwrite each other's manifests; the later one does without storage.
    if (::flock(inner->lock_file.get(), LOCK_EX | LOCK_NB) != 0) {
        log::warn(kLogTarget, "frame-cache directory is in use by another process; running without a cache",
                  {log::field("path", dir.string()), log::field("error", errno_code(errno).message())});
        inner->lock_file.reset();
        return FrameCache(std::move(inner));
    }

    auto shared = std::make_shared<Shared>();
    shared->state.dir = dir;
    shared->state.budget_bytes = budget_bytes;
    auto [sender, receiver] = support::bounded<WriterCmd>(capacity);
    try {
        inner->writer = std::thread([shared, receiver = std::move(receiver)]() mutable {
            support::set_current_thread_name(kWriterThreadName);
            try {
                writer_loop(std::move(receiver), *shared);
            } catch (...) {
                shared->writer_failed.store(true);
            }
        });
    } catch (const std::system_error& e) {
        return std::unexpected(DiskCacheError::io(e.code(), "spawn frame-cache writer"));
    }
    inner->shared = std::move(shared);
    inner->sender.emplace(std::move(sender));
    return FrameCache(std::move(inner));
}

std::expected<std::uint64_t, DiskCacheError> FrameCache::register_source(SourceFingerprint fingerprint,
                                                                         FrameSpec spec) const {
    const std::uint64_t id = fingerprint.id();
    if (!inner_->shared) return id;
    std::lock_guard lock(inner_->shared->mutex);
    CacheState& state = inner_->shared->state;

    if (auto it = state.sources.find(id); it != state.sources.end()) {
        const SourceManifest& current = it->second.manifest;
        if (current.fingerprint == fingerprint && current.spec == spec) return id;
        const bool same_file = current.fingerprint == fingerprint;
        state.used_bytes = saturating_sub(state.used_bytes, it->second.bytes);
        state.sources.erase(it);
        if (same_file) remove_stale_files(state.dir, id);
    }

    SourceCache source;
    source.blob_path = state.dir / blob_name(id);
    source.idx_path = state.dir / idx_name(id);

    std::optional<SourceManifest> reused;
    // A manifest file left in place that this source does not use.
    bool other_manifest = false;
    if (UniqueFd idx(::open(source.idx_path.c_str(), O_RDONLY | O_CLOEXEC)); idx) {
        auto bytes = read_all(idx.get());
        if (!bytes) return std::unexpected(DiskCacheError::io(bytes.error()));
        idx.reset();
        auto decoded = decode_manifest(*bytes);
        if (decoded && decoded->fingerprint == fingerprint && decoded->spec == spec)
            reused = std::move(*decoded);
        else if (decoded && decoded->fingerprint == fingerprint)
            remove_stale_files(state.dir, id);
        else
            other_manifest = true;
    }
    if (reused) {
        source.manifest = std::move(*reused);
    } else {
        source.manifest.fingerprint = std::move(fingerprint);
        source.manifest.spec = std::move(spec);
    }

    source.blob = UniqueFd(::open(source.blob_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (!source.blob) return std::unexpected(DiskCacheError::io_from_errno(errno));
    auto length = file_length(source.blob.get());
    if (!length) return std::unexpected(DiskCacheError::io(length.error()));

    // A blob shorter than its manifest claims cannot back that manifest's
    // entries, nor can a blob back an entry that ends past it.
    auto& m = source.manifest;
    if (!m.index.empty() && *length < m.write_cursor) m.index.clear();
    std::uint64_t indexed_end = 0;
    std::erase_if(m.index, [&](const auto& item) {
        std::uint64_t end = 0;
        if (__builtin_add_overflow(item.second.offset, static_cast<std::uint64_t>(item.second.len), &end) ||
            end > *length)
            return true;
        indexed_end = std::max(indexed_end, end);
        return false;
    });
    // Bytes past the last indexed frame were appended after the manifest was
    // last written, by a process that died before its next flush, or belong
    // to evicted frames: nothing can serve them again. Left there, every
    // crash would add its lost frames to the disk use, beyond the budget.
    // Only while a manifest this source cannot use is on disk (damaged, or
    // another file's whose id collides) does the blob stay as it is: that
    // manifest may index these bytes until the next flush replaces it.
    if (*length > indexed_end && !other_manifest) {
        if (::ftruncate(source.blob.get(), static_cast<off_t>(indexed_end)) == 0) {
            log::info(kLogTarget, "frame-cache reclaimed blob bytes no manifest entry indexes",
                      {log::field("source_id", id), log::field("bytes", *length - indexed_end)});
            *length = indexed_end;
        } else {
            log::warn(kLogTarget, "frame-cache could not reclaim unindexed blob bytes",
                      {log::field("source_id", id), log::field("error", errno_code(errno).message())});
        }
    }
    // New payloads always go behind everything the blob holds.
    m.write_cursor = *length;

    // Stamps read from a manifest come from earlier runs; continuing the
    // counter past them keeps their frames older than anything added now.
    for (const auto& [pts, entry] : m.index) {
        source.bytes += entry.len;
        state.seq = std::max(state.seq, entry.stamp);
    }
    state.used_bytes += source.bytes;
    state.sources.insert_or_assign(id, std::move(source));
    return id;
}

std::optional<std::vector<std::uint8_t>> FrameCache::get(std::uint64_t source_id, std::int64_t pts) const {
    if (!inner_->shared) return std::nullopt;
    std::lock_guard lock(inner_->shared->mutex);
    CacheState& state = inner_->shared->state;
    state.seq += 1;
    auto it = state.sources.find(source_id);
    if (it == state.sources.end()) return std::nullopt;
    SourceCache& source = it->second;
    auto entry = source.manifest.index.find(pts);
    if (entry == source.manifest.index.end()) return std::nullopt;

    if (!source.map || source.mapped_len < source.manifest.write_cursor) {
        UniqueFd fd(::open(source.blob_path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd) return std::nullopt;
        auto length = file_length(fd.get());
        if (!length) return std::nullopt;
        if (*length > 0) {
            if (*length > std::numeric_limits<std::size_t>::max()) return std::nullopt;
            void* addr = ::mmap(nullptr, static_cast<std::size_t>(*length), PROT_READ, MAP_SHARED, fd.get(), 0);
            if (addr == MAP_FAILED) return std::nullopt;
            source.map.emplace(addr, static_cast<std::size_t>(*length));
            source.mapped_len = *length;
        }
    }
    if (!source.map) return std::nullopt;
    const FrameEntry& e = entry->second;
    std::uint64_t end = 0;
    if (__builtin_add_overflow(e.offset, static_cast<std::uint64_t>(e.len), &end) || end > source.map->size())
        return std::nullopt;
    entry->second.stamp = state.seq;
    const std::uint8_t* begin = source.map->data() + e.offset;
    return std::vector<std::uint8_t>(begin, begin + e.len);
}

void FrameCache::cache_frame(std::uint64_t source_id, std::int64_t pts, std::vector<std::uint8_t> bytes) const {
    if (!inner_->shared || !inner_->sender) return;
    if (inner_->shared->paused.load(std::memory_order_acquire)) return;
    // A full queue or a gone writer sheds the frame: the caller never waits.
    (void)inner_->sender->try_send(WriterCmd{source_id, pts, std::move(bytes)});
}

bool FrameCache::has_storage() const { return inner_->shared != nullptr; }

bool FrameCache::writes_paused() const {
    return inner_->shared && inner_->shared->paused.load(std::memory_order_acquire);
}

std::uint64_t FrameCache::used_bytes() const {
    if (!inner_->shared) return 0;
    std::lock_guard lock(inner_->shared->mutex);
    return inner_->shared->state.used_bytes;
}

}  // namespace morvane::cache
