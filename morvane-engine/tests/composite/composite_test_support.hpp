#pragma once
// Projects for the layer resolution and frame rendering tests, built through
// the model's editing functions with media pointing at the generated
// fixtures (engine_composite). The timeline runs at 10 ticks a second, the
// rate of every fixture video, so a tick is a source frame.

#include "morvane/engine/error.hpp"
#include "morvane/models/edit.hpp"
#include "morvane/models/generator.hpp"
#include "morvane/models/project.hpp"
#include "morvane/models/track_kind.hpp"

#include <cstdint>
#include <filesystem>
#include <string>

namespace morvane::engine::test {

inline constexpr models::Rational kRate{10, 1};

inline models::RationalTime tick(std::int64_t value) { return models::RationalTime{value, kRate}; }

// MORVANE_FIXTURES/engine_composite/<name>.
std::filesystem::path fixture(const std::string& name);

models::Project new_project();

// A pool entry as import would make it; the file is not read.
models::MediaId add_video(models::Project& project, const std::filesystem::path& path, std::uint32_t width,
                          std::uint32_t height, std::int64_t frames = 30);
models::MediaId add_still(models::Project& project, const std::filesystem::path& path, std::uint32_t width,
                          std::uint32_t height);

models::TrackId add_track(models::Project& project, models::TrackKind kind);

// A media clip over [start, start + frames) showing the source from
// `source_start`.
models::ClipId place(models::Project& project, models::TrackId track, models::MediaId media, std::int64_t start,
                     std::int64_t frames, std::int64_t source_start = 0);
models::ClipId place_generated(models::Project& project, models::TrackId track, models::Generator generator,
                               std::int64_t start, std::int64_t frames);

models::Clip& clip_mut(models::Project& project, models::ClipId clip);

models::Generator solid(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255);
models::Generator text(std::string content);

std::string text_of(const EngineError& error);

}  // namespace morvane::engine::test
