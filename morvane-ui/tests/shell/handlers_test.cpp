// Every callback the shell answers with a worker request, invoked the way the
// interface invokes it, and the messages that reach the worker's channel.

#include <gtest/gtest.h>

#include "morvane/ui/shell/handlers.hpp"
#include "shell_test_support.hpp"

#include <QColor>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <variant>

namespace morvane::ui::shell {
namespace {

using worker::WorkerMsg;
using Msgs = std::vector<WorkerMsg>;
namespace msg = worker::msg;

// Takes the one message a callback should have sent and returns a copy of its payload, so the
// result outlives a temporary list such as the one recorder.drain() returns. A wrong count or type
// is reported with EXPECT_, since ASSERT_ needs a function returning void; the caller then gets a
// default-constructed M and its later checks still run. M must therefore be default-constructible.
template <typename M>
M single(const std::vector<WorkerMsg>& messages) {
    EXPECT_EQ(messages.size(), 1u);
    if (messages.size() != 1) return M{};
    const M* found = messages.front().get_if<M>();
    EXPECT_NE(found, nullptr) << "got " << worker::variant_name(messages.front());
    return found != nullptr ? *found : M{};
}

// Fixture with the editing, inspector, transport and export handlers installed on one set of
// globals. A callback's effects can be read in three places: messages in recorder, audio messages
// in audio_channel.second, and dialog requests in dialogs. Window handlers are left to the tests
// that supply a QWindow.
class HandlersTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::application();
        services.worker = recorder.handle();
        services.dialogs = dialogs;
        // The sender goes to the services while the fixture keeps the receiver, which lets a test
        // see whether a scrub was sent.
        services.audio = playback::AudioHandle(audio_channel.first, std::make_shared<playback::PlaybackShared>(), 0);
        // These point at the objects inside owned, so a test may go through globals or owned and
        // reach the same stores and backends. The pointers have to be filled in before the
        // handlers are installed on them.
        globals = owned.pointers();
        install_editing_handlers(globals, services);
        install_inspector_handlers(globals, services);
        install_transport_handlers(globals, services);
        install_export_handlers(globals, services);
    }

    test::Recorder recorder;
    std::pair<support::Sender<playback::AudioMsg>, support::Receiver<playback::AudioMsg>> audio_channel =
        support::make_channel<playback::AudioMsg>(std::nullopt);
    // Shared with services, so the test can inspect the requests a handler made and then play the
    // user's answer.
    std::shared_ptr<test::ScriptedDialogs> dialogs = std::make_shared<test::ScriptedDialogs>();
    // The initialiser calls recorder.handle(), so recorder has to stay declared above this member:
    // members are initialised in declaration order.
    ShellServices services{.worker = recorder.handle()};
    test::OwnedGlobals owned;
    qt::Globals globals;
};

// One row of the callback table. check returns void, which allows ASSERT_ inside it; a failed
// ASSERT_ leaves that lambda alone and the loop goes on to the next row.
struct Case {
    const char* name;
    std::function<void(qt::Globals&)> invoke;
    std::function<void(const std::vector<WorkerMsg>&)> check;
};

// A style whose codes and colours differ from one another, so that a swapped field shows up in the
// converted result. The stroke is not touched, and the check expects none.
qt::TextClipStyle styled() {
    qt::TextClipStyle style;
    style.font = QStringLiteral("DejaVu Sans");
    style.size = 48.0f;
    style.text_case = 2;
    style.fill = QColor(10, 20, 30, 40);
    style.align_h = 0;
    style.align_v = 2;
    style.background_enabled = true;
    // The alpha of 9 is there to be ignored: the converted background takes its alpha from
    // background_opacity instead.
    style.background_color = QColor(1, 2, 3, 9);
    style.background_opacity = 0.5f;
    style.background_radius = 4.0f;
    return style;
}

