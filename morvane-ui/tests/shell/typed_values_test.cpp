// A value typed into one of the inspector's boxes and not yet committed, in
// the program's window with the shell's handlers in front of a recorder at
// the worker's channel: every way of saving, ending the session or starting
// another edit (keys, the File menu, the window's close, a termination
// signal, the title bar, the toolbar, the library) first sends the typed
// value's edit, then its own request. A click inside the box is typing and
// sends nothing. A press beside any other field (the assistant's prompt, the
// font list's search, a settings entry) leaves it the keys.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QFile>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "morvane/models/project_file.hpp"
#include "morvane/ui/shell/handlers.hpp"
#include "morvane/ui/shell/signals.hpp"
#include "morvane/ui/shell/sinks.hpp"
#include "morvane/ui/shell/typed_values.hpp"
#include "morvane/worker/messages.hpp"
#include "shell_test_support.hpp"
#include "window_items.hpp"

Q_IMPORT_QML_PLUGIN(MorvanePlugin)

namespace morvane::ui::shell {
namespace {

using test::find_item;
using worker::WorkerMsg;
namespace msg = worker::msg;

constexpr const char* kTitleId = "100";

// The box a value is typed into, by the object names leading to it.
struct Field {
    const char* name;
    std::vector<const char*> path;
    // The worker request its commit sends.
    const char* request;
};

const Field kTextBox{"text box", {"text_input"}, "SetGenerator"};
const Field kNumberBox{"number box", {"position_row", "x_box", "number_input"}, "SetTransform"};
const Field kSliderValue{"slider's value", {"rotation_row", "value_input"}, "SetTransform"};
const Field kSizeBox{"size box", {"size_input"}, "SetGenerator"};
const Field kSpacingBox{"letter spacing box", {"letter_spacing", "number_input"}, "SetGenerator"};
const Field kLineSpacingBox{"line spacing box", {"line_spacing", "number_input"}, "SetGenerator"};

class TypedValueTest : public ::testing::Test {
public:
    void SetUp() override {
        test::application();
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        globals = qt::globals_of(*engine);
        services.dialogs = dialogs;
        services.quit = [this] { ++quits; };
        install_editing_handlers(globals, services);
        install_inspector_handlers(globals, services);
        install_geometry_handlers(globals);
        install_window_handlers(globals, services);
        fill_catalogues(globals);

        // Two titles on a saved project's timeline, as the worker publishes
        // an opened file.
        QFile file(QStringLiteral(MORVANE_UI_TIMELINE_PROJECT));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        auto project = models::load_project_text(std::string_view(text.constData(), text.size()));
        ASSERT_TRUE(project) << project.error().message();
        worker::ProjectionUpdate update{
            .project = std::move(*project),
            .canvas = projection::CanvasSize{1920, 1080},
            .flags = {.has_path = true, .project_name = "timeline", .project_path = MORVANE_UI_TIMELINE_PROJECT}};
        apply_projection(*globals.editor_store, update, {});
        globals.editor_store->bump_session_epoch();
        globals.app_state->set_close_pending(false);

        ASSERT_NO_FATAL_FAILURE(test::show_app_window(*engine, QSize(1400, 1100), window));
        commit_typed_value_on_presses(*window, globals.app_state);
        pass_history_keys_from_fields(*window, globals);
        close_requests = route_close_requests(*window, globals.app_state, recorder.handle(), [this] { ++quits; });
        const QString clip = QString::fromLatin1(kTitleId);
        globals.timeline_store->apply_selection(qt::SelectionUpdate{{clip}, clip, QStringLiteral("10")});
        ASSERT_TRUE(QTest::qWaitFor([&] { return item({"text_input"}) != nullptr; }, 20000));
        recorder.drain();
    }

    void TearDown() override {
        close_requests.reset();
        window.reset();
        engine.reset();
    }

