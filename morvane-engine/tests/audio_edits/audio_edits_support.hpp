#pragma once
// Projects over the generated voice, music and click fixtures, with the
// engine's dispatch and history around them.

#include "history_support.hpp"
#include "morvane/commands/command.hpp"
#include "morvane/engine/action/dispatch.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace morvane::engine::testing {

// A file the fixture script generated.
std::filesystem::path fixture(const std::string& name);

// The length of a fixture's sound in seconds, counted by reading it.
double sound_seconds(const std::filesystem::path& path);

// Runs commands as the engine does: dispatch, then record the inverse.
struct AudioEditor {
    EditFixture f;

    std::expected<Dispatched, EngineError> dispatch_only(commands::EditCommand command);
    std::expected<ApplyOutcome, EngineError> run(commands::EditCommand command);
    bool undo();
    bool redo();

    // A pool entry for `path` whose source ticks count at `rate`.
    models::MediaId add_media(const std::filesystem::path& path, models::Rational rate, std::int64_t duration_ticks,
                              bool has_audio = true);
    // A media clip of `source` (ticks at `source_rate`) over `timeline` ticks
    // of the timeline's rate.
    models::ClipId add_clip(models::TrackId track, models::MediaId media, models::Rational source_rate,
                            std::int64_t source_start, std::int64_t source_duration, std::int64_t timeline_start,
                            std::int64_t timeline_duration);
    models::ClipId add_text(models::TrackId track, std::int64_t start, std::int64_t duration);

    models::Project& project() { return f.project; }
    const models::Clip& clip(models::ClipId id) { return *f.project.clip(id); }
};

// "Edited(Updated(ClipId(n)))".
std::string updated(models::ClipId clip);

}  // namespace morvane::engine::testing
