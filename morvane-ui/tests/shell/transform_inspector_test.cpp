// The transform and crop sections in a window of their own, with the
// shell's handlers in front of the real edit and preview worker: a
// full-canvas colour clip scaled to 50 % by typing into the Scale row comes
// back in the projection at half size, and the worker's preview frame shows
// it covering the middle half of the canvas; a Left edge typed into the crop
// section reaches the model as the crop rectangle it stands for, converted
// once, and narrows the picture.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

#include "live_worker.hpp"
#include "morvane/models/generator.hpp"
#include "morvane/ui/shell/handlers.hpp"
#include "morvane/worker/worker.hpp"
#include "shell_test_support.hpp"
#include "window_items.hpp"

Q_IMPORT_QML_PLUGIN(MorvanePlugin)

namespace morvane::ui::shell {
namespace {

using test::find_item;

namespace msg = worker::msg;

// The two sections alone, bound to the clip the selection resolves to, as
// the inspector binds them.
constexpr const char* kWindow = R"(
import QtQuick
import Morvane

Window {
    id: root

    property string track_id
    property string clip_id
    readonly property clip_row selected:
        InspectorBackend.resolve_selection(EditorStore.project.sequence, root.track_id, root.clip_id).clip

    width: 640
    height: 680
    visible: true

    Column {
        x: 16
        y: 16
        spacing: 16

        TransformInspector {
            objectName: "section"
            width: 600
            clip_row: root.selected
        }
        CropInspector {
            objectName: "crop"
            width: 600
            clip_row: root.selected
        }
    }
}
)";

// The smallest rectangle holding every bright pixel: the white clip over the
// black canvas.
QRect bright_extent(const QImage& frame) {
    QRect extent;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            if (frame.pixelColor(x, y).lightness() > 128) extent |= QRect(x, y, 1, 1);
        }
    }
    return extent;
}

class TransformInspectorEndToEnd : public ::testing::Test, protected test::LiveWorker {
protected:
    void SetUp() override {
        test::application();
        ASSERT_TRUE(files.isValid());
        make_engine();

        ASSERT_EQ(start_worker(globals, dir(), dialogs), "");
        install_editing_handlers(globals, *services);
        install_geometry_handlers(globals);
        install_inspector_handlers(globals, *services);

        // A white clip filling the canvas of the gallery's black 16:9
        // project from tick 0; a solid colour lands on a sticker track of its
        // own. The worker publishes its start-up project first: wait for the
        // gallery's before adding to it.
        worker->handle().send(msg::OpenProject{MORVANE_UI_GALLERY_PROJECT});
        ASSERT_TRUE(QTest::qWaitFor([&] { return globals.editor_store->project().row().title == "Gallery"; }, 20000));
        worker->handle().send(
            msg::AddGenerated{"", models::Generator(models::Generator::SolidColor{{255, 255, 255, 255}}), 0, 30, 0});
        ASSERT_TRUE(QTest::qWaitFor([&] { return clip() != nullptr; }, 20000));
        track_id = clip_track()->id;
        clip_id = clip()->id;

        QQmlComponent component(engine.get());
        component.setData(kWindow, QUrl());
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        ASSERT_NE(window, nullptr) << component.errorString().toStdString();
        window->setProperty("track_id", QString::fromStdString(track_id));
        window->setProperty("clip_id", QString::fromStdString(clip_id));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        section = find_item(window->contentItem(), "section");
        ASSERT_NE(section, nullptr);
        crop = find_item(window->contentItem(), "crop");
        ASSERT_NE(crop, nullptr);
    }

    void TearDown() override { stop(); }

    const std::vector<Track>& tracks() const { return globals.editor_store->project().row().sequence.tracks; }
    // The track holding the one clip of the test, if it is there yet.
    const Track* clip_track() const {
        for (const Track& track : tracks())
            if (!track.clips.empty()) return &track;
        return nullptr;
    }
    const Clip* clip() const {
        const Track* track = clip_track();
        return track != nullptr ? &track->clips.front() : nullptr;
    }
    QImage frame() const { return globals.preview_store->frame(); }

    // Types `text` into the value box of a row of `owner` and confirms it.
    void type_into(QQuickItem* owner, const char* row_name, const QString& text) {
        QQuickItem* row = find_item(owner, row_name);
        ASSERT_NE(row, nullptr) << row_name;
        QQuickItem* box = find_item(row, "value_box");
        QQuickItem* input = find_item(row, "value_input");
        ASSERT_NE(box, nullptr);
        ASSERT_NE(input, nullptr);
        QTest::mouseClick(window.get(), Qt::LeftButton, {},
                          box->mapToScene(QPointF(box->width() / 2, box->height() / 2)).toPoint());
        ASSERT_TRUE(QTest::qWaitFor([&] { return input->hasActiveFocus(); }, 5000));
        QMetaObject::invokeMethod(input, "selectAll");
        for (const QChar c : text) QTest::keyClick(window.get(), c.toLatin1());
        QTest::keyClick(window.get(), Qt::Key_Return);
    }

