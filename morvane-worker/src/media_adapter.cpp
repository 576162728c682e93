#include "morvane/worker/media_adapter.hpp"

namespace morvane::ui::preview_worker {

namespace {

media::ThumbKind media_kind(ThumbKind kind) {
    switch (kind) {
        case ThumbKind::Video: return media::ThumbKind::Video;
        case ThumbKind::Audio: return media::ThumbKind::Audio;
        case ThumbKind::Image: return media::ThumbKind::Image;
    }
    return media::ThumbKind::Video;
}

}  // namespace

void MediaWorkerHandles::request_thumbnail(const std::filesystem::path& path, models::MediaId media, ThumbKind kind) {
    thumbnails_.request(media::ThumbRequest{path, media.value(), media_kind(kind)});
}

void MediaWorkerHandles::register_strips(models::MediaId media, const std::filesystem::path& path) {
    strips_.register_media(media.value(), path);
}

void MediaWorkerHandles::forget_thumbnail(models::MediaId media) { thumbnails_.forget(media.value()); }

}  // namespace morvane::ui::preview_worker