    // The visible item the object names lead to, each found below the one
    // before; null when there is none.
    QQuickItem* item(const std::vector<const char*>& path) const {
        QQuickItem* found = window->contentItem();
        for (const char* name : path) {
            found = find_item(found, [name](QQuickItem* candidate) {
                return candidate->objectName() == QLatin1String(name) && candidate->isVisible();
            });
            if (found == nullptr) return nullptr;
        }
        return found;
    }
    // The `index`-th visible item named `name` at or below `root`.
    static QQuickItem* nth(QQuickItem* root, const char* name, int index) {
        if (root == nullptr) return nullptr;
        QQuickItem* found = nullptr;
        find_item(root, [&](QQuickItem* candidate) {
            if (candidate->objectName() != QLatin1String(name) || !candidate->isVisible()) return false;
            if (index-- == 0) found = candidate;
            return found != nullptr;
        });
        return found;
    }
    // The first visible item whose `property` reads `value`.
    QQuickItem* item_with(const char* property, const QString& value) const {
        return find_item(window->contentItem(), [&](QQuickItem* candidate) {
            return candidate->isVisible() && candidate->property(property).toString() == value;
        });
    }

    void click(QQuickItem* target, std::optional<QPointF> at = std::nullopt) const {
        ASSERT_NE(target, nullptr);
        const QPointF local = at.value_or(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, target->mapToScene(local).toPoint());
    }
    void key(Qt::Key code, Qt::KeyboardModifiers modifiers = {}) const {
        QTest::keyClick(window.get(), code, modifiers);
    }

    // Scrolls the text inspector, where `box` stands in it, so that the box
    // stands in sight.
    void bring_into_view(QQuickItem* box) const {
        ASSERT_NE(box, nullptr);
        QQuickItem* viewport = item({"text_inspector", "viewport"});
        auto* content = viewport == nullptr ? nullptr : viewport->property("contentItem").value<QQuickItem*>();
        if (content == nullptr || !content->isAncestorOf(box)) return;
        const double bottom = viewport->property("contentHeight").toDouble() - viewport->height();
        const double top = box->mapToItem(content, QPointF()).y();
        viewport->setProperty("contentY", std::clamp(top - 60.0, 0.0, std::max(bottom, 0.0)));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const double y = box->mapToItem(viewport, QPointF()).y();
            return y >= 0 && y + box->height() <= viewport->height();
        }));
    }
    // Types `typed` as key presses with their text.
    void type_keys(const QString& typed) const {
        for (const QChar c : typed) {
            const Qt::Key code = QTest::asciiToKey(static_cast<char>(c.unicode()));
            QTest::sendKeyEvent(QTest::Click, window.get(), code, QString(c), Qt::NoModifier);
        }
    }

    // Brings the field into sight, clicks into it, selects what it holds
    // and types `typed` over it.
    void type_into(const Field& field, const QString& typed) {
        QQuickItem* box = item(field.path);
        ASSERT_NE(box, nullptr) << field.name;
        ASSERT_NO_FATAL_FAILURE(bring_into_view(box));
        click(box, QPointF(4, box->height() / 2));
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasActiveFocus(); }, 5000)) << field.name;
        key(Qt::Key_A, Qt::ControlModifier);
        type_keys(typed);
        ASSERT_EQ(box->property("text").toString(), typed);
    }

    // The recorded requests' names, in the order they were sent.
    std::vector<std::string> sent() {
        for (WorkerMsg& message : recorder.drain()) {
            names.emplace_back(worker::variant_name(message));
            messages.push_back(std::move(message));
        }
        return names;
    }

    test::Recorder recorder;
    std::shared_ptr<test::ScriptedDialogs> dialogs = std::make_shared<test::ScriptedDialogs>();
    ShellServices services{.worker = recorder.handle()};
    std::unique_ptr<QQmlEngine> engine;
    qt::Globals globals;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QObject> close_requests;
    std::vector<std::string> names;
    std::vector<WorkerMsg> messages;
    int quits = 0;
};

