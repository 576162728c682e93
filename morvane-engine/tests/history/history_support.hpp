#pragma once
// A real project, frame cache and history to run edit actions against.

#include "morvane/cache/cache.hpp"
#include "morvane/engine/action/action.hpp"
#include "morvane/models/project.hpp"
#include "morvane/support/test/temp_dir.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace morvane::engine::testing {

using support::test::TempDir;

inline constexpr models::Rational kTimelineRate{24, 1};

inline models::RationalTime ticks(std::int64_t value) { return models::RationalTime{value, kTimelineRate}; }
inline models::TimeRange range(std::int64_t start, std::int64_t duration) {
    return models::TimeRange{ticks(start), ticks(duration)};
}

// An engine's edit state without the engine: a project at 24/1, a frame
// cache in a temporary directory, no project path and a history.
class EditFixture {
public:
    explicit EditFixture(std::size_t history_limit = 100);

    EditCtx ctx() { return EditCtx{project, *cache_, project_path, history}; }

    models::TrackId add_track(models::TrackKind kind, std::string name);
    // A 10-second video file at 24/1 with sound.
    models::MediaId add_media(std::string path);
    // A media clip showing the media's first `duration` ticks from `start`.
    models::ClipId add_clip(models::TrackId track, models::MediaId media, std::int64_t start, std::int64_t duration);

    models::Project project{"untitled", kTimelineRate};
    std::optional<std::filesystem::path> project_path;
    History history;

private:
    TempDir dir_;
    std::optional<cache::FrameCache> cache_;
};

}  // namespace morvane::engine::testing
