/*
 * Fills a project for edit tests by writing to the model directly, so set-up leaves nothing in the
 * undo history. The ids returned by add_track and add_media feed add_clip. A refusal by the cache
 * or the timeline is thrown, since these helpers return plain ids.
 */
#include "history_support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <system_error>

namespace morvane::engine::testing {

EditFixture::EditFixture(std::size_t history_limit) : history(history_limit) {
    auto cache = cache::FrameCache::create(dir_.path() / "cache", 1 << 20);
    if (!cache) throw std::runtime_error(cache.error().message());
    cache_.emplace(std::move(*cache));
}

models::TrackId EditFixture::add_track(models::TrackKind kind, std::string name) {
    auto added = project.timeline.add_track(models::Track(models::TrackId::next(), kind, std::move(name)));
    if (!added) throw std::runtime_error(added.error().message());
    return *added;
}

models::MediaId EditFixture::add_media(std::string path) {
    models::MediaSource source;
    source.id = models::MediaId::next();
    source.path = std::move(path);
    source.width = 640;
    source.height = 360;
    source.frame_rate = kTimelineRate;
    // 240 ticks at 24 per second make the 10 seconds.
    source.duration = ticks(240);
    source.has_audio = true;
    return project.add_media(std::move(source));
}

models::ClipId EditFixture::add_clip(models::TrackId track, models::MediaId media, std::int64_t start,
                                     std::int64_t duration) {
    // The source range begins at 0 wherever the clip sits: start 10 and duration 120 show source
    // ticks 0 to 119 on timeline ticks 10 to 129.
    models::Clip clip(models::ClipId::next(), models::ClipSource::media(media, range(0, duration)),
                      range(start, duration));
    auto added = project.timeline.add_clip(track, std::move(clip));
    if (!added) throw std::runtime_error(added.error().message());
    return *added;
}

}  // namespace morvane::engine::testing