// Where `name` first stands among `names`; the end when it does not.
std::size_t index_of(const std::vector<std::string>& names, const std::string& name) {
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

// One way the user goes on after typing, and what it sends of its own ("":
// nothing, only the typed value's edit).
struct Action {
    const char* name;
    std::function<void(TypedValueTest&)> act;
    const char* request;
};

const std::vector<Action>& actions() {
    static const std::vector<Action> table{
        {"Ctrl+S", [](TypedValueTest& t) { t.key(Qt::Key_S, Qt::ControlModifier); }, "SaveProject"},
        {"Ctrl+Shift+S, a file picked",
         [](TypedValueTest& t) {
             t.key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
             ASSERT_EQ(t.dialogs->open_panels(), 1U);
             t.dialogs->answer(std::filesystem::path("/tmp/elsewhere.morvane"));
         },
         "SaveProject"},
        {"File, Save As..., a file picked",
         [](TypedValueTest& t) {
             t.click(t.item({"file_button"}));
             ASSERT_TRUE(QTest::qWaitFor([&] { return t.item({"save_as_item"}) != nullptr; }, 5000));
             t.click(t.item({"save_as_item"}));
             ASSERT_TRUE(QTest::qWaitFor([&] { return t.dialogs->open_panels() == 1U; }, 5000));
             t.dialogs->answer(std::filesystem::path("/tmp/elsewhere.morvane"));
         },
         "SaveProject"},
        {"the window's close",
         [](TypedValueTest& t) {
             t.window->close();
             EXPECT_FALSE(t.globals.app_state->close_pending()) << "the editor stays until the worker kept the work";
         },
         "EndSession"},
        {"the window's own close button", [](TypedValueTest& t) { t.globals.window_backend->close(); }, "EndSession"},
        {"Ctrl+N", [](TypedValueTest& t) { t.key(Qt::Key_N, Qt::ControlModifier); }, "EndSession"},
        {"Ctrl+O, a file picked",
         [](TypedValueTest& t) {
             t.key(Qt::Key_O, Qt::ControlModifier);
             ASSERT_EQ(t.dialogs->open_panels(), 1U);
             t.dialogs->answer(std::filesystem::path(MORVANE_UI_TIMELINE_PROJECT));
         },
         "EndSession"},
        {"File, Open..., a file picked",
         [](TypedValueTest& t) {
             t.click(t.item({"file_button"}));
             ASSERT_TRUE(QTest::qWaitFor([&] { return t.item({"open_item"}) != nullptr; }, 5000));
             t.click(t.item({"open_item"}));
             ASSERT_TRUE(QTest::qWaitFor([&] { return t.dialogs->open_panels() == 1U; }, 5000));
             t.dialogs->answer(std::filesystem::path(MORVANE_UI_TIMELINE_PROJECT));
         },
         "EndSession"},
        {"File, Open Recent, a project",
         [](TypedValueTest& t) {
             t.click(t.item({"file_button"}));
             ASSERT_TRUE(QTest::qWaitFor([&] { return t.item_with("text", "Open Recent") != nullptr; }, 5000));
             t.click(t.item_with("text", "Open Recent"));
             ASSERT_TRUE(QTest::qWaitFor([&] { return t.item_with("text", "recent-one") != nullptr; }, 5000));
             t.click(t.item_with("text", "recent-one"));
         },
         "EndSession"},
        {"Ctrl+D (duplicate)", [](TypedValueTest& t) { t.key(Qt::Key_D, Qt::ControlModifier); }, "DuplicateClips"},
        {"the toolbar's Marker button", [](TypedValueTest& t) { t.click(t.item({"marker_button"})); }, "AddMarker"},
        {"Export in the title bar",
         [](TypedValueTest& t) {
             t.click(t.item_with("label", "Export"));
             ASSERT_TRUE(QTest::qWaitFor([&] { return t.globals.app_state->export_dialog_open(); }, 5000));
             t.globals.app_state->set_export_dialog_open(false);
         },
         ""},
        {"the library's Effects tab",
         [](TypedValueTest& t) { t.click(t.nth(t.item({"category_strip"}), "tab_caption", 4)); }, ""},
        {"an Effects tile",
         [](TypedValueTest& t) {
             const auto tile = [&t] { return t.nth(t.item({"effects_grid"}), "touch_area", 0); };
             ASSERT_TRUE(QTest::qWaitFor([&] { return tile() != nullptr; }, 5000));
             t.click(tile());
         },
         "AddEffect"},
    };
    return table;
}

TEST_F(TypedValueTest, EveryActionSendsTheTypedValueFirst) {
    globals.editor_store->recent_projects()->publish_records(QList<qt::RecentProjectRow>{
        qt::RecentProjectRow(ui::RecentProject{.name = "recent-one", .path = MORVANE_UI_TIMELINE_PROJECT})});
    int round = 0;
    for (const Field* field : {&kTextBox, &kNumberBox, &kSliderValue}) {
        for (const Action& action : actions()) {
            SCOPED_TRACE(std::string(field->name) + " then " + action.name);
            names.clear();
            messages.clear();
            const QString typed =
                field == &kTextBox ? QStringLiteral("Words %1").arg(++round) : QString::number(10 + (++round % 150));
            ASSERT_NO_FATAL_FAILURE(type_into(*field, typed));
            ASSERT_EQ(sent(), std::vector<std::string>{}) << "typing alone sends nothing";

            ASSERT_NO_FATAL_FAILURE(action.act(*this));
            sent();
            const std::size_t commit = index_of(names, field->request);
            ASSERT_LT(commit, names.size()) << "the typed value was not committed";
            EXPECT_EQ(std::count(names.begin(), names.end(), field->request), 1);
            if (*action.request != '\0') {
                const std::size_t own = index_of(names, action.request);
                ASSERT_LT(own, names.size()) << "the action sent nothing";
                EXPECT_LT(commit, own) << "the action's request went before the typed value's";
            }
            EXPECT_FALSE(item(field->path)->hasActiveFocus()) << "the window root has the keys";
            recorder.drain();
        }
    }
}

// The position the last recorded SetTransform gives the title, in canvas
// pixels from the centre.
std::optional<double> committed_x(const std::vector<WorkerMsg>& messages, double canvas_width) {
    std::optional<double> x;
    for (const WorkerMsg& message : messages) {
        if (const auto* set = message.get_if<msg::SetTransform>()) x = set->transform.position.x * canvas_width;
    }
    return x;
}

TEST_F(TypedValueTest, ANumberWithSpacesAroundItIsThatNumber) {
    const double width = globals.editor_store->project().sequence().canvas_width();
    ASSERT_GT(width, 0);
    struct Case {
        QString typed;
        // Typed after the text: a Space meant for the player goes into the
        // box, which holds the keys.
        bool then_space;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {QStringLiteral("350"), true, 350.0},        {QStringLiteral(" 420 "), false, 420.0},
        {QStringLiteral("  -75"), false, -75.0},     {QStringLiteral("3 5"), false, std::nullopt},
        {QStringLiteral("abc"), true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        messages.clear();
        names.clear();
        ASSERT_NE(item(kNumberBox.path), nullptr);
        const QString shown = item(kNumberBox.path)->property("text").toString();
        ASSERT_NO_FATAL_FAILURE(type_into(kNumberBox, c.typed));
        if (c.then_space) {
            key(Qt::Key_Space);
            EXPECT_EQ(item(kNumberBox.path)->property("text").toString(), c.typed + QLatin1Char(' '));
        }
        EXPECT_TRUE(globals.timeline_store->playing() == false) << "the Space went into the box";
        key(Qt::Key_S, Qt::ControlModifier);
        sent();
        ASSERT_LT(index_of(names, "SaveProject"), names.size());
        if (c.expected) {
            ASSERT_LT(index_of(names, "SetTransform"), index_of(names, "SaveProject"));
            const auto x = committed_x(messages, width);
            ASSERT_TRUE(x.has_value());
            EXPECT_NEAR(*x, *c.expected, 1e-3);
        } else {
            EXPECT_EQ(index_of(names, "SetTransform"), names.size()) << "a text that is no number sends nothing";
            // The box shows the clip's value again.
            EXPECT_EQ(item(kNumberBox.path)->property("text").toString(), shown);
        }
    }
}

TEST_F(TypedValueTest, APressInsideTheBoxIsTyping) {
    ASSERT_NO_FATAL_FAILURE(type_into(kTextBox, QStringLiteral("Still typing")));
    QQuickItem* box = item(kTextBox.path);
    const int requests = globals.app_state->focus_request();
    click(box, QPointF(box->width() - 4, box->height() / 2));
    EXPECT_TRUE(box->hasActiveFocus());
    EXPECT_EQ(globals.app_state->focus_request(), requests);
    EXPECT_EQ(sent(), std::vector<std::string>{}) << "the words are still being typed";
}

// With typing waiting Ctrl+Z stays in the box and takes the typing back.
// Once the box has sent its value (Return, which keeps the focus in the box,
// or a press elsewhere for the text box, where Return is a new line) it holds
// nothing typed: Ctrl+Z and Ctrl+Shift+Z are the editor's undo and redo, as
// anywhere else in the window, also from a box only clicked into. The box
// keeps the keys through them.
TEST_F(TypedValueTest, UndoAndRedoReachTheEditorFromABoxWithNothingTyped) {
    struct Case {
        const Field* field;
        const char* typed;
        bool sent_by_return;
    };
    const Case cases[] = {{&kNumberBox, "42", true},
                          {&kSliderValue, "30", true},
                          {&kSizeBox, "48", true},
                          {&kSpacingBox, "7", true},
                          {&kTextBox, "Words", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field->name);
        names.clear();
        messages.clear();
        const QString typed = QString::fromLatin1(c.typed);
        ASSERT_NO_FATAL_FAILURE(type_into(*c.field, typed));
        QQuickItem* box = item(c.field->path);
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(sent(), std::vector<std::string>{}) << "the undo left the box";
        EXPECT_TRUE(box->hasActiveFocus());
        EXPECT_NE(box->property("text").toString(), typed) << "the typing was not taken back";

        key(Qt::Key_A, Qt::ControlModifier);
        type_keys(typed);
        if (c.sent_by_return) {
            key(Qt::Key_Return);
            ASSERT_TRUE(box->hasActiveFocus()) << "Return keeps the focus in the box";
        } else {
            commit_typed_value(globals.app_state);
            click(box, QPointF(4, box->height() / 2));
            ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasActiveFocus(); }, 5000));
        }
        std::vector<std::string> expected{c.field->request};
        ASSERT_EQ(sent(), expected);

        key(Qt::Key_Z, Qt::ControlModifier);
        expected.push_back("Undo");
        EXPECT_EQ(sent(), expected);
        EXPECT_TRUE(box->hasActiveFocus()) << "the box that sent the undo lost the keys";

        key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        expected.push_back("Redo");
        EXPECT_EQ(sent(), expected);
        EXPECT_TRUE(box->hasActiveFocus()) << "the box that sent the redo lost the keys";
        commit_typed_value(globals.app_state);
        recorder.drain();
    }
}

