// The keyframe handlers on a real engine, with a clip that does not start at
// 0 so that timeline and clip-relative ticks differ.

#include "fixture.hpp"
#include "morvane/support/test/log_capture.hpp"

namespace morvane::worker::testing {
namespace {

using support::test::count_lines_with;
using support::test::LogCapture;
using P = models::ClipParam;

// Holds one clip over timeline ticks 30 to 90. Messages take timeline ticks and the stored
// keyframes clip ticks, so a keyframe set at 40 is stored at 10.
class KeyframeTest : public WorkerTest {
protected:
    static constexpr std::int64_t kStart = 30;

    void SetUp() override {
        // The base comes first: it creates the context whose engine receives the track and the
        // clip.
        WorkerTest::SetUp();
        clip = add_generated(add_track(models::TrackKind::Sticker), solid(5, 5, 5), kStart, 60);
        text = std::to_string(clip.value());
    }

    // Takes a timeline tick and gives every keyframe the ease-in easing, which the expected values
    // must therefore name too.
    WorkerMsg set(std::int64_t tick, P param, models::ParamValue value) {
        return msg::SetParamKeyframe{text, tick, value, models::Easing::ease_in(), param};
    }

    // Looks the project up anew on each call, so it shows the state after the latest served
    // message.
    std::vector<KeyframeAtTick> at(std::int64_t timeline_tick) {
        return keyframes_at(project().clip(clip)->transform, timeline_tick - kStart);
    }

