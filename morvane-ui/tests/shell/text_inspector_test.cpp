// The text inspector in the program's window, with the shell's handlers in
// front of the real edit and preview worker: the font-size keys show the
// new size in the rendered preview before anything is committed, and letting
// go of the key commits it to the clip; a colour picked from the text
// colour's palette becomes the clip's colour in one undoable edit, and a
// section's check box switches its effect as one undoable edit.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QColor>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "live_worker.hpp"
#include "morvane/ui/shell/handlers.hpp"
#include "morvane/ui/shell/sinks.hpp"
#include "morvane/ui/shell/typed_values.hpp"
#include "morvane/worker/worker.hpp"
#include "shell_test_support.hpp"
#include "window_items.hpp"

Q_IMPORT_QML_PLUGIN(MorvanePlugin)

namespace morvane::ui::shell {
namespace {

using test::find_item;

namespace msg = worker::msg;

// How many pixels of the frame the white text covers.
std::int64_t text_pixels(const QImage& frame) {
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
    std::int64_t count = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = rgb.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200) ++count;
        }
    }
    return count;
}

class TextInspectorEndToEnd : public ::testing::Test, protected test::LiveWorker {
protected:
    void SetUp() override {
        test::application();
        ASSERT_TRUE(files.isValid());
        make_engine();

        ASSERT_EQ(start_worker(globals, dir(), dialogs), "");
        install_editing_handlers(globals, *services);
        install_geometry_handlers(globals);
        install_inspector_handlers(globals, *services);

        // White "Hi" at size 40 for one second, on a track of its own.
        worker->handle().send(msg::OpenProject{MORVANE_UI_GALLERY_PROJECT});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !project().sequence.tracks.empty(); }, 20000));
        models::Generator::Text hi{"Hi", {}};
        hi.style.size = 40.0f;
        worker->handle().send(msg::AddGenerated{"11", models::Generator(hi), 0, 30, 0});
        ASSERT_TRUE(QTest::qWaitFor([&] { return text_clip() != nullptr; }, 20000));
        globals.app_state->set_close_pending(false);

        ASSERT_NO_FATAL_FAILURE(test::show_app_window(*engine, QSize(1400, 1100), window));
        const QString clip = QString::fromStdString(text_clip()->id);
        const QString track = QString::fromStdString(text_track()->id);
        globals.timeline_store->apply_selection(qt::SelectionUpdate{{clip}, clip, track});
    }

    void TearDown() override { stop(); }

    const Project& project() const { return globals.editor_store->project().row(); }
    // The only clip of the project, and its track.
    const Clip* text_clip() const {
        const Track* track = text_track();
        return track == nullptr ? nullptr : &track->clips.front();
    }
    const Track* text_track() const {
        for (const Track& track : project().sequence.tracks)
            if (!track.clips.empty()) return &track;
        return nullptr;
    }
    QQuickItem* part(const char* name) const { return find_item(window->contentItem(), name); }
    void click(QQuickItem* item, QPointF at) const {
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, item->mapToScene(at).toPoint());
    }
    // Renders the playhead's frame and waits for it to arrive.
    std::int64_t rendered_text() {
        globals.preview_store->set_frame(QImage());
        worker->handle().send(msg::RenderFrame{0});
        EXPECT_TRUE(QTest::qWaitFor([&] { return !globals.preview_store->frame().isNull(); }, 20000));
        return text_pixels(globals.preview_store->frame());
    }

    std::shared_ptr<test::ScriptedDialogs> dialogs = std::make_shared<test::ScriptedDialogs>();
};

