// The audio clip inspector in the program's window, with the shell's
// handlers in front of the real edit and preview worker: a music clip under
// a voice track shows the ducking row, and its click comes back from the
// worker as volume keyframes that lower the music while the voice plays; its
// speed sections retime the clip and give it a speed ramp.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "live_worker.hpp"
#include "morvane/ui/shell/handlers.hpp"
#include "morvane/ui/shell/sinks.hpp"
#include "morvane/worker/worker.hpp"
#include "shell_test_support.hpp"
#include "window_items.hpp"

Q_IMPORT_QML_PLUGIN(MorvanePlugin)

namespace morvane::ui::shell {
namespace {

using test::find_item;
using test::worker_media;

namespace msg = worker::msg;

class AudioInspectorEndToEnd : public ::testing::Test, protected test::LiveWorker {
protected:
    void SetUp() override {
        test::application();
        ASSERT_TRUE(files.isValid());
        const std::filesystem::path tone = worker_media("tone.wav");
        ASSERT_TRUE(std::filesystem::is_regular_file(tone)) << "MORVANE_FIXTURES has no worker/tone.wav";
        make_engine();

        ASSERT_EQ(start_worker(globals, dir(), dialogs), "");
        install_editing_handlers(globals, *services);
        install_geometry_handlers(globals);
        install_inspector_handlers(globals, *services);

        // The gallery's Music track gets the tone as music from tick 0; a new
        // audio track, flagged as the voice, gets it again from tick 5.
        worker->handle().send(msg::OpenProject{MORVANE_UI_GALLERY_PROJECT});
        ASSERT_TRUE(QTest::qWaitFor([&] { return tracks().size() == 3; }, 20000));
        worker->handle().send(msg::Import{tone});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !project().media.empty(); }, 20000));
        const std::string media_id = project().media.front().id;
        music_track = audio_track_ids().front();
        worker->handle().send(msg::AddClip{media_id, music_track, 0, 0, false});
        ASSERT_TRUE(QTest::qWaitFor([&] { return clip_on(music_track) != nullptr; }, 20000));
        worker->handle().send(msg::AddClip{media_id, "", 5, 0, false});
        ASSERT_TRUE(QTest::qWaitFor([&] { return audio_track_ids().size() == 2; }, 20000));
        for (const std::string& id : audio_track_ids())
            if (id != music_track) voice_track = id;
        ASSERT_TRUE(QTest::qWaitFor([&] { return clip_on(voice_track) != nullptr; }, 20000));
        music_clip = clip_on(music_track)->id;
        ASSERT_TRUE(clip_on(music_track)->kf_volume.empty());
        globals.app_state->set_close_pending(false);

        ASSERT_NO_FATAL_FAILURE(test::show_app_window(*engine, QSize(1400, 1100), window));
        const QString clip = QString::fromStdString(music_clip);
        globals.timeline_store->apply_selection(qt::SelectionUpdate{{clip}, clip, QString::fromStdString(music_track)});
    }

    void TearDown() override { stop(); }

    const Project& project() const { return globals.editor_store->project().row(); }
    const std::vector<Track>& tracks() const { return project().sequence.tracks; }
    std::vector<std::string> audio_track_ids() const {
        std::vector<std::string> ids;
        for (const Track& track : tracks())
            if (track.kind == TrackKind::Audio) ids.push_back(track.id);
        return ids;
    }
    const Clip* clip_on(const std::string& track_id) const {
        for (const Track& track : tracks())
            if (track.id == track_id && !track.clips.empty()) return &track.clips.front();
        return nullptr;
    }
    QQuickItem* duck_button() const { return find_item(window->contentItem(), "duck_button"); }
    // Scrolls the inspector's column so the item is in view.
    void reveal(QQuickItem* item) const {
        ASSERT_NE(item, nullptr);
        QQuickItem* viewport = find_item(window->contentItem(), "viewport");
        ASSERT_NE(viewport, nullptr);
        auto* content = viewport->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(content, nullptr);
        const double y = item->mapToItem(content, QPointF(0, 0)).y();
        const double end = std::max(viewport->property("contentHeight").toDouble() - viewport->height(), 0.0);
        viewport->setProperty("contentY", std::clamp(y - 20.0, 0.0, end));
        QTest::qWait(50);
    }
    void click(QQuickItem* item) const {
        ASSERT_NE(item, nullptr);
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre);
    }

    std::shared_ptr<test::ScriptedDialogs> dialogs = std::make_shared<test::ScriptedDialogs>();
    std::string music_track, voice_track, music_clip;
};

