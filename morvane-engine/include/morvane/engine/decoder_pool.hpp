#pragma once
// The open decoders, keyframe indexes and decoded stills that frame rendering
// reuses from one frame to the next: one decoder per clip (so consecutive
// frames of a clip decode forward without seeking), one keyframe index per
// media source shared by all its clips, and one decoded picture per image
// source, and the preview frames decoded last. At most `max_decoders`
// decoders stay open; the clip rendered least recently loses its decoder
// first.
//
// A pool belongs to one thread (the preview worker's engine, or one export
// job). References it hands out are valid until the next call on the pool.

#include "morvane/decoder/video/decoder.hpp"
#include "morvane/decoder/video/keyframe_indexer.hpp"
#include "morvane/engine/error.hpp"
#include "morvane/models/ids.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace morvane::engine {

// Exclusive use of a clip's decoder for one frame, with its media's index.
struct DecoderLease {
    decoder::Decoder& decoder;
    const decoder::KeyframeIndex& index;
};

// A decoded still image: RGBA8, straight alpha, rows top first, tightly
// packed. The bytes are shared with the pool and stay valid after the pool
// drops them.
struct StillPicture {
    std::shared_ptr<const std::vector<std::uint8_t>> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

class DecoderPool {
public:
    static constexpr std::size_t max_decoders = 64;
    // Stills are fitted into a square of this side, never enlarged.
    static constexpr std::uint32_t max_still_side = 4096;

    // An empty pool whose decoders all open with `mode`.
    static DecoderPool with_hw_accel(decoder::HwAccelMode mode);

    // The clip's decoder on `path` and the media's keyframe index. A decoder
    // opened on another file (the clip's media was relinked) is replaced, and
    // so is an index built from another file. Failures leave the pool as it
    // was for that clip and media, so the next frame tries again.
    std::expected<DecoderLease, EngineError> decoder_and_index(models::ClipId clip, models::MediaId media,
                                                               const std::filesystem::path& path);

    // The image at `path`, decoded once per media source and path.
    std::expected<StillPicture, EngineError> still(models::MediaId media, const std::filesystem::path& path);

    // The preview frames decoded last, by source id and stream timestamp,
    // at most `max_recent_frames` of them. A frame the prefetch decoded is
    // found here when the disk cache could not store it in time (its writer
    // is behind, the disk is full, another process holds the directory), so
    // the clip's decoder, already past it, need not seek back to reach it.
    static constexpr std::size_t max_recent_frames = 8;
    void keep_recent(std::uint64_t source_id, std::int64_t pts, const decoder::DecodedFrame& frame);
    std::optional<decoder::DecodedFrame> recent(std::uint64_t source_id, std::int64_t pts) const;

    // The clips whose files had stretches their decoders could not read (a
    // damaged or cut-short file: the last good picture held over them), in
    // the order first met, each once. A pool serves one export, so these are
    // the clips that export passed over.
    void note_unreadable(models::ClipId clip);
    const std::vector<models::ClipId>& unreadable_clips() const { return unreadable_; }

    // Empties all the tables (a project was replaced).
    void clear();
    // Closes the decoders of every clip not in `live_clips`; indexes and
    // stills stay.
    void retain_decoders(const std::unordered_set<models::ClipId>& live_clips);

    decoder::HwAccelMode hw_accel() const { return hw_accel_; }
    std::size_t decoder_count() const { return entries_.size(); }
    bool has_decoder(models::ClipId clip) const { return entries_.contains(clip); }
    // The file the clip's open decoder reads, if it has one.
    std::optional<std::filesystem::path> decoder_path(models::ClipId clip) const;
    // The media's shared index, if one was built.
    std::shared_ptr<const decoder::KeyframeIndex> index(models::MediaId media) const;
    std::size_t still_count() const { return stills_.size(); }

private:
    struct Entry {
        decoder::Decoder decoder;
        std::filesystem::path path;
        std::shared_ptr<const decoder::KeyframeIndex> index;
        std::uint64_t last_used = 0;
    };
    struct StillEntry {
        std::filesystem::path path;
        std::shared_ptr<const std::vector<std::uint8_t>> rgba;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
    };

    explicit DecoderPool(decoder::HwAccelMode mode) : hw_accel_(mode) {}

    std::unordered_map<models::ClipId, Entry> entries_;
    std::unordered_map<models::MediaId, std::shared_ptr<const decoder::KeyframeIndex>> indices_;
    std::unordered_map<models::MediaId, StillEntry> stills_;
    struct RecentFrame {
        std::uint64_t source_id = 0;
        std::int64_t pts = 0;
        decoder::DecodedFrame frame;
    };
    std::deque<RecentFrame> recent_;
    std::vector<models::ClipId> unreadable_;
    std::uint64_t clock_ = 0;
    decoder::HwAccelMode hw_accel_;
};

}  // namespace morvane::engine