TEST_F(TextInspectorEndToEnd, TheSizeKeysPreviewTheLargerTextAndCommitItOnRelease) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return part("size_slider") != nullptr; }, 20000));
    QQuickItem* slider = part("size_slider");
    QQuickItem* knob = part("size_knob");
    ASSERT_TRUE(QTest::qWaitFor([&] { return slider->isVisible() && slider->width() > 0; }, 5000));
    const std::int64_t small = rendered_text();
    ASSERT_GT(small, 0) << "the text is drawn";

    // A click on the knob gives the keys to the slider and changes nothing.
    click(slider, {knob->x() + 7, 14});
    QTest::qWait(200);
    EXPECT_FLOAT_EQ(text_clip()->text_style.size, 40.0f);

    // End: the preview shows size 240 while the clip keeps 40.
    globals.preview_store->set_frame(QImage());
    QTest::keyPress(window.get(), Qt::Key_End);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !globals.preview_store->frame().isNull(); }, 20000));
    const std::int64_t live = text_pixels(globals.preview_store->frame());
    EXPECT_GT(live, small * 4) << "a six times larger size covers far more of the frame";
    EXPECT_FLOAT_EQ(text_clip()->text_style.size, 40.0f);

    // Letting go commits the size to the clip, and the frame keeps it.
    QTest::keyRelease(window.get(), Qt::Key_End);
    ASSERT_TRUE(QTest::qWaitFor([&] { return text_clip()->text_style.size == 240.0f; }, 20000));
    EXPECT_GT(rendered_text(), small * 4);
}

TEST_F(TextInspectorEndToEnd, APickedTextColourIsStoredInOneEdit) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return part("text_color") != nullptr; }, 20000));
    QQuickItem* button = part("text_color");
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isVisible() && button->width() > 0; }, 5000));
    const TextClipStyle before = text_clip()->text_style;
    ASSERT_EQ(before.fill, (Color{255, 255, 255, 255}));

    click(button, {52, 14});
    ASSERT_TRUE(QTest::qWaitFor([&] { return part("swatch_1_0") != nullptr; }, 5000));
    QQuickItem* red = part("swatch_1_0");
    ASSERT_TRUE(QTest::qWaitFor([&] { return red->isVisible(); }, 5000));
    click(red, {12, 12});

    ASSERT_TRUE(QTest::qWaitFor([&] { return text_clip()->text_style.fill == Color{255, 59, 59, 255}; }, 20000));
    TextClipStyle expected = before;
    expected.fill = {255, 59, 59, 255};
    EXPECT_EQ(text_clip()->text_style, expected) << "only the colour changed";
    EXPECT_EQ(text_clip()->text, "Hi");
    EXPECT_TRUE(QTest::qWaitFor([&] { return part("swatch_1_0") == nullptr; }, 5000)) << "the palette closed";

    // One undo step takes the whole pick back.
    worker->handle().send(msg::Undo{});
    ASSERT_TRUE(QTest::qWaitFor([&] { return text_clip()->text_style.fill == before.fill; }, 20000));
    EXPECT_EQ(text_clip()->text_style, before);
}

TEST_F(TextInspectorEndToEnd, TheBackgroundCheckBoxSwitchesTheBackgroundAsOneEdit) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return part("background_header") != nullptr; }, 20000));
    QQuickItem* header = part("background_header");
    QQuickItem* box = find_item(header, "enable_box");
    QQuickItem* viewport = find_item(part("text_inspector"), "viewport");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(viewport, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewport->height() > 0; }, 5000));
    ASSERT_FALSE(text_clip()->text_style.background_enabled);
    QQuickItem* rows = part("background_opacity");
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->property("count").toInt(), 0);

    // Scrolled so that the header stands in the body's sight.
    const double bottom = viewport->property("contentHeight").toDouble() - viewport->height();
    viewport->setProperty("contentY", std::clamp(header->y() - 40.0, 0.0, std::max(bottom, 0.0)));
    QTest::qWait(50);
    const QPointF centre = box->mapToItem(viewport, QPointF(7, 7));
    ASSERT_TRUE(centre.y() > 0 && centre.y() < viewport->height()) << centre.y();

    const int clicks = globals.app_state->focus_request();
    click(box, {7, 7});
    ASSERT_TRUE(QTest::qWaitFor([&] { return text_clip()->text_style.background_enabled; }, 20000));
    EXPECT_EQ(globals.app_state->focus_request(), clicks + 1);
    // The published clip turns the box on and brings the background's rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->property("count").toInt() == 1; }, 5000));
    EXPECT_EQ(box->property("color").value<QColor>(), globals.app_store->theme().accent);

    // One undo step takes it all back.
    worker->handle().send(msg::Undo{});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !text_clip()->text_style.background_enabled; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->property("count").toInt() == 0; }, 5000));
}

