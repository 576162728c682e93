#pragma once
// The byte offset and timestamp of every MP3 frame of a file, so that an
// audio reader can seek to a known frame boundary with a known timestamp
// (timestamp seeking in MP3 is coarse).

#include "morvane/decoder/error.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <vector>

namespace morvane::decoder::audio {

struct Mp3IndexEntry {
    std::int64_t pts = 0;  // packet timestamp in the stream's time base
    std::int64_t pos = 0;  // byte offset of the packet in the file

    friend bool operator==(const Mp3IndexEntry&, const Mp3IndexEntry&) = default;
};

class Mp3SeekIndex {
public:
    // One demuxing pass over the whole file on a private demuxer context; no
    // decoding. Fails with Unsupported "stream is not MP3" for other codecs and
    // "no byte-positioned MP3 frames found" when no packet has a byte position.
    static std::expected<Mp3SeekIndex, DecodeError> build(const std::filesystem::path& path);

    // Builds an index from entries in any order (sorted by pts, the first-read
    // entry of each timestamp kept); nothing when there are none.
    static std::optional<Mp3SeekIndex> from_entries(std::vector<Mp3IndexEntry> entries,
                                                    std::optional<std::int64_t> end_pts = std::nullopt);

    // Sorted by pts ascending, timestamps unique, never empty.
    const std::vector<Mp3IndexEntry>& entries() const { return entries_; }

    // Where the sound ends when the file is read from its start, in the
    // stream's time base: the demuxer then asks the decoder to drop the
    // encoder's padding after the last real sample (the gapless information
    // of the LAME header), which it cannot do for packets read after a byte
    // seek, whose timestamps it does not know. Absent when it asks for no
    // such drop.
    std::optional<std::int64_t> end_pts() const { return end_pts_; }

    // The last entry whose pts is at most `key`; the first entry when none is.
    const Mp3IndexEntry& entry_at_or_before(std::int64_t key) const;

private:
    Mp3SeekIndex(std::vector<Mp3IndexEntry> entries, std::optional<std::int64_t> end_pts)
        : entries_(std::move(entries)), end_pts_(end_pts) {}
    std::vector<Mp3IndexEntry> entries_;
    std::optional<std::int64_t> end_pts_;
};

}  // namespace morvane::decoder::audio
