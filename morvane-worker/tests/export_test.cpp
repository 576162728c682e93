// The background export job, writing real files with FFmpeg.

#include "fixture.hpp"
#include "morvane/support/test/files.hpp"

#include <chrono>
#include <cstdio>
#include <thread>

namespace morvane::worker::testing {
namespace {

bool finished(const std::vector<ExportState>& states) {
    return !states.empty() && !states.back().running && states.back().status_text != "";
}

class ExportTest : public WorkerTest {
protected:
    void timeline_of(std::int64_t frames) {
        const auto track = add_track(models::TrackKind::Sticker);
        add_generated(track, solid(200, 10, 10), 0, frames);
    }
    msg::StartExport request(const std::filesystem::path& path) {
        return msg::StartExport{path.string(), 64, std::nullopt, 30};
    }
};

TEST_F(ExportTest, WritesAPlayableFileAndRefusesASecondStartMeanwhile) {
    timeline_of(48);
    const auto out = files_->path() / "out.mp4";
    const auto second = files_->path() / "second.mp4";
    // A cancel while idle is forgotten by the next start.
    serve_all({msg::CancelExport{}, request(out), request(second)});
    ASSERT_TRUE(sink_->wait_exports(finished));

    const auto states = sink_->exports();
    EXPECT_EQ(states.front(), (ExportState{.running = true}));
    const ExportState& last = states.back();
    EXPECT_TRUE(last.finished);
    EXPECT_FALSE(last.failed);
    EXPECT_EQ(last.frames_done, 48u);
    EXPECT_EQ(last.status_text, fmt::format("Saved {}\u00D7{}, 48 frames to {}", 112, 64, out.string()))
        << last.status_text;
    EXPECT_FALSE(std::filesystem::exists(second));
    // The job clears its flag only after its final post, so the flag may
    // still be set for a moment after that post has arrived here.
    for (int i = 0; i < 500 && ctx_->export_job.running->load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(ctx_->export_job.running->load());

    const std::string probe = support::test::command_output(
        "ffprobe -v error -count_frames -show_entries stream=codec_name,nb_read_frames -of csv=p=0 '" + out.string() +
        "'");
    EXPECT_EQ(probe, "h264,48\n");
}

// A file that appears at the export's path while the job writes: kept, and
// the export takes the next free name, when the path is the program's
// proposal; replaced when the user chose it. A name outside the program's
// numbering has no next one: the export fails and keeps the file.
TEST_F(ExportTest, AFileAppearingAtThePathIsKeptForAProposalAndReplacedForAChoice) {
    const struct {
        const char* name;
        const char* file_name;
        msg::ExistingExport existing;
        const char* landed;
    } cases[] = {
        {"proposal", "untitled.mp4", msg::ExistingExport::TakeNextFreeName, "untitled 3.mp4"},
        {"choice", "untitled.mp4", msg::ExistingExport::Replace, "untitled.mp4"},
        {"a name outside the numbering", "final.mp4", msg::ExistingExport::TakeNextFreeName, nullptr},
    };
    timeline_of(24);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const support::test::TempDir folder("morvane-worker-export");
        const auto out = folder.path() / c.file_name;
        // A file there before the job started, as the dialog saw it.
        support::test::write_bytes(folder.path() / "untitled 2.mp4", "an earlier export");
        sink_ = std::make_shared<RecordingSink>();
        ctx_->sinks.ui = sink_;
        bool written = false;
        sink_->on_export_state = [&](const ExportState& state) {
            if (written || !state.running || state.frames_total == 0) return;
            support::test::write_bytes(out, "a copy made meanwhile");
            written = true;
        };
        msg::StartExport start = request(out);
        start.existing = c.existing;
        serve_all({start});
        ASSERT_TRUE(sink_->wait_exports(finished));
        ASSERT_TRUE(written);

        stop_export(ctx_->export_job);
        const ExportState last = sink_->exports().back();
        EXPECT_EQ(support::test::read_bytes(folder.path() / "untitled 2.mp4"), "an earlier export");
        if (c.landed == nullptr) {
            EXPECT_EQ(last, (ExportState{.status_text = "Export failed: a file already exists at the export's path",
                                         .failed = true}));
            EXPECT_EQ(support::test::read_bytes(out), "a copy made meanwhile");
            EXPECT_EQ(folder.entries(), (std::vector<std::string>{"final.mp4", "untitled 2.mp4"}));
            continue;
        }
        const auto landed = folder.path() / c.landed;
        ASSERT_TRUE(last.finished) << last.status_text;
        EXPECT_EQ(last.output_path, landed.string());
        EXPECT_TRUE(last.status_text.ends_with(" frames to " + landed.string())) << last.status_text;
        if (landed != out) {
            EXPECT_EQ(support::test::read_bytes(out), "a copy made meanwhile");
        }
        const std::string probe = support::test::command_output(
            "ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 '" + landed.string() + "'");
        EXPECT_EQ(probe, "24\n");
    }
}

TEST_F(ExportTest, CancelLeavesNoFileAndReportsCancelled) {
    timeline_of(24 * 600);
    const auto out = files_->path() / "cancelled.mp4";
    serve_all({request(out), msg::CancelExport{}});
    ASSERT_TRUE(sink_->wait_exports(finished));
    const ExportState last = sink_->exports().back();
    EXPECT_EQ(last, (ExportState{.status_text = "Export cancelled", .failed = true}));
    EXPECT_FALSE(std::filesystem::exists(out));
    // Nor any temporary file beside it.
    EXPECT_EQ(files_->entries(), std::vector<std::string>{});
}

TEST_F(ExportTest, AFailedExportShowsTheError) {
    timeline_of(24);
    serve_all({request(files_->path() / "no-such-dir" / "out.mp4")});
    ASSERT_TRUE(sink_->wait_exports(finished));
    const ExportState last = sink_->exports().back();
    EXPECT_TRUE(last.failed);
    EXPECT_TRUE(last.status_text.starts_with("Export failed: ")) << last.status_text;
}

}  // namespace
}  // namespace morvane::worker::testing
