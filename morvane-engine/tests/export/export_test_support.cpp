/*
 * Support code for the export tests: it locates fixture files, runs shell commands and captures
 * their output, and builds small projects in memory. A ProjectBuilder owns one project, and its
 * methods fill it step by step. Tracks and media come first, because clips refer to them by the
 * ids those calls return. Rejected tracks and clips throw, so a bad setup stops the test early.
 */
#include "export_test_support.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace morvane::engine::export_test {

std::filesystem::path fixture(const std::string& name) {
    const char* root = std::getenv("MORVANE_FIXTURES");
    if (root == nullptr) throw std::runtime_error("MORVANE_FIXTURES is not set");
    return std::filesystem::path(root) / "engine_export" / name;
}

// Returns whatever the command printed; the exit status is dropped. A failed popen gives an empty
// string, just like a silent command. The redirection is appended as text, so in a pipeline it
// applies to the last command only.
std::string run(const std::string& command, bool with_stderr) {
    const std::string full = command + (with_stderr ? " 2>&1" : " 2>/dev/null");
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(full.c_str(), "r"), pclose);
    if (!pipe) return {};
    std::string out;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) out.append(buffer.data(), n);
    return out;
}

// Single quotes stop the shell splitting or expanding the path, provided it contains no single
// quote itself.
std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

ProjectBuilder::ProjectBuilder(models::Rational rate) : project("export test", rate) {}

models::TrackId ProjectBuilder::track(models::TrackKind kind) {
    auto added = project.timeline.add_track(models::Track(models::TrackId::next(), kind, "track"));
    if (!added) throw std::runtime_error("add_track failed");
    return *added;
}

models::MediaId ProjectBuilder::media(const std::filesystem::path& path, bool has_audio, std::uint32_t width,
                                      std::uint32_t height, models::Rational rate, std::int64_t duration) {
    models::MediaSource source;
    source.id = models::MediaId::next();
    source.path = path;
    source.width = width;
    source.height = height;
    source.frame_rate = rate;
    // Duration counts frames at the media's own rate: 90 at 30 fps is 3 seconds.
    source.duration = models::RationalTime{duration, rate};
    source.has_audio = has_audio;
    return project.add_media(source);
}

models::Clip& ProjectBuilder::clip(models::TrackId track, models::MediaId media, std::int64_t start,
                                   std::int64_t length, std::int64_t source_start, std::int64_t source_length) {
    const models::Rational rate = project.timeline.frame_rate;
    const models::Rational source_rate = project.media(media)->frame_rate;
    // A negative source_length reuses the timeline frame count, but at the source rate. With
    // length 48, a 24 fps timeline and 48 fps media, 1 second of source fills 2 seconds.
    const models::TimeRange source{models::RationalTime{source_start, source_rate},
                                   models::RationalTime{source_length < 0 ? length : source_length, source_rate}};
    models::Clip clip(models::ClipId::next(), models::ClipSource::media(media, source),
                      models::TimeRange{models::RationalTime{start, rate}, models::RationalTime{length, rate}});
    auto added = project.timeline.add_clip(track, clip);
    if (!added) throw std::runtime_error("add_clip failed: " + added.error().message());
    // Fetched by id so that callers edit the timeline's clip, not the local one.
    return *project.timeline.clip_mut(*added);
}

models::Clip& ProjectBuilder::solid(models::TrackId track, std::int64_t start, std::int64_t length) {
    const models::Rational rate = project.timeline.frame_rate;
    models::Generator generator;
    generator.value = models::Generator::SolidColor{};
    models::Clip clip(models::ClipId::next(), models::ClipSource::generated(generator),
                      models::TimeRange{models::RationalTime{start, rate}, models::RationalTime{length, rate}});
    auto added = project.timeline.add_clip(track, clip);
    if (!added) throw std::runtime_error("add_clip failed: " + added.error().message());
    return *project.timeline.clip_mut(*added);
}

}  // namespace morvane::engine::export_test
