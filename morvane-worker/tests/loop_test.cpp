// The worker's serving loop: coalescing, prefetch, re-rendering and the
// requests the loop serves itself.

#include "fixture.hpp"
#include "morvane/worker/overrides.hpp"

namespace morvane::worker::testing {
namespace {

// Replaces the context's prefetch hook with one that notes the tick and then really prefetches.
// The context is new for each test, so the hook is installed each time.
class LoopTest : public WorkerTest {
protected:
    void SetUp() override {
        WorkerTest::SetUp();
        ctx_->prefetch = [this](engine::Engine& live, std::int64_t tick) {
            // The result is dropped: the tests check which ticks are asked for, not whether the
            // engine could prepare them.
            prefetched_.push_back(tick);
            (void)live.prefetch(models::RationalTime{tick, project_of(live).timeline.frame_rate});
        };
    }

    // Red over ticks 0..25, blue over 25..`end`.
    void two_colours(std::int64_t end) {
        // The colour of a frame tells on which side of tick 25 it was rendered. `end` must be
        // above 25, since blue gets the rest: with 200 it lasts 175 ticks.
        const auto track = add_track(models::TrackKind::Sticker);
        red_ = add_generated(track, solid(255, 0, 0), 0, 25);
        blue_ = add_generated(track, solid(0, 0, 255), 25, end - 25);
    }

    // The centre pixel of a delivered frame.
    static std::array<std::uint8_t, 3> centre(const compositor::RgbaFrame& frame) {
        // Rows are stored one after another with 4 bytes per pixel. In a 4 by 2 frame the centre
        // is column 2 of row 1, pixel 6, so its bytes start at 24. The cast comes first so that
        // the product is computed in size_t.
        const std::size_t at = (static_cast<std::size_t>(frame.height / 2) * frame.width + frame.width / 2) * 4;
        return {frame.data[at], frame.data[at + 1], frame.data[at + 2]};
    }