    std::shared_ptr<test::ScriptedDialogs> dialogs = std::make_shared<test::ScriptedDialogs>();
    QQuickItem* section = nullptr;
    QQuickItem* crop = nullptr;
    std::string track_id, clip_id;
};

TEST_F(TransformInspectorEndToEnd, ScalingToHalfInTheSectionHalvesThePictureInThePreviewFrame) {
    globals.timeline_store->set_playhead(0);
    worker->handle().send(msg::RenderFrame{0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame().isNull() && bright_extent(frame()) == frame().rect(); }, 20000))
        << "the white clip never covered the whole frame";
    EXPECT_EQ(section->property("scale_value").toDouble(), 1.0);

    type_into(section, "scale_row", QStringLiteral("50"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return clip()->transform_scale == 0.5f; }, 20000));
    // The other six values went back unchanged.
    EXPECT_FLOAT_EQ(clip()->transform_position_x, 0.0f);
    EXPECT_FLOAT_EQ(clip()->transform_position_y, 0.0f);
    EXPECT_FLOAT_EQ(clip()->transform_rotation, 0.0f);
    EXPECT_FLOAT_EQ(clip()->transform_opacity, 1.0f);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bright_extent(frame()).width() < frame().width(); }, 20000));
    const QImage shown = frame();
    const QRect extent = bright_extent(shown);
    EXPECT_NEAR(extent.width(), shown.width() / 2.0, 2.0);
    EXPECT_NEAR(extent.height(), shown.height() / 2.0, 2.0);
    EXPECT_NEAR(extent.center().x(), shown.width() / 2.0, 2.0);
    EXPECT_NEAR(extent.center().y(), shown.height() / 2.0, 2.0);
    // The section keeps its own values in the preview slot until the
    // window root lets go of them; the republished clip has reached its
    // sample all the same.
    EXPECT_TRUE(globals.preview_store->held_transform_committed());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return section->property("sample").value<qt::TransformSample>().scale == 0.5f; }, 5000));
}

TEST_F(TransformInspectorEndToEnd, LeftEdgeTypedInTheCropSectionCropsTheClipOnce) {
    globals.timeline_store->set_playhead(0);
    worker->handle().send(msg::RenderFrame{0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame().isNull() && bright_extent(frame()) == frame().rect(); }, 20000))
        << "the white clip never covered the whole frame";

    type_into(crop, "left_row", QStringLiteral("25"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return clip()->crop_x == 0.25f; }, 20000));
    EXPECT_FLOAT_EQ(clip()->crop_y, 0.0f);
    EXPECT_FLOAT_EQ(clip()->crop_w, 0.75f);
    EXPECT_FLOAT_EQ(clip()->crop_h, 1.0f);
    EXPECT_FALSE(clip()->flip_h);
    // The republished rectangle shows as the typed edge again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return crop->property("left_edge").toFloat() == 0.25f; }, 5000));
    EXPECT_FLOAT_EQ(crop->property("right_edge").toFloat(), 0.0f);
    // The colour's remaining three quarters are fitted back to the canvas's
    // height, so they stand as a centred block three quarters wide.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bright_extent(frame()).width() < frame().width(); }, 20000));
    const QImage shown = frame();
    const QRect extent = bright_extent(shown);
    EXPECT_NEAR(extent.width(), shown.width() * 0.75, 2.0);
    EXPECT_EQ(extent.height(), shown.height());
    EXPECT_NEAR(extent.center().x(), shown.width() / 2.0, 2.0);

    // A flip travels with the stored edges in one crop edit.
    QQuickItem* flip = find_item(crop, "flip_h_toggle");
    ASSERT_NE(flip, nullptr);
    QTest::mouseClick(window.get(), Qt::LeftButton, {},
                      flip->mapToScene(QPointF(flip->width() / 2, flip->height() / 2)).toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return clip()->flip_h; }, 20000));
    EXPECT_FLOAT_EQ(clip()->crop_x, 0.25f);
    EXPECT_FLOAT_EQ(clip()->crop_w, 0.75f);
    EXPECT_FALSE(clip()->flip_v);
    ASSERT_TRUE(QTest::qWaitFor([&] { return flip->property("active").toBool(); }, 5000));
}

}  // namespace
}  // namespace morvane::ui::shell
