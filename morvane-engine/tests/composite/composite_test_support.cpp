/*
 * Builds projects in memory for tests: a project comes first, then pool entries and tracks, and
 * then clips that join the two by the ids those calls returned. Frame counts pass through tick(),
 * so sources and clips share the timeline's rate. A refusal by the model's editing functions
 * becomes an exception carrying the model's own message, which ends the test at the faulty setup
 * step.
 */
#include "composite_test_support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace morvane::engine::test {

std::filesystem::path fixture(const std::string& name) {
    const char* root = std::getenv("MORVANE_FIXTURES");
    // A path can't be built from a null pointer, so an unset variable has to stop here.
    if (root == nullptr) throw std::runtime_error("MORVANE_FIXTURES is not set");
    return std::filesystem::path(root) / "engine_composite" / name;
}

models::Project new_project() { return models::Project("composite test", kRate); }

models::MediaId add_video(models::Project& project, const std::filesystem::path& path, std::uint32_t width,
                          std::uint32_t height, std::int64_t frames) {
    models::MediaSource source;
    source.id = models::MediaId::next();
    source.path = path;
    source.width = width;
    source.height = height;
    source.frame_rate = kRate;
    source.duration = tick(frames);
    return project.add_media(source);
}

models::MediaId add_still(models::Project& project, const std::filesystem::path& path, std::uint32_t width,
                          std::uint32_t height) {
    // A still is a video entry one frame long; the flag set afterwards is what tells the two
    // apart. The id was added on the line before, so the lookup is used unchecked.
    const models::MediaId id = add_video(project, path, width, height, 1);
    project.media_mut(id)->is_image = true;
    return id;
}

models::TrackId add_track(models::Project& project, models::TrackKind kind) {
    auto id = project.timeline.add_track(models::Track(models::TrackId::next(), kind, "track"));
    if (!id) throw std::runtime_error(id.error().message());
    return *id;
}

models::ClipId place(models::Project& project, models::TrackId track, models::MediaId media, std::int64_t start,
                     std::int64_t frames, std::int64_t source_start) {
    // The range is measured in the source and the last argument on the timeline: place(..., 20, 5,
    // 3) shows source frames 3 to 7 at ticks 20 to 24.
    auto id = models::add_clip(project, track, media, models::TimeRange{tick(source_start), tick(frames)}, tick(start));
    if (!id) throw std::runtime_error(id.error().message());
    return *id;
}

models::ClipId place_generated(models::Project& project, models::TrackId track, models::Generator generator,
                               std::int64_t start, std::int64_t frames) {
    // Generated clips have no source, so this range lies on the timeline itself.
    auto id = models::add_generated(project, track, std::move(generator), models::TimeRange{tick(start), tick(frames)});
    if (!id) throw std::runtime_error(id.error().message());
    return *id;
}

models::Clip& clip_mut(models::Project& project, models::ClipId clip) {
    models::Clip* found = project.timeline.clip_mut(clip);
    if (found == nullptr) throw std::runtime_error("no such clip");
    return *found;
}

models::Generator solid(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return models::Generator(models::Generator::SolidColor{{r, g, b, a}});
}

models::Generator text(std::string content) {
    models::Generator::Text value;
    value.content = std::move(content);
    return models::Generator(std::move(value));
}

std::string text_of(const EngineError& error) { return error.message(); }

}  // namespace morvane::engine::test
