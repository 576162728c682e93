/*
 * Forwards thumbnail and strip requests to the tile services, unwrapping each media id to its raw
 * value and mapping the worker's thumbnail kind to the tiles' own.
 */
#include "morvane/worker/media_adapter.hpp"

namespace morvane::worker {

namespace {

tiles::ThumbKind media_kind(ThumbKind kind) {
    switch (kind) {
        case ThumbKind::Video: return tiles::ThumbKind::Video;
        case ThumbKind::Audio: return tiles::ThumbKind::Audio;
        case ThumbKind::Image: return tiles::ThumbKind::Image;
    }
    // Reached only by a value outside the three enumerators, which is then treated as video.
    return tiles::ThumbKind::Video;
}

}  // namespace

void MediaWorkerHandles::request_thumbnail(const std::filesystem::path& path, models::MediaId media, ThumbKind kind) {
    thumbnails_.request(tiles::ThumbRequest{path, media.value(), media_kind(kind)});
}

void MediaWorkerHandles::register_strips(models::MediaId media, const std::filesystem::path& path) {
    strips_.register_media(media.value(), path);
}

void MediaWorkerHandles::forget_thumbnail(models::MediaId media) { thumbnails_.forget(media.value()); }

}  // namespace morvane::worker