    models::ClipId clip;
    std::string text;
};

TEST_F(KeyframeTest, SingleKeyframesLandAtClipRelativeTicks) {
    // Read after the setup's own edits, so the checks below count only the steps of the handlers.
    const auto depth = undo_depth(engine());
    serve_all({set(40, P::Opacity, models::ParamValue::scalar(0.25f))});
    EXPECT_EQ(
        at(40),
        (std::vector<KeyframeAtTick>{{models::ParamValue::scalar(0.25f), P::Opacity, models::Easing::ease_in()}}));
    EXPECT_EQ(undo_depth(engine()), depth + 1);

    serve_all({msg::RemoveParamKeyframe{text, 40, P::Opacity}});
    EXPECT_TRUE(at(40).empty());
    EXPECT_EQ(undo_depth(engine()), depth + 2);

    // A clip that is not there reaches the engine, whose error is logged.
    const auto projections = sink_->projections().size();
    LogCapture log;
    // The first two ids parse but name no clip, so the engine refuses them. The third does not
    // parse and is dropped by the handler with a different line.
    serve_all({msg::SetParamKeyframe{"424242424", 1, models::ParamValue::scalar(1.0f), {}, P::Opacity},
               msg::RemoveParamKeyframe{"424242424", 1, P::Opacity}, msg::RemoveParamKeyframe{"x", 1, P::Opacity}});
    const std::string out = log.text();
    EXPECT_EQ(count_lines_with(out, "set param keyframe failed: unknown clip"), 1) << out;
    EXPECT_EQ(count_lines_with(out, "remove param keyframe failed: unknown clip"), 1) << out;
    EXPECT_EQ(count_lines_with(out, "remove-param-keyframe ignored: unparsable clip id"), 1) << out;
    // None of the three failed requests posts a projection.
    EXPECT_EQ(sink_->projections().size(), projections);
}

TEST_F(KeyframeTest, RetimeMovesEveryTransformKeyframeAsOneStep) {
    serve_all({set(40, P::Position, models::ParamValue::vec2(0.1f, 0.2f)),
               set(40, P::Opacity, models::ParamValue::scalar(0.5f)),
               set(50, P::Opacity, models::ParamValue::scalar(0.7f)),
               set(40, P::AnchorPoint, models::ParamValue::vec2(0.3f, 0.3f))});
    const auto moved = at(40);
    // Three parameters have a keyframe here, but the lookup leaves out the anchor point, so only
    // position and opacity are returned.
    ASSERT_EQ(moved.size(), 2u);
    const std::string before = project_text(project());
    const auto depth = undo_depth(engine());

    // Onto a tick that already holds an opacity keyframe: the moved one wins.
    LogCapture log;
    // Position and opacity move from clip tick 10 to 20. The opacity of 0.7 already at 20 gives
    // way to the moved 0.5.
    serve_all({msg::RetimeKeyframes{text, 40, 50}});
    EXPECT_EQ(count_lines_with(log.text(), "from_tick=40"), 1);
    EXPECT_TRUE(at(40).empty());
    EXPECT_EQ(at(50), moved);
    EXPECT_EQ(undo_depth(engine()), depth + 1);
    // The anchor point is not the retime's.
    EXPECT_EQ(project().clip(clip)->transform.anchor_point.keyframes()->front().t, 40 - kStart);

    // A single undo must also bring back the overwritten 0.7 keyframe, which the text comparison
    // covers.
    serve_all({msg::Undo{}});
    EXPECT_EQ(project_text(project()), before);
}

TEST_F(KeyframeTest, RemoveAtTickTakesAllFourTransformKeyframesAsOneStep) {
    serve_all({set(45, P::Position, models::ParamValue::vec2(0.1f, 0.2f)),
               set(45, P::Scale, models::ParamValue::scalar(2.0f)),
               set(45, P::Rotation, models::ParamValue::scalar(90.0f)),
               set(45, P::Opacity, models::ParamValue::scalar(0.5f))});
    // Taken with all four keyframes in place, so the undo below has to restore every one of them.
    const std::string before = project_text(project());
    const auto depth = undo_depth(engine());
    serve_all({msg::RemoveKeyframesAt{text, 45}});
    EXPECT_TRUE(at(45).empty());
    EXPECT_EQ(undo_depth(engine()), depth + 1);
    serve_all({msg::Undo{}});
    EXPECT_EQ(project_text(project()), before);
}

TEST_F(KeyframeTest, RetimeAndRemoveAtStopBeforeChangingAnything) {
    // The only keyframe is on the anchor point, which retime and remove do not handle. For them
    // tick 50 is empty, though the clip does have a keyframe there.
    serve_all({set(50, P::AnchorPoint, models::ParamValue::vec2(0.3f, 0.3f))});
    const std::string before = project_text(project());
    const auto projections = sink_->projections().size();
    // With equal ticks the request ends silently even though there is nothing to move at 50, so
    // that check comes before the keyframe lookup and its log line.
    const struct {
        WorkerMsg message;
        std::string line;  // empty: nothing at all is logged
    } cases[] = {
        {msg::RetimeKeyframes{text, 50, 50}, ""},
        {msg::RetimeKeyframes{text, 50, 55}, "retime-keyframes ignored: no keyframes at tick"},
        {msg::RemoveKeyframesAt{text, 50}, "remove-keyframes ignored: no keyframes at tick"},
        {msg::RetimeKeyframes{"77777777", 50, 55}, "retime-keyframes ignored: clip not on the timeline"},
        {msg::RemoveKeyframesAt{"77777777", 50}, "remove-keyframes ignored: clip not on the timeline"},
        {msg::RetimeKeyframes{"", 50, 55}, "retime-keyframes ignored: unparsable clip id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A new capture for each case keeps the lines of earlier cases out of the count.
        LogCapture log;
        serve_all({c.message});
        const std::string out = log.text();
        // An empty line cannot be searched for. The word used instead occurs in the messages of
        // both handlers.
        if (c.line.empty()) {
            EXPECT_EQ(count_lines_with(out, "keyframes"), 0) << out;
        } else {
            EXPECT_EQ(count_lines_with(out, c.line), 1) << out;
        }
        EXPECT_EQ(project_text(project()), before);
        // An ignored request posts no projection, in addition to leaving the project's text as it
        // was.
        EXPECT_EQ(sink_->projections().size(), projections);
    }
}

}  // namespace
}  // namespace morvane::worker::testing