// Once the box's own undo has taken back all that was typed, nothing is
// typed: the next Ctrl+Z and Ctrl+Shift+Z are the editor's, the box keeps
// the keys and its text, and no redo brings the discarded typing back to
// be sent when the box loses the focus.
TEST_F(TypedValueTest, AfterTheTypingIsTakenBackUndoAndRedoAreTheEditors) {
    struct Case {
        const Field* field;
        const char* typed;
    };
    const Case cases[] = {{&kNumberBox, "77"},  {&kSliderValue, "77"},    {&kSizeBox, "77"},
                          {&kSpacingBox, "77"}, {&kLineSpacingBox, "77"}, {&kTextBox, "Words"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field->name);
        names.clear();
        messages.clear();
        QQuickItem* box = item(c.field->path);
        ASSERT_NE(box, nullptr);
        const QString shown = box->property("text").toString();
        ASSERT_NO_FATAL_FAILURE(type_into(*c.field, QString::fromLatin1(c.typed)));
        ASSERT_TRUE(box->property("typed").toBool());

        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(box->property("text").toString(), shown) << "the box's undo left some typing";
        EXPECT_FALSE(box->property("typed").toBool()) << "the text given back counts as typed";
        EXPECT_EQ(sent(), std::vector<std::string>{});

        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(sent(), std::vector<std::string>{"Undo"});
        key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(sent(), (std::vector<std::string>{"Undo", "Redo"}));
        EXPECT_EQ(box->property("text").toString(), shown) << "the redo brought typing back into the box";
        EXPECT_TRUE(box->hasActiveFocus());

        commit_typed_value(globals.app_state);
        EXPECT_EQ(sent(), (std::vector<std::string>{"Undo", "Redo"})) << "leaving the box sent typing";
        recorder.drain();
    }
}