    std::vector<std::int64_t> prefetched_;
    models::ClipId red_;
    models::ClipId blue_;
};

TEST_F(LoopTest, ABurstOfPlayheadMovesRendersOnceAtTheNewestTickThenPrefetchesFour) {
    two_colours(200);
    std::vector<WorkerMsg> burst;
    // Queues ticks 0 to 49. Only 49 may be rendered, and it lies in the blue clip, so a frame of
    // the oldest request would show red.
    for (std::int64_t tick = 0; tick < 50; ++tick) burst.emplace_back(msg::RenderFrame{tick});
    serve_all(std::move(burst));

    const auto frames = sink_->frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(centre(frames[0]), (std::array<std::uint8_t, 3>{0, 0, 255}));
    EXPECT_EQ(ctx_->last_tick, 49);
    EXPECT_EQ(prefetched_, (std::vector<std::int64_t>{50, 51, 52, 53}));
}

TEST_F(LoopTest, PrefetchStopsAtTheTimelinesEnd) {
    two_colours(102);
    // The timeline holds ticks 0 to 101. From 100 only one tick is left of the four that would be
    // prefetched, and from 101 none.
    serve_all({msg::RenderFrame{100}});
    EXPECT_EQ(prefetched_, (std::vector<std::int64_t>{101}));
    prefetched_.clear();
    serve_all({msg::RenderFrame{101}});
    EXPECT_TRUE(prefetched_.empty());
}

TEST_F(LoopTest, OpeningOrRestoringAProjectPrefetchesFromTheTickShown) {
    two_colours(200);
    // Sets the last tick to 60. Opening or restoring keeps it, which is why the prefetch in the
    // cases below starts at 61.
    serve_all({msg::RenderFrame{60}});
    const std::filesystem::path file = files_->path() / "two.morvane";
    serve_all({msg::SaveProject{file}});
    // Restored as a slot an ended run described.
    ASSERT_TRUE(home::autosave::write_meta(file, file));

    const struct {
        const char* name;
        WorkerMsg message;
        std::vector<std::int64_t> prefetched;
    } cases[] = {
        {"open", msg::OpenProject{file}, {61, 62, 63, 64}},
        {"restore", msg::RestoreAutosave{file, file}, {61, 62, 63, 64}},
        // Other requests that re-render do not prefetch.
        {"undo", msg::Undo{}, {}},
        {"new", msg::NewProject{}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so a case that expects no prefetch is not judged by the ticks of
        // the one before.
        prefetched_.clear();
        serve_all({c.message});
        EXPECT_EQ(prefetched_, c.prefetched);
    }

    // A frame request queued behind the open is served before any prefetch.
    prefetched_.clear();
    // Had the open prefetched at once, 61 to 64 would come first in the list. The frame request
    // moves the start to 11.
    serve_all({msg::OpenProject{file}, msg::RenderFrame{10}});
    EXPECT_EQ(prefetched_, (std::vector<std::int64_t>{11, 12, 13, 14}));
}

TEST_F(LoopTest, RequestsMetInAFrameDrainAreServedWithoutTheirOwnRender) {
    two_colours(100);
    // The frame request at 10 starts the drain, the undo is served during it, and tick 12 replaces
    // 10. An undo served alone would render a frame of its own.
    serve_all({msg::RenderFrame{10}, msg::Undo{}, msg::RenderFrame{12}});
    EXPECT_EQ(sink_->frames().size(), 1u);
    EXPECT_EQ(ctx_->last_tick, 12);
    // The undo was served inside the drain: one projection.
    EXPECT_EQ(sink_->projections().size(), 1u);
}

TEST_F(LoopTest, ReRendersAfterEditsAtTheLastTickAndOnlyWhereTheTableSays) {
    two_colours(100);
    const struct {
        WorkerMsg message;
        std::size_t frames;
    } cases[] = {
        {msg::Undo{}, 1},
        {msg::Redo{}, 1},
        {msg::SetMainTrackMagnet{false}, 1},
        {msg::SetLinkage{false}, 0},
        {msg::RemoveMedia{"1", false}, 0},
        {msg::RemoveMedia{"1", true}, 1},
        {msg::AutosaveSweep{}, 0},
        {msg::CopyClips{{}}, 0},
        {msg::ClearTransformOverride{30}, 1},
    };
    // The cases share one context and run in order, so the redo has the undo before it to bring
    // back. The last case carries tick 30 and renders a frame, yet last_tick is still 0
    // afterwards.
    for (const auto& c : cases) {
        // Counted as a difference because the sink keeps the frames of all earlier cases.
        const std::size_t before = sink_->frames().size();
        serve_all({c.message});
        EXPECT_EQ(sink_->frames().size() - before, c.frames) << variant_name(c.message);
    }
    // Before any frame was asked for, the re-render is at tick 0.
    EXPECT_EQ(ctx_->last_tick, 0);
    // Both switches must have reached the context, although turning linkage off renders nothing.
    EXPECT_FALSE(ctx_->magnet);
    EXPECT_FALSE(ctx_->linkage);
}

TEST_F(LoopTest, EachFrameCarriesItsTickAndTheHistoryRevisionItShows) {
    two_colours(100);
    serve_all({msg::RenderFrame{30}});
    // Read after the setup's edits, so it is the revision the first frame shows.
    const std::uint64_t before = engine().revision();
    // The re-render after an undo shows the undone project at the same tick,
    // and says so with the revision the undo's projection carries.
    serve_all({msg::Undo{}});
    // Ticks 10 and 12 collapse into one frame, so the stamps gain a single entry, for 12.
    serve_all({msg::RenderFrame{10}, msg::RenderFrame{12}});

    const auto projections = sink_->projections();
    ASSERT_EQ(projections.size(), 1u);
    const std::uint64_t undone = projections[0].flags.history_revision;
    // Only a difference is required; the test does not depend on whether an undo raises the
    // revision or lowers it.
    EXPECT_NE(undone, before);
    EXPECT_EQ(sink_->stamps(), (std::vector<FrameStamp>{{30, before}, {30, undone}, {12, undone}}));
}

TEST_F(LoopTest, AnOverrideBeforeAnEditIsInstalledFirstAndSurvivesUndo) {
    two_colours(100);
    models::ClipTransform moved;
    moved.position = {0.25f, 0.0f};
    models::ClipTransform other;
    other.scale = 0.5f;
    // The second override replaces the first, though it names another clip, and its tick 6 becomes
    // the last tick. The undo behind them neither removes it nor adds a second frame.
    serve_all({msg::TransformOverride{std::to_string(red_.value()), 5, moved},
               msg::TransformOverride{std::to_string(blue_.value()), 6, other}, msg::Undo{}});
    ASSERT_TRUE(transform_override_of(engine()).has_value());
    EXPECT_EQ(*transform_override_of(engine()), std::pair(blue_, other));
    EXPECT_EQ(sink_->frames().size(), 1u);
    EXPECT_EQ(ctx_->last_tick, 6);

    // An unparsable id keeps the override in place.
    serve_all({msg::TransformOverride{"-3", 7, moved}});
    EXPECT_EQ(transform_override_of(engine())->first, blue_);

    serve_all({msg::ClearTransformOverride{7}});
    EXPECT_FALSE(transform_override_of(engine()).has_value());
}

TEST_F(LoopTest, ShapeSizeOverridesOnlyReachShapesAndAreClampedToOnePixel) {
    const auto stickers = add_track(models::TrackKind::Sticker);
    const auto shape = add_generated(stickers, models::Generator(models::Generator::Shape{}), 0, 50);
    const auto texts = add_track(models::TrackKind::Text);
    const auto text = add_generated(texts, models::Generator(models::Generator::Text{"Hi", {}}), 0, 50);
    const auto id = [](models::ClipId clip) { return std::to_string(clip.value()); };

    // The width of 0 is raised to 1, while 500 is kept as it is.
    const auto sized = shape_size_from_engine(engine(), id(shape), 0.0f, 500.0f);
    ASSERT_TRUE(sized.has_value());
    EXPECT_EQ(sized->get_if<models::Generator::Shape>()->width, 1.0f);
    EXPECT_EQ(sized->get_if<models::Generator::Shape>()->height, 500.0f);
    // A size that is not a number is refused instead of clamped, and so are a clip that is not a
    // shape and an id that does not parse.
    EXPECT_FALSE(shape_size_from_engine(engine(), id(shape), std::nanf(""), 10.0f));
    EXPECT_FALSE(shape_size_from_engine(engine(), id(text), 10.0f, 10.0f));
    EXPECT_FALSE(shape_size_from_engine(engine(), "x", 10.0f, 10.0f));

    // No override is installed for a text clip, but the request still renders its frame.
    serve_all({msg::ShapeSizeOverride{id(text), 3, 10.0f, 10.0f}});
    EXPECT_FALSE(generator_override_of(engine()).has_value());
    EXPECT_EQ(sink_->frames().size(), 1u);

    // Two sizes in one queue leave only the newer, 20 by 30, and add one frame, which makes two
    // with the one from the text clip.
    serve_all({msg::ShapeSizeOverride{id(shape), 3, 0.0f, 500.0f}, msg::ShapeSizeOverride{id(shape), 4, 20.0f, 30.0f}});
    ASSERT_TRUE(generator_override_of(engine()).has_value());
    EXPECT_EQ(generator_override_of(engine())->second.get_if<models::Generator::Shape>()->width, 20.0f);
    EXPECT_EQ(sink_->frames().size(), 2u);

    serve_all({msg::ClearGeneratorOverride{4}});
    EXPECT_FALSE(generator_override_of(engine()).has_value());
}

TEST_F(LoopTest, AProjectAtAnotherRateRendersAfterItReplacedTheSession) {
    models::Project thirty("thirty", models::Rational{30, 1});
    // The project is replaced before the clips are added, so their ticks count at 30 per second.
    // Tick 40 is then at about 1.33 seconds, inside the blue clip that starts at tick 25.
    engine().reset_project(std::move(thirty));
    two_colours(90);
    serve_all({msg::RenderFrame{40}});
    const auto frames = sink_->frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(centre(frames[0]), (std::array<std::uint8_t, 3>{0, 0, 255}));
}

TEST_F(LoopTest, CopyKeepsTheClipboardAndEmptyPasteIsIgnored) {
    two_colours(100);
    // The paste comes before any copy and finds no clipboard. The copy skips the id that does not
    // parse and keeps the other two.
    serve_all(
        {msg::Paste{0}, msg::CopyClips{{"nonsense", std::to_string(blue_.value()), std::to_string(red_.value())}}});
    ASSERT_TRUE(ctx_->clipboard.has_value());
    ASSERT_EQ(ctx_->clipboard->size(), 2u);
    // The entries are ordered by offset, not as the ids were listed: blue was named first but
    // comes second, at 25 with the 75 ticks left up to 100.
    EXPECT_EQ((*ctx_->clipboard)[0].offset, 0);
    EXPECT_EQ((*ctx_->clipboard)[1].offset, 25);
    EXPECT_EQ((*ctx_->clipboard)[1].duration, 75);

    // A copy that finds nothing leaves the clipboard alone.
    serve_all({msg::CopyClips{{"999999"}}});
    EXPECT_EQ(ctx_->clipboard->size(), 2u);
}

TEST_F(LoopTest, SnapshotAnswersWithACopyAndToleratesAGoneRequester) {
    two_colours(100);
    auto [reply, answer] = support::reply<models::Project>();
    auto [dropped_reply, dropped_answer] = support::reply<models::Project>();
    { auto gone = std::move(dropped_answer); }
    // The request whose receiver is gone is served first, so the second answer shows that the loop
    // carried on after it.
    serve_all({msg::SnapshotProject{std::move(dropped_reply)}, msg::SnapshotProject{std::move(reply)}});
    // No waiting is needed, as the queue was served to its end before this call.
    const auto copy = answer.try_recv();
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(*copy, project());
}

TEST_F(LoopTest, TheLoopKeepsServingWhenTheInterfaceIsGone) {
    two_colours(100);
    // From here on each post is refused. The last tick must still advance to 4, so it does not
    // depend on a frame being delivered.
    sink_->close();
    serve_all({msg::RenderFrame{3}, msg::Undo{}, msg::RenderFrame{4}});
    EXPECT_EQ(ctx_->last_tick, 4);
    EXPECT_TRUE(sink_->frames().empty());
}

}  // namespace
}  // namespace morvane::worker::testing