TEST_F(HandlersTest, EachCallbackSendsItsMessage) {
    // The rows run in order on the same fixture, so state left by one is seen by the next. Names
    // and expectations go together: a row that "sends nothing" checks for an empty list, whereas
    // an empty group or an empty deletion must still produce a message. The paste row writes the
    // smallest int as -2147483647 - 1 because 2147483648 does not fit in an int.
    const std::vector<Case> cases = {
        {"clip dropped keeps a negative tick and the new-track row",
         [](qt::Globals& g) { g.editor_store->on_clip_dropped("4", "", -5, 2, true); },
         [](const Msgs& m) {
             auto add = single<msg::AddClip>(m);
             EXPECT_EQ(add.media_id, "4");
             EXPECT_EQ(add.track_id, "");
             // The negative tick must arrive as given; the handler does not clamp it to zero.
             EXPECT_EQ(add.start_tick, -5);
             EXPECT_EQ(add.row, 2);
             EXPECT_TRUE(add.ripple);
         }},
        {"generated text", [](qt::Globals& g) { g.editor_store->on_generated_dropped("text", "t1", 10, 48, 0); },
         [](const Msgs& m) {
             auto add = single<msg::AddGenerated>(m);
             // The key selects the generator and must match exactly. The two rows that follow show
             // that neither a capital letter nor a leading space is folded or trimmed away.
             const auto* text = add.generator.get_if<models::Generator::Text>();
             ASSERT_NE(text, nullptr);
             // The callback carries no text, so this content is supplied on the handler's side.
             EXPECT_EQ(text->content, "Title");
             EXPECT_EQ(add.duration_ticks, 48);
         }},
        {"generated key \"Text\" sends nothing",
         [](qt::Globals& g) { g.editor_store->on_generated_dropped("Text", "t1", 0, 1, 0); },
         [](const Msgs& m) { EXPECT_TRUE(m.empty()); }},
        {"generated key \" text\" sends nothing",
         [](qt::Globals& g) { g.editor_store->on_generated_dropped(" text", "t1", 0, 1, 0); },
         [](const Msgs& m) { EXPECT_TRUE(m.empty()); }},
        {"clip moved puts the row before the start",
         [](qt::Globals& g) { g.editor_store->on_clip_moved("7", "t2", 300, 1, true); },
         [](const Msgs& m) {
             // The callback passes 300 and then 1, start before row. Different values make an
             // exchange of the two integers visible.
             auto move = single<msg::MoveClip>(m);
             EXPECT_EQ(move.clip_id, "7");
             EXPECT_EQ(move.row, 1);
             EXPECT_EQ(move.start_tick, 300);
             EXPECT_TRUE(move.insert);
         }},
        {"group moved, rows in order",
         [](qt::Globals& g) {
             QVariantList moves;
             // The interface hands over a plain QVariantList, so each move is wrapped in a
             // QVariant that the handler has to unpack back to a ClipMove.
             moves << QVariant::fromValue(qt::ClipMove{"1", "a", -3}) << QVariant::fromValue(qt::ClipMove{"2", "b", 9});
             g.editor_store->on_group_moved(moves);
         },
         [](const Msgs& m) {
             auto group = single<msg::MoveGroup>(m);
             // ASSERT_ rather than EXPECT_, because indexing a shorter vector below would be
             // undefined.
             ASSERT_EQ(group.moves.size(), 2u);
             EXPECT_EQ(group.moves[0].clip_id, "1");
             EXPECT_EQ(group.moves[0].start_tick, -3);
             EXPECT_EQ(group.moves[1].track_id, "b");
         }},
        {"empty group move is still sent", [](qt::Globals& g) { g.editor_store->on_group_moved({}); },
         [](const Msgs& m) { EXPECT_TRUE(single<msg::MoveGroup>(m).moves.empty()); }},
        {"clips deleted with no rows", [](qt::Globals& g) { g.editor_store->on_clips_deleted({}); },
         [](const Msgs& m) { EXPECT_TRUE(single<msg::RemoveClips>(m).clip_ids.empty()); }},
        {"paste at a negative tick", [](qt::Globals& g) { g.editor_store->on_paste_at(-2147483647 - 1); },
         [](const Msgs& m) { EXPECT_EQ(single<msg::Paste>(m).tick, std::int64_t{-2147483647 - 1}); }},
        {"track flag \"muted\" is code 1",
         [](qt::Globals& g) { g.editor_store->on_track_flag_toggled("t", "muted", true); },
         [](const Msgs& m) {
             // The flag's name becomes a numeric code here. A name that is not recognised, such as
             // "mute" in the next row, sends no message rather than falling back to some code.
             auto flag = single<msg::SetTrackFlag>(m);
             EXPECT_EQ(flag.flag, 1);
             EXPECT_TRUE(flag.value);
         }},
        {"track flag \"mute\" sends nothing",
         [](qt::Globals& g) { g.editor_store->on_track_flag_toggled("t", "mute", true); },
         [](const Msgs& m) { EXPECT_TRUE(m.empty()); }},
        {"transform committed in field order",
         [](qt::Globals& g) {
             // Seven floats in a row are easy to misplace without a compiler error, so the values
             // all differ: position x and y, anchor x and y, scale, rotation, opacity, and then
             // the tick.
             g.editor_store->on_clip_transform_committed("3", 0.1f, 0.2f, 0.3f, 0.4f, 2.0f, 45.0f, 0.5f, 12);
         },
         [](const Msgs& m) {
             auto set = single<msg::SetTransform>(m);
             // The extra parentheses are needed: the preprocessor would otherwise split the
             // macro's arguments at the comma inside the braces.
             EXPECT_EQ(set.transform.position, (models::Vec2{0.1f, 0.2f}));
             EXPECT_EQ(set.transform.anchor_point, (models::Vec2{0.3f, 0.4f}));
             EXPECT_EQ(set.transform.scale, 2.0f);
             EXPECT_EQ(set.transform.rotation, 45.0f);
             EXPECT_EQ(set.transform.opacity, 0.5f);
             EXPECT_EQ(set.tick, 12);
         }},
        {"marker added", [](qt::Globals& g) { g.timeline_store->on_marker_added(5, "Intro", "red"); },
         [](const Msgs& m) {
             auto marker = single<msg::AddMarker>(m);
             EXPECT_EQ(marker.name, "Intro");
             EXPECT_EQ(marker.colour, "red");
             EXPECT_EQ(marker.tick, 5);
         }},
        {"clip fades leave the volume alone",
         [](qt::Globals& g) { g.inspector_backend->set_clip_fades("3", 0.5f, 1.0f); },
         [](const Msgs& m) { EXPECT_FALSE(single<msg::SetClipAudio>(m).volume.has_value()); }},
        {"clip audio sets all three",
         [](qt::Globals& g) { g.inspector_backend->set_clip_audio("3", 0.8f, 0.5f, 1.0f); },
         [](const Msgs& m) { EXPECT_EQ(single<msg::SetClipAudio>(m).volume, 0.8f); }},
        {"text generator converts the style; the first text is not read",
         [](qt::Globals& g) { g.inspector_backend->set_text_generator("ignored", "9", "Hello", styled()); },
         [](const Msgs& m) {
             auto set = single<msg::SetGenerator>(m);
             // The clip comes from the second string. Reading the first would give "ignored" here.
             EXPECT_EQ(set.clip_id, "9");
             const auto* text = set.generator.get_if<models::Generator::Text>();
             ASSERT_NE(text, nullptr);
             EXPECT_EQ(text->content, "Hello");
             // Code 2 stands for lower case; in the same way 0 is left and 2 is bottom in the two
             // alignment checks below.
             EXPECT_EQ(text->style.text_case, models::TextCase::Lower);
             EXPECT_EQ(text->style.fill, (models::Rgba{10, 20, 30, 40}));
             EXPECT_EQ(text->style.align_h, models::TextAlignH::Left);
             EXPECT_EQ(text->style.align_v, models::TextAlignV::Bottom);
             ASSERT_TRUE(text->style.background.has_value());
             // The opacity of 0.5 gives 0.5 × 255 = 127.5, rounded to 128. The colour's own alpha
             // of 9 has no influence.
             EXPECT_EQ(text->style.background->rgba, (models::Rgba{1, 2, 3, 128}));
             EXPECT_FALSE(text->style.stroke.has_value());
         }},
        {"keyframe easing 9 is linear",
         [](qt::Globals& g) { g.inspector_backend->set_param_keyframe("3", "position", 4, 0.25f, 0.75f, 9); },
         [](const Msgs& m) {
             auto key = single<msg::SetParamKeyframe>(m);
             EXPECT_EQ(key.param, models::ClipParam::Position);
             // Position takes both floats as a vector, while the opacity row below keeps the first
             // as a scalar and disregards the second.
             EXPECT_EQ(key.value, models::ParamValue::vec2(0.25f, 0.75f));
             // A code outside the known ones, here 9, falls back to linear and the keyframe is
             // still sent.
             EXPECT_EQ(key.easing.kind, models::Easing::Kind::Linear);
         }},
        {"keyframe easing 4 is the zero Bézier",
         [](qt::Globals& g) { g.inspector_backend->set_param_keyframe("3", "opacity", 4, 0.5f, 0.0f, 4); },
         [](const Msgs& m) {
             auto key = single<msg::SetParamKeyframe>(m);
             EXPECT_EQ(key.easing.kind, models::Easing::Kind::Bezier);
             // The callback passes an easing code and no control points, so the Bézier is sent
             // with all four at zero.
             EXPECT_EQ(key.easing.points, (std::array<float, 4>{0, 0, 0, 0}));
             EXPECT_EQ(key.value, models::ParamValue::scalar(0.5f));
         }},
        {"keyframe on \"Position\" sends nothing",
         [](qt::Globals& g) { g.inspector_backend->set_param_keyframe("3", "Position", 4, 0, 0, 0); },
         [](const Msgs& m) { EXPECT_TRUE(m.empty()); }},
        {"keyframe removal of volume",
         [](qt::Globals& g) { g.inspector_backend->remove_param_keyframe("3", "volume", 8); },
         [](const Msgs& m) { EXPECT_EQ(single<msg::RemoveParamKeyframe>(m).param, models::ClipParam::Volume); }},
        {"negative effect index is dropped", [](qt::Globals& g) { g.effects_backend->remove_effect("3", -3); },
         [](const Msgs& m) { EXPECT_TRUE(m.empty()); }},
        {"effect index 2", [](qt::Globals& g) { g.effects_backend->set_effect_param("3", 2, "radius", 4.5f); },
         [](const Msgs& m) {
             auto set = single<msg::SetEffectParam>(m);
             // The index is unsigned in the message. That is why the row above expects -3 to be
             // dropped: converted, it would become a huge index.
             EXPECT_EQ(set.index, 2u);
             EXPECT_EQ(set.param, "radius");
         }},
        {"canvas drops the alpha",
         [](qt::Globals& g) { g.canvas_backend->set_canvas(3, QColor(0x12, 0x34, 0x56, 0x80)); },
         [](const Msgs& m) {
             auto canvas = single<msg::SetCanvas>(m);
             EXPECT_EQ(canvas.aspect, 3);
             // Red, green and blue are packed as 0xRRGGBB, so (0x12, 0x34, 0x56) becomes 0x123456
             // and the alpha of 0x80 is lost.
             EXPECT_EQ(canvas.background, 0x123456u);
         }},
        {"export (0, -5, 80) is (none, none, 51)",
         [](qt::Globals& g) { g.export_backend->start("/tmp/a.mp4", 0, -5, 80); },
         [](const Msgs& m) {
             auto start = single<msg::StartExport>(m);
             EXPECT_EQ(start.output_path, "/tmp/a.mp4");
             // Zero and negative numbers both mean "not set": a height of 0 and a rate of -5
             // arrive as empty optionals, not as numbers.
             EXPECT_FALSE(start.height.has_value());
             EXPECT_FALSE(start.fps.has_value());
             // The quality is clamped to 0 to 51. Here 80 comes down to 51, and in the next row -3
             // goes up to 0.
             EXPECT_EQ(start.crf, 51);
         }},
        {"export quality -3 is 0", [](qt::Globals& g) { g.export_backend->start("/tmp/a.mp4", 720, 30, -3); },
         [](const Msgs& m) {
             auto start = single<msg::StartExport>(m);
             EXPECT_EQ(start.height, 720u);
             EXPECT_EQ(start.fps, 30u);
             EXPECT_EQ(start.crf, 0);
         }},
        {"undo", [](qt::Globals& g) { g.editor_store->on_undo(); }, [](const Msgs& m) { single<msg::Undo>(m); }},
        {"keyframes retimed", [](qt::Globals& g) { g.keyframe_backend->retime("3", 10, -20); },
         [](const Msgs& m) {
             auto retime = single<msg::RetimeKeyframes>(m);
             EXPECT_EQ(retime.from_tick, 10);
             // The target tick may be negative and is passed on unchanged.
             EXPECT_EQ(retime.to_tick, -20);
         }},
        {"shape preview", [](qt::Globals& g) { g.inspector_backend->preview_shape_generator("3", 10.0f, 20.0f, 7); },
         [](const Msgs& m) {
             auto shape = single<msg::ShapeSizeOverride>(m);
             EXPECT_EQ(shape.tick, 7);
             EXPECT_EQ(shape.height, 20.0f);
         }},
    };
    for (const Case& c : cases) {
        // The checks sit in lambdas shared by one loop, so a failure needs the row's name attached
        // to say which callback it concerns.
        SCOPED_TRACE(c.name);
        c.invoke(globals);
        // Draining straight after the call, with no event loop in between, requires the handler to
        // send before it returns. It also empties the recorder for the next row.
        c.check(recorder.drain());
    }
}