// The title's words applied (Tab), then a letter typed after them and taken
// back: the box's undo reaches no further than the words it sent, and
// leaving the box again sends nothing.
TEST_F(TypedValueTest, TheTitleBoxUndoStopsAtTheWordsItSent) {
    ASSERT_NO_FATAL_FAILURE(type_into(kTextBox, QStringLiteral("Ab")));
    QQuickItem* box = item(kTextBox.path);
    key(Qt::Key_Tab);
    ASSERT_EQ(sent(), std::vector<std::string>{"SetGenerator"});
    const auto* set = messages.back().get_if<msg::SetGenerator>();
    ASSERT_NE(set, nullptr);
    const auto* words = set->generator.get_if<models::Generator::Text>();
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words->content, "Ab");
    ASSERT_FALSE(box->hasActiveFocus()) << "Tab leaves the box";

    click(box, QPointF(4, box->height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasActiveFocus(); }, 5000));
    key(Qt::Key_End);
    type_keys(QStringLiteral("c"));
    ASSERT_EQ(box->property("text").toString(), QStringLiteral("Abc"));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box->property("text").toString(), QStringLiteral("Ab")) << "the undo reached the words already sent";
    key(Qt::Key_Tab);
    EXPECT_EQ(sent(), std::vector<std::string>{"SetGenerator"}) << "leaving the box sent another edit";
}

