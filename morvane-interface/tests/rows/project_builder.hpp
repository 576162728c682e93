/*
 * Builds a model project in memory and projects it into the rows the interface shows. Each builder
 * holds one project that its calls add to: track and media hand back ids, media_source turns a
 * media id into clip content, and clip puts that content on a track. Tracks therefore come before
 * their clips, and media before media_source, which reads the rate from the stored source. rows
 * and clip_row project the state at the time of the call, so later changes need a new call.
 */
#pragma once
// Small projects for the projection tests, built through the model's own
// operations wherever they allow the case.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "morvane/interface/rows/projection.hpp"
#include "morvane/models/clip.hpp"
#include "morvane/models/generator.hpp"
#include "morvane/models/project.hpp"
#include "morvane/models/track.hpp"

namespace morvane::ui::test {

// duration counts units of rate, so the two belong together: the default 300 at 30/1 is ten
// seconds.
struct MediaSpec {
    std::filesystem::path path = "/media/shot.mp4";
    std::uint32_t width = 1920;
    std::uint32_t height = 1080;
    models::Rational rate{30, 1};
    std::int64_t duration = 300;  // at `rate`
    bool has_audio = true;
    bool is_image = false;
};

class ProjectBuilder {
public:
    explicit ProjectBuilder(models::Rational rate = {30, 1}) : project_("Demo", rate) {}

    models::Project& project() { return project_; }
    models::Rational rate() const { return project_.timeline.frame_rate; }

    models::TrackId track(models::TrackKind kind, std::string name = "Track") {
        auto id = project_.timeline.add_track(models::Track(models::TrackId::next(), kind, std::move(name)));
        EXPECT_TRUE(id.has_value());
        return *id;
    }

    // The default id is drawn afresh at each call; a test passes its own where it checks sorting
    // or the text of ids.
    models::MediaId media(const MediaSpec& spec = {}, models::MediaId id = models::MediaId::next()) {
        models::MediaSource source;
        source.id = id;
        source.path = spec.path;
        source.width = spec.width;
        source.height = spec.height;
        source.frame_rate = spec.rate;
        source.duration = {spec.duration, spec.rate};
        source.has_audio = spec.has_audio;
        source.is_image = spec.is_image;
        return project_.add_media(source);
    }

    models::TimeRange range(std::int64_t start, std::int64_t duration) const {
        return {{start, rate()}, {duration, rate()}};
    }

    // A clip placed with the model's checks.
    models::Clip& clip(models::TrackId track_id, models::ClipSource content, std::int64_t start,
                       std::int64_t duration) {
        auto id = project_.timeline.add_clip(
            track_id, models::Clip(models::ClipId::next(), std::move(content), range(start, duration)));
        EXPECT_TRUE(id.has_value());
        return *project_.timeline.clip_mut(*id);
    }

    // A clip the editing rules would refuse, as a damaged or older file may
    // hold it.
    models::Clip& clip_unchecked(models::TrackId track_id, models::ClipSource content, std::int64_t start,
                                 std::int64_t duration) {
        models::Clip clip(models::ClipId::next(), std::move(content), range(start, duration));
        // Read before the clip is moved into the map, because both entries below and the lookup
        // need it.
        const models::ClipId id = clip.id;
        project_.timeline.track_mut(track_id)->clips.emplace(id, std::move(clip));
        project_.timeline.clip_index.emplace(id, track_id);
        return *project_.timeline.clip_mut(id);
    }

    // start and duration count in the media's own rate, while clip takes timeline ticks. An id
    // without a stored source falls back to the timeline rate, so content for absent media can
    // still be built.
    models::ClipSource media_source(models::MediaId media, std::int64_t start, std::int64_t duration) const {
        const models::MediaSource* source = project_.media(media);
        const models::Rational rate = source != nullptr ? source->frame_rate : this->rate();
        return models::ClipSource::media(media, {{start, rate}, {duration, rate}});
    }

    // The rows of the project with a 1920 x 1080 canvas.
    Project rows(const projection::GeneratorSizes& sizes = {}, const projection::MissingMedia& missing = {},
                 const projection::ThumbnailLookup& thumbnails = {}) const {
        return projection::project_to_ui(project_, sizes, missing, {1920, 1080}, thumbnails);
    }

    // The row of the only clip on `track_id`.
    Clip clip_row(models::TrackId track_id, const projection::GeneratorSizes& sizes = {}) const {
        const Track track = projection::track_to_ui(project_, *project_.timeline.track(track_id), sizes);
        EXPECT_EQ(track.clips.size(), 1u);
        // The expectation above does not end the test, so a track without clips gives a default
        // row rather than front() on an empty vector.
        return track.clips.empty() ? Clip{} : track.clips.front();
    }

private:
    models::Project project_;
};

}  // namespace morvane::ui::test