// Moving the playhead requests a frame in both states, but a scrub reaches the audio channel only
// when playback is off, so that running playback is not disturbed by it.
TEST_F(HandlersTest, PlayheadRendersAndScrubsOnlyWhenNotPlaying) {
    owned.timeline_store.set_playing(true);
    owned.editor_store.on_playhead_changed(42);
    EXPECT_EQ(single<msg::RenderFrame>(recorder.drain()).tick, 42);
    // This has to be checked before the second move, whose scrub would otherwise be in the channel
    // too.
    EXPECT_FALSE(audio_channel.second.try_recv().has_value());

    owned.timeline_store.set_playing(false);
    owned.editor_store.on_playhead_changed(-43);
    EXPECT_EQ(single<msg::RenderFrame>(recorder.drain()).tick, -43);
    auto scrub = audio_channel.second.try_recv();
    ASSERT_TRUE(scrub.has_value());
    const auto* request = std::get_if<playback::AudioMsg::Scrub>(&scrub->value);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->tick, -43);
}

// Covers both routes of a save: with a path known it goes straight to the worker, without one it
// waits for the dialog's answer.
TEST_F(HandlersTest, SaveUsesThePathOrAsksForOne) {
    owned.editor_store.set_has_path(true);
    owned.editor_store.on_save_requested(false);
    // An empty path in the message accompanies a project that already has one; the handler does
    // not fill it in.
    EXPECT_FALSE(single<msg::SaveProject>(recorder.drain()).path.has_value());
    EXPECT_TRUE(dialogs->requests.empty());

    owned.editor_store.set_has_path(false);
    // With an empty project name the suggested file name falls back to "Untitled".
    owned.editor_store.set_project_name("");
    owned.editor_store.on_save_requested(false);
    ASSERT_EQ(dialogs->requests.size(), 1u);
    EXPECT_EQ(dialogs->requests[0].file_name, "Untitled.morvane");
    EXPECT_EQ(dialogs->requests[0].filters, project_filters());
    dialogs->answer(std::filesystem::path("/p/clip.MORVANE"));
    // The capital ending is kept and the lower-case extension is added after it. Expecting a
    // single message also proves that nothing was sent while the dialog was still open.
    EXPECT_EQ(single<msg::SaveProject>(recorder.drain()).path, std::filesystem::path("/p/clip.MORVANE.morvane"));
}