TEST_F(AudioInspectorEndToEnd, DuckingTheMusicUnderTheVoiceLowersItsVolumeKeyframes) {
    // No voice track yet: no ducking row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find_item(window->contentItem(), "volume_row") != nullptr; }, 20000));
    EXPECT_EQ(duck_button(), nullptr);

    worker->handle().send(msg::SetTrackFlag{voice_track, true, 3});
    ASSERT_TRUE(QTest::qWaitFor([&] { return duck_button() != nullptr; }, 20000));
    QQuickItem* button = duck_button();
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isVisible() && button->width() > 0; }, 5000));
    const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !clip_on(music_track)->kf_volume.empty(); }, 20000));
    const auto& keys = clip_on(music_track)->kf_volume;
    const auto lowest = std::ranges::min_element(keys, {}, &ParamKeyframe::value);
    EXPECT_LT(lowest->value, 0.9f);
    // The voice itself is left as it was.
    EXPECT_TRUE(clip_on(voice_track)->kf_volume.empty());
}

TEST_F(AudioInspectorEndToEnd, SpeedSectionsRetimeTheClipAndDragItsRamp) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return find_item(window->contentItem(), "rate_dropdown") != nullptr; }, 20000));
    const Clip before = *clip_on(music_track);
    ASSERT_FLOAT_EQ(before.speed, 1.0f);
    const std::int64_t length = before.timeline.duration.value;

    // A rate from the drop-down plays the clip twice as fast in half the time.
    QQuickItem* rate = find_item(window->contentItem(), "rate_dropdown");
    ASSERT_TRUE(QMetaObject::invokeMethod(rate, "selected", Q_ARG(QString, QStringLiteral("2x"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clip_on(music_track)->speed == 2.0f; }, 20000));
    EXPECT_NEAR(static_cast<double>(clip_on(music_track)->timeline.duration.value), length / 2.0, 1.0);
    EXPECT_EQ(find_item(rate, "value_text")->property("text").toString(), QStringLiteral("2x"));

    // Reversing keeps the rate; the keep-pitch row appears once it differs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find_item(window->contentItem(), "pitch_row") != nullptr; }, 20000));
    QQuickItem* reverse_box = find_item(find_item(window->contentItem(), "reverse_row"), "box");
    reveal(reverse_box);
    click(reverse_box);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clip_on(music_track)->reversed; }, 20000));
    EXPECT_EQ(clip_on(music_track)->speed, 2.0f);

    // A ramp preset gives the clip a curve whose handles the view shows.
    QQuickItem* preset = find_item(window->contentItem(), "preset_dropdown");
    ASSERT_TRUE(QMetaObject::invokeMethod(preset, "selected", Q_ARG(QString, QStringLiteral("Montage"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clip_on(music_track)->has_speed_curve; }, 20000));
    const std::vector<ParamKeyframe> keys = clip_on(music_track)->kf_speed;
    ASSERT_GE(keys.size(), 2u);
    ASSERT_NE(keys[1].value, 4.0f);

    // Dragging the second handle to the top of the view sets that keyframe to 4.
    QQuickItem* view = find_item(window->contentItem(), "ramp_view");
    const auto second_handle = [view] {
        int seen = 0;
        for (QQuickItem* child : view->childItems())
            if (child->objectName() == QLatin1String("ramp_handle") && seen++ == 1) return child;
        return static_cast<QQuickItem*>(nullptr);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return second_handle() != nullptr; }, 20000));
    reveal(view);
    QQuickItem* handle = second_handle();
    const QPoint start = handle->mapToScene(QPointF(6, 6)).toPoint();
    const QPoint top = view->mapToScene(QPointF(handle->x() + 6, -20)).toPoint();
    QTest::mousePress(window.get(), Qt::LeftButton, {}, start);
    QTest::mouseMove(window.get(), (start + top) / 2);
    QTest::mouseMove(window.get(), top);
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, top);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clip_on(music_track)->kf_speed.at(1).value == 4.0f; }, 20000));
    EXPECT_EQ(clip_on(music_track)->kf_speed.at(1).tick, keys[1].tick);
    EXPECT_EQ(clip_on(music_track)->kf_speed.at(0).value, keys[0].value);
}

}  // namespace
}  // namespace morvane::ui::shell
