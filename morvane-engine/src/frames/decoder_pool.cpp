/*
 * Keeps decoding work for reuse: an open decoder per clip, a keyframe index and a decoded still
 * per media, and a short queue of recent frames. A decoder request settles the index first, then
 * opens or reuses the clip's decoder, stamps it with a running clock and closes the least recently
 * used decoders over the limit. Decoders and stills are reused only while their stored path
 * matches the requested one, so a relinked file replaces them. No lock is taken here, so calls
 * must not overlap.
 */
#include "morvane/engine/decoder_pool.hpp"

#include "morvane/decoder/image.hpp"
#include "morvane/models/media.hpp"

#include <algorithm>
#include <utility>

namespace morvane::engine {

DecoderPool DecoderPool::with_hw_accel(decoder::HwAccelMode mode) { return DecoderPool(mode); }

std::expected<DecoderLease, EngineError> DecoderPool::decoder_and_index(models::ClipId clip, models::MediaId media,
                                                                        const std::filesystem::path& path) {
    // An index describes the file it was built from; after a relink the
    // media's old index would seek to keyframes of the wrong file.
    std::shared_ptr<const decoder::KeyframeIndex> index;
    if (auto found = indices_.find(media); found != indices_.end() && found->second->belongs_to(path)) {
        index = found->second;
    }

    // Decoders belong to clips and indices to media: two clips of one file each have a decoder but
    // share the index.
    auto entry = entries_.find(clip);
    if (entry == entries_.end() || !models::same_path_components(entry->second.path, path)) {
        // A failed open returns before the maps change, so the clip's former decoder and the
        // media's former index stay stored.
        auto opened = decoder::Decoder::open_with(path, hw_accel_);
        if (!opened) return std::unexpected(EngineError(std::move(opened.error())));
        // Opening scans the file's keyframes already; a media without an
        // index takes that scan instead of reading the whole file again.
        if (!index) index = std::make_shared<const decoder::KeyframeIndex>(opened->keyframe_index());
        // Replacing the entry closes a decoder left on the clip's old file.
        entry = entries_.insert_or_assign(clip, Entry{std::move(*opened), path, index, 0}).first;
    } else if (!index) {
        // Reached when the clip's decoder has the right path but the media's index is absent or
        // describes another file.
        index = std::make_shared<const decoder::KeyframeIndex>(entry->second.decoder.keyframe_index());
    }
    indices_.insert_or_assign(media, index);
    entry->second.index = index;

    // Uses of clips A, B, A get the stamps 1, 2, 3, so B, last stamped 2, is closed before A.
    ++clock_;
    entry->second.last_used = clock_;

    while (entries_.size() > max_decoders) {
        auto oldest = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            // The requested clip is passed over because its entry is looked up again for the lease
            // below. Another entry must exist for the erase, so max_decoders has to be at least 1.
            if (it->first == clip) continue;
            if (oldest == entries_.end() || it->second.last_used < oldest->second.last_used) oldest = it;
        }
        entries_.erase(oldest);
    }

    // Erasing other nodes leaves this one where it is.
    Entry& current = entries_.find(clip)->second;
    return DecoderLease{current.decoder, *current.index};
}

std::expected<StillPicture, EngineError> DecoderPool::still(models::MediaId media, const std::filesystem::path& path) {
    if (auto found = stills_.find(media);
        found != stills_.end() && models::same_path_components(found->second.path, path)) {
        return StillPicture{found->second.rgba, found->second.width, found->second.height};
    }
    auto image = decoder::decode_image(path, max_still_side, max_still_side);
    if (!image) return std::unexpected(EngineError(std::move(image.error())));
    auto rgba = std::make_shared<const std::vector<std::uint8_t>>(std::move(image->pixels));
    // The stored entry takes its share of the pixels before the return moves the pointer away;
    // both then refer to one constant buffer.
    stills_.insert_or_assign(media, StillEntry{path, rgba, image->width, image->height});
    return StillPicture{std::move(rgba), image->width, image->height};
}

void DecoderPool::keep_recent(std::uint64_t source_id, std::int64_t pts, const decoder::DecodedFrame& frame) {
    const auto same = [&](const RecentFrame& kept) { return kept.source_id == source_id && kept.pts == pts; };
    // A duplicate keeps its place in the queue, so frames leave in order of arrival, however
    // recently they were asked for.
    if (std::any_of(recent_.begin(), recent_.end(), same)) return;
    recent_.push_back(RecentFrame{source_id, pts, frame});
    while (recent_.size() > max_recent_frames) recent_.pop_front();
}

std::optional<decoder::DecodedFrame> DecoderPool::recent(std::uint64_t source_id, std::int64_t pts) const {
    for (const RecentFrame& kept : recent_) {
        if (kept.source_id == source_id && kept.pts == pts) return kept.frame;
    }
    return std::nullopt;
}

void DecoderPool::note_unreadable(models::ClipId clip) {
    if (std::ranges::find(unreadable_, clip) == unreadable_.end()) unreadable_.push_back(clip);
}

void DecoderPool::clear() {
    unreadable_.clear();
    entries_.clear();
    indices_.clear();
    stills_.clear();
    recent_.clear();
}

// Only decoders are dropped; the indices stay, so another clip on the same file can still use
// them.
void DecoderPool::retain_decoders(const std::unordered_set<models::ClipId>& live_clips) {
    std::erase_if(entries_, [&](const auto& item) { return !live_clips.contains(item.first); });
}

std::optional<std::filesystem::path> DecoderPool::decoder_path(models::ClipId clip) const {
    auto found = entries_.find(clip);
    if (found == entries_.end()) return std::nullopt;
    return found->second.path;
}

// Returns the index stored last for the media without comparing paths, unlike decoder_and_index.
std::shared_ptr<const decoder::KeyframeIndex> DecoderPool::index(models::MediaId media) const {
    auto found = indices_.find(media);
    return found == indices_.end() ? nullptr : found->second;
}

}  // namespace morvane::engine