// The undo and redo keys pressed in a box with nothing typed in it are the
// editor's; the box keeps the keys through them and shows the clip's value
// after each, and what is typed next goes into it. Every kind of box: the
// title's, the size's, the number boxes, a slider row's value.
TEST_F(TextInspectorEndToEnd, ABoxKeepsTheKeysThroughTheUndoAndRedoItSent) {
    commit_typed_value_on_presses(*window, globals.app_state);
    pass_history_keys_from_fields(*window, globals);
    struct Case {
        const char* name;
        std::vector<const char*> path;
        const char* typed;
        // The clip's value the box edits, as text.
        std::function<std::string(const Clip&)> value;
    };
    const Case cases[] = {
        {"title box", {"text_input"}, "Yo", [](const Clip& clip) { return clip.text; }},
        {"size box", {"size_input"}, "52", [](const Clip& clip) { return std::to_string(clip.text_style.size); }},
        {"letter spacing box",
         {"letter_spacing", "number_input"},
         "3",
         [](const Clip& clip) { return std::to_string(clip.text_style.letter_spacing); }},
        {"line spacing box",
         {"line_spacing", "number_input"},
         "150",
         [](const Clip& clip) { return std::to_string(clip.text_style.line_spacing); }},
        {"slider's value",
         {"rotation_row", "value_input"},
         "30",
         [](const Clip& clip) { return std::to_string(clip.transform_rotation); }},
        {"number box",
         {"position_row", "x_box", "number_input"},
         "120",
         [](const Clip& clip) { return std::to_string(clip.transform_position_x); }},
    };
    const auto type = [this](const QString& typed) {
        for (const QChar c : typed) {
            QTest::sendKeyEvent(QTest::Click, window.get(), QTest::asciiToKey(static_cast<char>(c.unicode())),
                                QString(c), Qt::NoModifier);
        }
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return part("text_input") != nullptr; }, 20000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QQuickItem* box = part(c.path.front());
        for (std::size_t i = 1; box != nullptr && i < c.path.size(); ++i) box = find_item(box, c.path[i]);
        ASSERT_NE(box, nullptr);
        const auto text = [box] { return box->property("text").toString(); };
        const QString before = text();
        const std::string value_before = c.value(*text_clip());

        // The typed value applied: Return, or Tab for the title's words.
        box->forceActiveFocus();
        ASSERT_TRUE(wait_for([&] { return box->hasActiveFocus(); }));
        QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier);
        type(QString::fromLatin1(c.typed));
        const bool title = c.path.front() == std::string_view("text_input");
        QTest::keyClick(window.get(), title ? Qt::Key_Tab : Qt::Key_Return);
        ASSERT_TRUE(wait_for([&] { return c.value(*text_clip()) != value_before; }));
        const std::string value_after = c.value(*text_clip());
        ASSERT_TRUE(wait_for([&] { return text() != before; }));
        const QString after = text();
        if (title) box->forceActiveFocus();
        ASSERT_TRUE(box->hasActiveFocus());
        ASSERT_FALSE(box->property("typed").toBool());

        QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(wait_for([&] { return c.value(*text_clip()) == value_before; })) << "no undo";
        EXPECT_TRUE(wait_for([&] { return text() == before; })) << text().toStdString();
        EXPECT_TRUE(box->hasActiveFocus()) << "the undo took the keys from the box";

        QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(wait_for([&] { return c.value(*text_clip()) == value_after; })) << "no redo";
        EXPECT_TRUE(wait_for([&] { return text() == after; })) << text().toStdString();
        EXPECT_TRUE(box->hasActiveFocus()) << "the redo took the keys from the box";

        // The next keys are typing in the box; taken back, they leave nothing.
        QTest::keyClick(window.get(), Qt::Key_End);
        type(QStringLiteral("1"));
        EXPECT_EQ(text(), after + QLatin1Char('1'));
        QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(text(), after);
        commit_typed_value(globals.app_state);
        ASSERT_FALSE(box->hasActiveFocus());
    }
}

}  // namespace
}  // namespace morvane::ui::shell