// A field holding the keys, and a press beside it on something that takes
// no focus. Only the inspector's boxes, whose value counts when they lose
// the focus, give up the keys to it; any other field keeps them, so letters
// typed next are text, not the editor's shortcuts.
struct PressCase {
    // The field; its `request` is null when it keeps the keys.
    Field field;
    // Shows the field where it is not in sight from the start.
    std::function<void(TypedValueTest&)> open;
    // What the press lands on and where in it.
    std::vector<const char*> elsewhere;
    std::function<QPointF(const QQuickItem&)> at;
    // What the field holds once typed into.
    const char* typed;
};

QPointF centre(const QQuickItem& target) { return {target.width() / 2, target.height() / 2}; }

void open_font_list(TypedValueTest& t) {
    QQuickItem* dropdown = t.item({"font_dropdown"});
    ASSERT_NO_FATAL_FAILURE(t.bring_into_view(dropdown));
    t.click(dropdown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.item({"search_input"}) != nullptr; }, 5000));
}

void open_settings(TypedValueTest& t) {
    t.globals.app_state->set_settings_open(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.item({"endpoint_field", "input"}) != nullptr; }, 5000));
}

const PressCase kPressCases[] = {
    {kTextBox, {}, {"transcript_view"}, centre, "Words"},
    {kNumberBox, {}, {"transcript_view"}, centre, "42"},
    {kSliderValue, {}, {"transcript_view"}, centre, "30"},
    {{"size box", {"size_input"}, "SetGenerator"}, {}, {"transcript_view"}, centre, "48"},
    {{"assistant's prompt", {"prompt_input"}, nullptr}, {}, {"transcript_view"}, centre, "make"},
    // Below the options the search left, so that the press picks none.
    {{"font list's search", {"search_input"}, nullptr},
     open_font_list,
     {"list"},
     [](const QQuickItem& list) { return QPointF(list.width() / 2, list.height() - 4); },
     "make"},
    // The card's margin, beside the page.
    {{"settings' endpoint", {"endpoint_field", "input"}, nullptr},
     open_settings,
     {"card"},
     [](const QQuickItem&) { return QPointF(8, 8); },
     "make"},
};

