#pragma once
// The edit worker's view of the strip and thumbnail workers: registrations,
// thumbnail requests and evictions forwarded to their handles.

#include "morvane/tiles/strip_worker.hpp"
#include "morvane/tiles/thumbnails.hpp"
#include "morvane/worker/sink.hpp"

#include <filesystem>

namespace morvane::worker {

class MediaWorkerHandles final : public MediaWorkers {
public:
    MediaWorkerHandles(tiles::StripHandle strips, tiles::ThumbnailHandle thumbnails)
        : strips_(std::move(strips)), thumbnails_(std::move(thumbnails)) {}

    void request_thumbnail(const std::filesystem::path& path, models::MediaId media, ThumbKind kind) override;
    void register_strips(models::MediaId media, const std::filesystem::path& path) override;
    void forget_thumbnail(models::MediaId media) override;

private:
    tiles::StripHandle strips_;
    tiles::ThumbnailHandle thumbnails_;
};

}  // namespace morvane::worker