// A stop has two stages: the audio flag drops inside the call, while the interface's playing
// property follows from the event loop.
TEST_F(HandlersTest, RequestStopPausesAtOnceAndStopsPlayingAfterTheEvent) {
    owned.timeline_store.set_playing(true);
    owned.transport_backend.transport_play(5, 1, 1);
    EXPECT_TRUE(services.audio.shared().playing.load());
    owned.transport_backend.request_stop();
    EXPECT_FALSE(services.audio.shared().playing.load());
    // Has to come before any events are processed, since it proves the property is still set when
    // request_stop returns.
    EXPECT_TRUE(owned.timeline_store.playing());
    // Runs the event loop while it waits, which lets the deferred change happen.
    QTRY_VERIFY(!owned.timeline_store.playing());
}

TEST_F(HandlersTest, PlaybackTickUsesTheWallClockWithoutADevice) {
    // 2500 - 1000 = 1500 ms, and 1.5 s at 24 ticks per second is 36 ticks from the start at 0. A
    // -1 in the sixth argument, below, runs the same distance backwards.
    EXPECT_EQ(owned.transport_backend.playback_tick(0, 1000, 2500, 24, 1, 1, 1), 36);
    EXPECT_EQ(owned.transport_backend.playback_tick(0, 1000, 2500, 24, 1, -1, 1), -36);
    // The current time lies before the start time. The elapsed time counts as zero, so the result
    // stays at 7 instead of going back to -29.
    EXPECT_EQ(owned.transport_backend.playback_tick(7, 2500, 1000, 24, 1, 1, 1), 7);
    // Read half a second ahead.
    EXPECT_EQ(owned.transport_backend.playback_tick(0, 1000, 2500, 24, 1, 1, 1, 500'000), 48);
}

// Nothing is left to receive these messages. The test passes when the callbacks return without
// throwing or crashing, which is why it has no expectations of its own.
TEST_F(HandlersTest, ASendToAnEndedWorkerReturnsQuietly) {
    recorder.end_worker();
    owned.editor_store.on_undo();
    owned.editor_store.on_clip_dropped("1", "2", 3, 0, false);
    owned.export_backend.cancel();
    SUCCEED();
}

// The window handlers record the window's state in the property, never by
// calling the callback again (which would recurse without end).
TEST_F(HandlersTest, MaximisingStoresTheStateOnce) {
    QWindow window;
    services.window = &window;
    install_window_handlers(globals, services);
    // Created after the installation, so the count covers just the two calls below.
    QSignalSpy changed(globals.window_backend, &qt::WindowBackend::maximized_changed);

    globals.window_backend->set_maximized(true);
    EXPECT_TRUE(globals.window_backend->maximized());
    globals.window_backend->toggle_maximize();
    EXPECT_FALSE(globals.window_backend->maximized());
    // One change to true and one back to false. A handler that wrote the property twice with
    // different values would push the count higher.
    EXPECT_EQ(changed.count(), 2);
}

// A maximise or restore by the window manager reaches the property; full
// screen and minimising keep the state to return to.
TEST_F(HandlersTest, TheWindowManagersStateChangesReachTheProperty) {
    QWindow window;
    services.window = &window;
    install_window_handlers(globals, services);
    // The steps depend on their order, as full screen and minimised repeat the value before them:
    // full screen is true after maximised and false after the normal state.
    const struct {
        Qt::WindowState state;
        bool maximized;
    } steps[] = {
        {Qt::WindowMaximized, true}, {Qt::WindowFullScreen, true},  {Qt::WindowMinimized, true},
        {Qt::WindowNoState, false},  {Qt::WindowFullScreen, false}, {Qt::WindowMaximized, true},
    };
    for (const auto& step : steps) {
        // Emits the signal by hand, so the handler is exercised without a window manager and
        // without the window really changing state.
        emit window.windowStateChanged(step.state);
        EXPECT_EQ(globals.window_backend->maximized(), step.maximized) << step.state;
    }
}

TEST(EditorContextTest, SelectionRowsThatAreIdsAndTheRangeInSeconds) {
    test::application();
    test::OwnedGlobals owned;
    Project project;
    project.sequence.fps_num = 24;
    project.sequence.fps_den = 1;
    owned.editor_store.set_project(qt::ProjectRow(project));
    // Rows that parse as an unsigned number are kept in order, and one leading plus is accepted:
    // "12" and "+7" give 12 and 7. The letter, the minus sign, the empty text and the double plus
    // are skipped without an error.
    owned.timeline_store.set_selection_ids({"12", "+7", "a3", "-1", "", "++4"});
    owned.timeline_store.set_playhead(48);
    // A negative tick means that no point is set, so the context holds an empty optional rather
    // than a negative time.
    owned.timeline_store.set_range_in(-1);
    owned.timeline_store.set_range_out(12);
    const ai::describe::EditorContext context = editor_context(owned.timeline_store, owned.editor_store);
    EXPECT_EQ(context.selected_clips, (std::vector<std::uint64_t>{12, 7}));
    // Ticks are divided by the frame rate: 48 / 24 = 2.0 seconds, and the out point below is 12 /
    // 24 = 0.5.
    EXPECT_DOUBLE_EQ(context.playhead_seconds, 2.0);
    EXPECT_FALSE(context.in_point_seconds.has_value());
    EXPECT_EQ(context.out_point_seconds, 0.5);
}

TEST(AgentHandlersTest, EachCallbackReachesTheAgentInOrder) {
    test::application();
    test::OwnedGlobals owned;
    const qt::Globals globals = owned.pointers();
    auto [sender, requests] = support::unbounded<worker::agent::AgentRequest>();
    // Held by the test and the agent handle together, so a cancel can be observed without any
    // request passing through the channel.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    install_agent_handlers(globals, worker::agent::AgentHandle(sender, cancel));
    const auto drain = [&requests] {
        // Collects whatever is waiting and stops at the first empty read. It does not block, so
        // requests must have been sent by the time it is called.
        std::vector<worker::agent::AgentRequest> all;
        while (auto next = requests.try_recv()) all.push_back(std::move(*next));
        return all;
    };

    Project project;
    project.sequence.fps_num = 24;
    project.sequence.fps_den = 1;
    owned.editor_store.set_project(qt::ProjectRow(project));
    owned.timeline_store.set_selection_ids({"12", "+7", "a3"});
    owned.timeline_store.set_playhead(48);
    owned.timeline_store.set_range_in(24);
    owned.timeline_store.set_range_out(-1);
    owned.agent_store.set_dry_run(false);
    owned.agent_store.send(QStringLiteral("  make it pop "));
    std::vector<worker::agent::AgentRequest> sent = drain();
    ASSERT_EQ(sent.size(), 1u);
    const auto* prompt = std::get_if<worker::agent::AgentRequest::Prompt>(&sent[0].value);
    ASSERT_NE(prompt, nullptr);
    // The prompt keeps its surrounding spaces; the handler does not trim it.
    EXPECT_EQ(prompt->text, "  make it pop ");
    // preview follows the store's dry_run, switched off above.
    EXPECT_FALSE(prompt->preview);
    EXPECT_EQ(prompt->editor.selected_clips, (std::vector<std::uint64_t>{12, 7}));
    EXPECT_DOUBLE_EQ(prompt->editor.playhead_seconds, 2.0);
    // 24 ticks at 24 per second make 1.0 second, while the out point of -1 stays empty.
    EXPECT_EQ(prompt->editor.in_point_seconds, 1.0);
    EXPECT_FALSE(prompt->editor.out_point_seconds.has_value());

    owned.agent_store.apply_plan();
    owned.agent_store.discard_plan();
    sent = drain();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<worker::agent::AgentRequest::ApplyPreview>(sent[0].value));
    EXPECT_TRUE(std::holds_alternative<worker::agent::AgentRequest::DiscardPreview>(sent[1].value));

    // A stop is the shared flag alone.
    owned.agent_store.cancel();
    EXPECT_TRUE(cancel->load());
    EXPECT_TRUE(drain().empty());

    // The cancel above left the flag set. Without this reset the check after session_changed would
    // pass even if that callback never touched it.
    cancel->store(false);
    owned.agent_store.session_changed();
    EXPECT_TRUE(cancel->load());
    sent = drain();
    ASSERT_EQ(sent.size(), 2u);
    // The pending plan is discarded before the conversation is reset, and the order is part of
    // what is checked.
    EXPECT_TRUE(std::holds_alternative<worker::agent::AgentRequest::DiscardPreview>(sent[0].value));
    EXPECT_TRUE(std::holds_alternative<worker::agent::AgentRequest::ResetConversation>(sent[1].value));

    // Once the agent is gone the requests are dropped without a fault.
    { auto gone = std::move(requests); }
    // The receiver was moved into a local that ended with its block, so both requests now go to a
    // closed channel. Returning normally is the whole expectation.
    owned.agent_store.apply_plan();
    owned.agent_store.send(QStringLiteral("x"));
}

TEST(TextStyleTest, OpacitiesBecomeAlphaAndOddCodesTheDefaults) {
    qt::TextClipStyle style;
    // 7 and the 5 below match no known code. They become normal case and centred alignment instead
    // of being rejected.
    style.text_case = 7;
    style.align_h = 5;
    style.stroke_enabled = false;
    // A width is set on purpose while the stroke is off, to show that the enabled flag decides and
    // not the width.
    style.stroke_width = 12.0f;
    style.shadow_enabled = true;
    style.shadow_color = QColor(9, 8, 7, 6);
    // NaN compares false with everything, so an ordinary range check can let it through. The
    // expected alpha is 0, and the colour's own alpha of 6 is ignored.
    style.shadow_opacity = std::numeric_limits<float>::quiet_NaN();
    const models::TextStyle converted = text_style_from_ui(style);
    EXPECT_EQ(converted.text_case, models::TextCase::Normal);
    EXPECT_EQ(converted.align_h, models::TextAlignH::Center);
    EXPECT_FALSE(converted.stroke.has_value());
    ASSERT_TRUE(converted.shadow.has_value());
    EXPECT_EQ(converted.shadow->rgba, (models::Rgba{9, 8, 7, 0}));
}

}  // namespace
}  // namespace morvane::ui::shell
