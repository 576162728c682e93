// Display texts of the engine's error and the diagnostic forms of command
// outcomes.

#include "morvane/engine/error.hpp"
#include "morvane/engine/action/outcome.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

namespace morvane::engine {
namespace {

using models::ClipId;
using models::MarkerId;
using models::MediaId;
using models::TrackId;

// One row of the display-text table. The label only names the row when a check fails; kind and
// text are compared separately, because two kinds can show the same wording.
struct ErrorCase {
    const char* label;
    EngineError error;
    EngineError::Kind kind;
    std::string text;
};

// Wrapped errors are listed beside the engine's own. A wrapped one shows its source's text alone,
// such as "unknown clip: ClipId#7", while import, preview and export failures put their own prefix
// before the detail they were given.
TEST(EngineErrorTest, EveryVariantDisplaysItsFixedText) {
    // The row for a system io error takes its expected text from the same std::error_code, since
    // the wording for ENOENT depends on the platform's C library and can't be a literal here.
    const std::vector<ErrorCase> cases = {
        {"compositor", compositor::CompositorError::invalid_canvas(0, 4), EngineError::Kind::Compositor,
         "invalid canvas dimensions: 0x4"},
        {"gpu set-up", compositor::CompositorError::no_adapter(), EngineError::Kind::Compositor,
         "no GPU adapter available"},
        {"encode", encoder::EncodeError::unsupported("no H.264 encoder available"), EngineError::Kind::Encode,
         "unsupported: no H.264 encoder available"},
        {"model", models::ModelError::unknown_clip(ClipId(7)), EngineError::Kind::Model, "unknown clip: ClipId#7"},
        {"decode", decoder::DecodeError::unsupported("no video stream found"), EngineError::Kind::Decode,
         "unsupported: no video stream found"},
        {"probe", probe::ProbeError::invalid_path(), EngineError::Kind::Probe, "path is not valid UTF-8"},
        {"cache", cache::DiskCacheError(cache::DiskCacheError::DiskFull{}), EngineError::Kind::Cache,
         "disk full: frame cache writes are paused"},
        {"io from the system", models::IoError::system(std::error_code(ENOENT, std::generic_category())),
         EngineError::Kind::Io, std::error_code(ENOENT, std::generic_category()).message()},
        {"io carrying another text", models::IoError::other("open manifest: Permission denied"), EngineError::Kind::Io,
         "open manifest: Permission denied"},
        {"import failed", EngineError::import_failed("not a media file"), EngineError::Kind::ImportFailed,
         "import failed: not a media file"},
        {"media not found", EngineError::media_not_found("/media/missing clip.mov"), EngineError::Kind::MediaNotFound,
         "media file not found: /media/missing clip.mov"},
        {"preview", EngineError::preview("no frame"), EngineError::Kind::Preview, "preview: no frame"},
        {"export", EngineError::export_failed("export is handled by Engine::apply, not dispatch"),
         EngineError::Kind::Export, "export: export is handled by Engine::apply, not dispatch"},
        {"export cancelled", EngineError::export_cancelled(), EngineError::Kind::ExportCancelled, "export cancelled"},
        {"no clips to link", EngineError::no_clips_to_link(), EngineError::Kind::NoClipsToLink, "no clips to link"},
    };
    for (const ErrorCase& c : cases) {
        // The same three checks run for every row, so without the trace a failure would not tell
        // which error broke.
        SCOPED_TRACE(c.label);
        // Encode and decode errors both start with "unsupported: ", so the text alone would not
        // show that an error was wrapped as the wrong kind.
        EXPECT_EQ(c.error.kind(), c.kind);
        EXPECT_EQ(c.error.message(), c.text);
        // Formatting goes through the fmt formatter, which has to agree with message() for log
        // lines and displayed texts to match.
        EXPECT_EQ(fmt::format("{}", c.error), c.text);
    }
}

TEST(EngineErrorTest, WrappedErrorsKeepTheirOwnTextWithoutPrefix) {
    // The texts a user sees through the engine are exactly the model's.
    const std::vector<models::ModelError> model_errors = {
        models::ModelError::unknown_track(TrackId(3)),
        models::ModelError::unknown_marker(MarkerId(9)),
        models::ModelError::invalid_time_range(),
        models::ModelError::media_in_use(MediaId(2)),
        models::ModelError::rate_mismatch({24, 1}, {30, 1}),
    };
    for (const models::ModelError& e : model_errors) {
        // Copy-initialisation compiles only while the conversion from ModelError is implicit, so
        // this line also guards that callers can return a model error where an engine error is
        // expected.
        EngineError wrapped = e;
        EXPECT_EQ(wrapped.message(), e.message());
        // Fatal, because the next line dereferences the pointer.
        ASSERT_NE(wrapped.get_if<models::ModelError>(), nullptr);
        EXPECT_EQ(*wrapped.get_if<models::ModelError>(), e);
    }
    // The loop compares the wrapper with the model's own message and would still pass if both
    // changed together; this literal pins the wording itself.
    EXPECT_EQ(EngineError(models::ModelError::unknown_track(TrackId(3))).message(), "unknown track: TrackId#3");
}

// The debug form writes an identifier as "ClipId(4)", unlike the "ClipId#4" style of the error
// texts above.
TEST(OutcomeDebugTest, ChangesPrintTheirNameAndIdentifier) {
    // The rows must stand in the order of the variant's alternatives, because the loop below
    // compares each row number with the index held.
    const std::vector<std::pair<EditChange, std::string>> cases = {
        {EditChange::Created{ClipId(4)}, "Created(ClipId(4))"},
        {EditChange::CreatedTrack{TrackId(2)}, "CreatedTrack(TrackId(2))"},
        {EditChange::Updated{ClipId(3)}, "Updated(ClipId(3))"},
        {EditChange::Removed{ClipId(5)}, "Removed(ClipId(5))"},
        {EditChange::RemovedTrack{TrackId(6)}, "RemovedTrack(TrackId(6))"},
        {EditChange::ShiftedTrack{TrackId(7)}, "ShiftedTrack(TrackId(7))"},
        {EditChange::UpdatedTrack{TrackId(8)}, "UpdatedTrack(TrackId(8))"},
        {EditChange::CreatedMarker{MarkerId(1)}, "CreatedMarker(MarkerId(1))"},
        {EditChange::UpdatedMarker{MarkerId(10)}, "UpdatedMarker(MarkerId(10))"},
        {EditChange::RemovedMarker{MarkerId(11)}, "RemovedMarker(MarkerId(11))"},
        {EditChange::UpdatedCanvas{}, "UpdatedCanvas"},
    };
    // A new alternative fails here until it gets a row. The check is fatal, as the row numbers
    // mean little once the table and the variant differ in length.
    ASSERT_EQ(cases.size(), std::variant_size_v<EditChange::Variant>);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Together with the size check this proves that each alternative is covered exactly once:
        // Removed sits in row 3, so its index must be 3. A duplicated row would fail on its index.
        EXPECT_EQ(cases[i].first.value.index(), i) << cases[i].second;
        EXPECT_EQ(debug(cases[i].first), cases[i].second);
    }
}

// An outcome with data prints named fields in braces, nested for the export stats, and one without
// data prints its bare name. Edited is the exception: it wraps the change's own debug form in
// parentheses.
TEST(OutcomeDebugTest, OutcomesPrintTheDerivedForm) {
    // The last row gives a plain EditChange, so it also covers the conversion that turns a change
    // into the Edited outcome.
    const std::vector<std::pair<ApplyOutcome, std::string>> cases = {
        {ApplyOutcome::Imported{MediaId(7)}, "Imported { media: MediaId(7) }"},
        {ApplyOutcome::RemovedMedia{MediaId(8)}, "RemovedMedia { media: MediaId(8) }"},
        {ApplyOutcome::Saved{}, "Saved"},
        {ApplyOutcome::Opened{}, "Opened"},
        {ApplyOutcome::Loaded{}, "Loaded"},
        {ApplyOutcome::Relinked{MediaId(12)}, "Relinked { media: MediaId(12) }"},
        {ApplyOutcome::Exported{encoder::ExportStats{48, 640, 360}},
         "Exported { stats: ExportStats { frames: 48, width: 640, height: 360 } }"},
        {EditChange(EditChange::Updated{ClipId(3)}), "Edited(Updated(ClipId(3)))"},
    };
    ASSERT_EQ(cases.size(), std::variant_size_v<ApplyOutcome::Variant>);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // As for the changes, the table order has to follow the variant's order.
        EXPECT_EQ(cases[i].first.value.index(), i) << cases[i].second;
        EXPECT_EQ(debug(cases[i].first), cases[i].second);
    }
    // A change without an identifier adds no inner parentheses when it is nested.
    EXPECT_EQ(debug(ApplyOutcome(EditChange::UpdatedCanvas{})), "Edited(UpdatedCanvas)");
}

}  // namespace
}  // namespace morvane::engine
