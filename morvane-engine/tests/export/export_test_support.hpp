#pragma once
// Projects for the export tests, built through the model's own timeline
// operations, the fixture directory, and the ffmpeg tools' command lines.

#include "morvane/models/clip.hpp"
#include "morvane/models/media.hpp"
#include "morvane/models/project.hpp"
#include "morvane/models/track.hpp"

#include <cstdint>
#include <filesystem>
#include <string>

namespace morvane::engine::export_test {

// $MORVANE_FIXTURES/engine_export/<name>.
std::filesystem::path fixture(const std::string& name);

// Runs a command (arguments already quoted) and returns its standard output;
// standard error joins it when `with_stderr`.
std::string run(const std::string& command, bool with_stderr = false);

// The path in single quotes, for a command line.
std::string quoted(const std::filesystem::path& path);

struct ProjectBuilder {
    models::Project project;

    explicit ProjectBuilder(models::Rational rate = {30, 1});

    models::TrackId track(models::TrackKind kind);
    // A media source counting its ticks at `rate`.
    models::MediaId media(const std::filesystem::path& path, bool has_audio, std::uint32_t width = 0,
                          std::uint32_t height = 0, models::Rational rate = {30, 1}, std::int64_t duration = 3000);
    // A media clip from `start` for `length` timeline ticks, showing the
    // source from `source_start` (source ticks) for `source_length`, or for
    // `length` when that is negative.
    models::Clip& clip(models::TrackId track, models::MediaId media, std::int64_t start, std::int64_t length,
                       std::int64_t source_start = 0, std::int64_t source_length = -1);
    // A solid colour clip.
    models::Clip& solid(models::TrackId track, std::int64_t start, std::int64_t length);

    models::Track& track_mut(models::TrackId id) { return *project.timeline.track_mut(id); }
};

}  // namespace morvane::engine::export_test
