/*
 * Builds small projects for the audio edit tests, sends edit commands through the engine and
 * measures fixture files. A command goes through dispatch_only to the engine's dispatch; run then
 * hands the inverse to the fixture's history, which undo and redo step through. Clips and media
 * are put straight into the project, so setup leaves nothing to undo. A setup step that fails
 * throws, while a refused command comes back as an error value the test can inspect.
 */
#include "audio_edits_support.hpp"

#include "morvane/decoder/audio/playback.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace morvane::engine::testing {

std::filesystem::path fixture(const std::string& name) {
    const char* root = std::getenv("MORVANE_FIXTURES");
    if (root == nullptr) throw std::runtime_error("MORVANE_FIXTURES is not set");
    return std::filesystem::path(root) / "engine_audio_edits" / name;
}

// Sums what the reader returns until a read gives 0, so the length comes from decoded sound and
// not from a header. At 48000 frames a second, 96000 frames counted give 2.0 s.
double sound_seconds(const std::filesystem::path& path) {
    constexpr std::uint32_t rate = 48000;
    auto reader = decoder::audio::AudioReader::open(path, rate);
    if (!reader) throw std::runtime_error(reader.error().message());
    std::vector<float> buffer(8192);
    std::int64_t frames = 0;
    for (;;) {
        auto got = reader->read(buffer);
        if (!got) throw std::runtime_error(got.error().message());
        if (*got == 0) break;
        frames += static_cast<std::int64_t>(*got);
    }
    return static_cast<double>(frames) / rate;
}

// The inverse stays in the returned value: a caller that wants to undo the command has to record
// it, as run does.
std::expected<Dispatched, EngineError> AudioEditor::dispatch_only(commands::EditCommand command) {
    EditCtx ctx = f.ctx();
    return dispatch(std::move(command), ctx);
}

std::expected<ApplyOutcome, EngineError> AudioEditor::run(commands::EditCommand command) {
    auto done = dispatch_only(std::move(command));
    // Returning here leaves the history untouched, which the refusal tests rely on when they
    // expect an empty undo list.
    if (!done) return std::unexpected(std::move(done.error()));
    if (done->inverse) f.history.record_do(std::move(done->inverse));
    return std::move(done->outcome);
}

bool AudioEditor::undo() {
    EditCtx ctx = f.ctx();
    return undo_step(ctx);
}

bool AudioEditor::redo() {
    EditCtx ctx = f.ctx();
    return redo_step(ctx);
}

models::MediaId AudioEditor::add_media(const std::filesystem::path& path, models::Rational rate,
                                       std::int64_t duration_ticks, bool has_audio) {
    models::MediaSource source;
    source.id = models::MediaId::next();
    source.path = path;
    source.frame_rate = rate;
    source.duration = models::RationalTime{duration_ticks, rate};
    source.has_audio = has_audio;
    return f.project.add_media(std::move(source));
}

models::ClipId AudioEditor::add_clip(models::TrackId track, models::MediaId media, models::Rational source_rate,
                                     std::int64_t source_start, std::int64_t source_duration,
                                     std::int64_t timeline_start, std::int64_t timeline_duration) {
    // Start and duration share the source's own rate, while the timeline range counts timeline
    // ticks, so the two lengths need not match.
    const models::TimeRange source{{source_start, source_rate}, {source_duration, source_rate}};
    models::Clip clip(models::ClipId::next(), models::ClipSource::media(media, source),
                      range(timeline_start, timeline_duration));
    auto added = f.project.timeline.add_clip(track, std::move(clip));
    if (!added) throw std::runtime_error(added.error().message());
    return *added;
}

models::ClipId AudioEditor::add_text(models::TrackId track, std::int64_t start, std::int64_t duration) {
    models::Clip clip(models::ClipId::next(), models::ClipSource::generated(models::Generator::Text{"Hello", {}}),
                      range(start, duration));
    auto added = f.project.timeline.add_clip(track, std::move(clip));
    if (!added) throw std::runtime_error(added.error().message());
    return *added;
}

std::string updated(models::ClipId clip) { return debug(ApplyOutcome(EditChange::Updated{clip})); }

}  // namespace morvane::engine::testing