void PrintTo(const PressCase& c, std::ostream* out) { *out << c.field.name; }

class FieldPressTest : public TypedValueTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(FieldPressTest, OnlyTheInspectorsBoxesGiveUpTheKeys) {
    const PressCase& c = GetParam();
    globals.app_state->set_agent_panel_open(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return item({"transcript_view"}) != nullptr; }, 5000));
    if (c.open) {
        ASSERT_NO_FATAL_FAILURE(c.open(*this));
    }
    const QString typed = QString::fromLatin1(c.typed);
    ASSERT_NO_FATAL_FAILURE(type_into(c.field, typed));
    QQuickItem* field = item(c.field.path);
    ASSERT_EQ(sent(), std::vector<std::string>{}) << "typing alone sends nothing";
    const int requests = globals.app_state->focus_request();
    const int range_in = globals.timeline_store->range_in();

    QQuickItem* target = item(c.elsewhere);
    ASSERT_NE(target, nullptr);
    const QPointF at = c.at(*target);
    ASSERT_FALSE(field->contains(field->mapFromItem(target, at))) << "the press would be typing";
    if (c.field.path.front() == std::string_view("search_input")) {
        const QQuickItem* rows = find_item(target, "rows");
        ASSERT_NE(rows, nullptr);
        ASSERT_LT(rows->height(), at.y()) << "the press would pick a font";
    }
    click(target, at);

    if (c.field.request != nullptr) {
        EXPECT_EQ(sent(), std::vector<std::string>{c.field.request}) << "the typed value was not committed";
        EXPECT_FALSE(field->hasActiveFocus()) << "the window root has the keys";
        EXPECT_GT(globals.app_state->focus_request(), requests);
        return;
    }
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_EQ(globals.app_state->focus_request(), requests);
    // Shortcuts at the window: a marker, the range's in point, a deletion
    // (which would take the font list away with its clip).
    const QPointer<QQuickItem> kept = field;
    type_keys(QStringLiteral("mi"));
    key(Qt::Key_Backspace);
    EXPECT_EQ(sent(), std::vector<std::string>{}) << "the keys reached the editor's shortcuts";
    EXPECT_EQ(globals.timeline_store->range_in(), range_in);
    EXPECT_EQ(globals.app_state->focus_request(), requests);
    ASSERT_FALSE(kept.isNull()) << "the field is gone";
    EXPECT_EQ(kept->property("text").toString().toStdString(), std::string(c.typed) + "m") << "the keys left the field";
    EXPECT_TRUE(kept->hasActiveFocus());
}

INSTANTIATE_TEST_SUITE_P(Fields, FieldPressTest, ::testing::ValuesIn(kPressCases),
                         [](const ::testing::TestParamInfo<PressCase>& info) {
                             std::string name;
                             for (const char c : std::string_view(info.param.field.name)) {
                                 if (std::isalnum(static_cast<unsigned char>(c)) != 0)
                                     name.push_back(c);
                                 else if (c == ' ')
                                     name.push_back('_');
                             }
                             return name;
                         });

// A termination signal while the window lives ends the session as the
// close does; a process takes it once, so this is the only case of its kind.
TEST_F(TypedValueTest, ATerminationSignalSendsTheTypedValueFirst) {
    services.quit = [this] { ++quits; };
    ASSERT_TRUE(close_on_signals(*window, services, globals.app_state));
    ASSERT_NO_FATAL_FAILURE(type_into(kNumberBox, QStringLiteral("64")));
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, 20000));
    sent();
    const std::size_t commit = index_of(names, "SetTransform");
    const std::size_t ending = index_of(names, "EndSession");
    ASSERT_LT(ending, names.size());
    EXPECT_NE(std::get_if<msg::Terminate>(&messages[ending].get_if<msg::EndSession>()->next), nullptr);
    ASSERT_LT(commit, ending) << "the session ended before the typed value was sent";
}

}  // namespace
}  // namespace morvane::ui::shell
