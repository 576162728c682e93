// The settings dialog's save and cache size, and the recovery question, on
// real files in a temporary directory; the dialog in the program's window,
// closed by the user while the file cannot be written, and the dialog and
// the assistant's hint saying why the file does not read.

#include <gtest/gtest.h>

#include "morvane/home/autosave.hpp"
#include "morvane/settings/settings.hpp"
#include "morvane/ui/qt/globals.hpp"
#include "morvane/ui/shell/handlers.hpp"
#include "shell_test_support.hpp"
#include "window_items.hpp"

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

Q_IMPORT_QML_PLUGIN(MorvanePlugin)

namespace morvane::ui::shell {
namespace {

namespace msg = worker::msg;

std::string read_all(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ShellFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::application();
        dir = std::filesystem::temp_directory_path() /
              ("morvane_shell_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        services.config_path = dir / ".morvane" / "config.toml";
        services.cache_dir = dir / "cache";
        services.autosave = std::make_shared<AutosaveApplier>(recorder.handle(), &timer);
        globals = owned.pointers();
        install_settings_handlers(globals, services);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path dir;
    test::Recorder recorder;
    QTimer timer;
    ShellServices services{.worker = recorder.handle()};
    test::OwnedGlobals owned;
    qt::Globals globals;
};

TEST_F(ShellFilesTest, SaveClampsTheDialogsValuesAndAppliesThem) {
    owned.settings_backend.set_ai_base_url("  http://127.0.0.1:8080/v1 ");
    owned.settings_backend.set_ai_model("m");
    owned.settings_backend.set_ai_api_key("   ");
    owned.settings_backend.set_ai_api_key_env(" KEY_VAR ");
    owned.settings_backend.set_autosave_enabled(true);
    owned.settings_backend.set_autosave_interval_secs(0);
    owned.settings_backend.set_cache_budget_gb(1.5f);
    owned.app_store.set_theme_index(7);
    owned.settings_backend.save();

    const auto saved = settings::load(services.config_path);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->ai.base_url, "http://127.0.0.1:8080/v1");
    EXPECT_FALSE(saved->ai.api_key.has_value());
    EXPECT_EQ(saved->ai.api_key_env, "KEY_VAR");
    EXPECT_EQ(saved->autosave_interval_secs, 5u);
    EXPECT_EQ(saved->cache_budget_mb, 1536u);
    EXPECT_EQ(saved->theme, settings::ThemeChoice::DarkBlue);
    // The dialog keeps what was typed; the timer runs with what was saved.
    EXPECT_EQ(owned.settings_backend.autosave_interval_secs(), 0);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 5000);
    EXPECT_TRUE(owned.agent_store.configured());

    owned.settings_backend.set_autosave_enabled(false);
    owned.settings_backend.set_cache_budget_gb(-2.0f);
    owned.settings_backend.save();
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(settings::load(services.config_path)->cache_budget_mb, 0u);
}

TEST_F(ShellFilesTest, AFileThatDoesNotParseIsKeptAndTheFailureShown) {
    std::filesystem::create_directories(services.config_path.parent_path());
    std::ofstream(services.config_path) << "[general\nautosave_interval_secs = 12\n";
    const std::string before = read_all(services.config_path);
    owned.app_state.set_settings_open(true);
    owned.settings_backend.set_autosave_enabled(true);
    owned.settings_backend.set_autosave_interval_secs(60);
    owned.settings_backend.save();

    EXPECT_EQ(read_all(services.config_path), before);
    const std::string shown = owned.editor_store.session_error().toStdString();
    // The reason names the file: "could not parse PATH: ...".
    EXPECT_EQ(shown, "Couldn't save the settings: " + settings::load(services.config_path).error().message);
    EXPECT_NE(shown.find(services.config_path.string()), std::string::npos) << shown;
    // Closing is the dialog's business: the save leaves the flag alone.
    EXPECT_TRUE(owned.app_state.settings_open());
    EXPECT_FALSE(timer.isActive());

    // Once the file is repaired the next save writes it and shows nothing.
    owned.editor_store.set_session_error(QString());
    std::ofstream(services.config_path) << "[general]\nautosave_interval_secs = 12\n";
    owned.settings_backend.save();
    EXPECT_TRUE(owned.editor_store.session_error().isEmpty());
    EXPECT_EQ(settings::load(services.config_path)->autosave_interval_secs, 60u);
}

TEST_F(ShellFilesTest, SaveKeepsTheFilesCommentsAndPrivateMode) {
    std::filesystem::create_directories(services.config_path.parent_path());
    std::ofstream(services.config_path) << "# my notes on the assistant\n"
                                           "[ai]\n"
                                           "model = \"old\"  # the one that fits in memory\n"
                                           "\n"
                                           "# autosave tuning\n"
                                           "[general]\n"
                                           "autosave_interval_secs = 12\n";
    std::filesystem::permissions(services.config_path,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    owned.settings_backend.set_ai_model("qwen3:14b");
    owned.settings_backend.set_ai_api_key("sk-secret");
    owned.settings_backend.set_autosave_interval_secs(45);
    owned.settings_backend.save();

    EXPECT_TRUE(owned.editor_store.session_error().isEmpty());
    const std::string text = read_all(services.config_path);
    EXPECT_NE(text.find("# my notes on the assistant"), std::string::npos) << text;
    EXPECT_NE(text.find("# the one that fits in memory"), std::string::npos) << text;
    EXPECT_NE(text.find("# autosave tuning"), std::string::npos) << text;
    const auto saved = settings::load(services.config_path);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->ai.model, "qwen3:14b");
    EXPECT_EQ(saved->ai.api_key, "sk-secret");
    EXPECT_EQ(saved->autosave_interval_secs, 45u);
    // The file holds a key: only its owner may read it.
    const auto mode = std::filesystem::status(services.config_path).permissions() & std::filesystem::perms::all;
    EXPECT_EQ(mode, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The file edited by hand while the program runs: opening the dialog shows
// what the file holds, closing it untouched leaves the file as it was, and a
// change in the dialog writes that change without undoing the hand edits.
TEST_F(ShellFilesTest, TheDialogFollowsHandEditsAndWritesOnlyWhatTheUserChanged) {
    namespace fs = std::filesystem;
    fs::create_directories(services.config_path.parent_path());
    const std::string edited =
        "# my endpoint\n"
        "[ai]\n"
        "base_url = \"http://127.0.0.1:8080/v1\"   # the local one\n"
        "model = 'qwen3:14b'\n"
        "api_key = \"sk-edited\"\n"
        "[general]\n"
        "autosave_interval_secs = 2\n";
    std::ofstream(services.config_path) << edited;
    const auto readable = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(services.config_path, readable);
    const auto written_at = fs::last_write_time(services.config_path) - std::chrono::hours(1);
    fs::last_write_time(services.config_path, written_at);
    owned.app_store.set_theme_index(0);  // a palette the command line chose
    qt::SettingsBackend& dialog = owned.settings_backend;

    owned.app_state.set_settings_open(true);
    EXPECT_EQ(dialog.ai_base_url(), QStringLiteral("http://127.0.0.1:8080/v1"));
    EXPECT_EQ(dialog.ai_model(), QStringLiteral("qwen3:14b"));
    EXPECT_EQ(dialog.ai_api_key(), QStringLiteral("sk-edited"));
    EXPECT_EQ(dialog.autosave_interval_secs(), 5);
    EXPECT_EQ(owned.app_store.theme_index(), 0);  // the file's theme was not edited
    // Escape and Done both save, then close.
    for (int round = 0; round < 2; ++round) {
        dialog.save();
        owned.app_state.set_settings_open(false);
        EXPECT_EQ(read_all(services.config_path), edited);
        EXPECT_EQ(fs::last_write_time(services.config_path), written_at);
        EXPECT_EQ(fs::status(services.config_path).permissions() & fs::perms::all, readable);
        EXPECT_TRUE(owned.editor_store.session_error().isEmpty());
        owned.app_state.set_settings_open(true);
    }
    EXPECT_TRUE(owned.agent_store.configured());

    // The model changed in the dialog while the endpoint is edited in the
    // file: both stay.
    dialog.set_ai_model(QStringLiteral("llama3"));
    std::ofstream(services.config_path) << "# my endpoint\n"
                                           "[ai]\n"
                                           "base_url = \"http://127.0.0.1:9090/v1\"\n"
                                           "model = 'qwen3:14b'\n"
                                           "api_key = \"sk-edited\"\n"
                                           "[appearance]\n"
                                           "theme = \"ember\"\n";
    dialog.save();
    owned.app_state.set_settings_open(false);
    auto saved = settings::load(services.config_path);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->ai.base_url, "http://127.0.0.1:9090/v1");
    EXPECT_EQ(saved->ai.model, "llama3");
    EXPECT_EQ(saved->ai.api_key, "sk-edited");
    EXPECT_EQ(saved->theme, settings::ThemeChoice::Ember);
    EXPECT_NE(read_all(services.config_path).find("# my endpoint"), std::string::npos);

    // A theme edited by hand is what the dialog, and so the window, shows.
    owned.app_state.set_settings_open(true);
    EXPECT_EQ(owned.app_store.theme_index(), 1);
    EXPECT_EQ(dialog.ai_base_url(), QStringLiteral("http://127.0.0.1:9090/v1"));
    EXPECT_EQ(dialog.ai_model(), QStringLiteral("llama3"));
}

// A file as an earlier save left it in a fresh home (empty endpoint and
// model) with the [ai] table then added by hand as the README shows it: the
// table is defined twice, on lines 1 and 8.
const char* const kTableDefinedTwice =
    "[ai]\n"
    "base_url = \"\"\n"
    "model = \"\"\n"
    "\n"
    "[general]\n"
    "autosave_interval_secs = 60\n"
    "\n"
    "[ai]\n"
    "base_url = \"http://localhost:11434/v1\"\n"
    "model = \"qwen3:14b\"\n";

// One value changed in the dialog in a fresh home: a blank endpoint, model
// or key is not written as an empty string, and without any of them no [ai]
// table is started, so the table the user then adds by hand reads.
TEST_F(ShellFilesTest, BlankAiFieldsAreLeftOutSoAHandAddedTableReads) {
    struct Case {
        const char* name;
        QString base_url, model, api_key;
        bool ai_table;
    };
    const Case cases[] = {
        {"blank endpoint", QString(), QStringLiteral("qwen3:14b"), QString(), true},
        {"blank model", QStringLiteral("http://127.0.0.1:8080/v1"), QStringLiteral("  "), QString(), true},
        {"blank key", QStringLiteral("http://127.0.0.1:8080/v1"), QStringLiteral("m"), QStringLiteral(" "), true},
        {"all blank", QString(), QString(), QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(services.config_path.parent_path());
        test::OwnedGlobals fresh;
        install_settings_handlers(fresh.pointers(), services);
        qt::SettingsBackend& dialog = fresh.settings_backend;
        fresh.app_state.set_settings_open(true);
        dialog.set_ai_base_url(c.base_url);
        dialog.set_ai_model(c.model);
        dialog.set_ai_api_key(c.api_key);
        dialog.set_autosave_interval_secs(60);
        dialog.save();
        fresh.app_state.set_settings_open(false);
        EXPECT_TRUE(fresh.editor_store.session_error().isEmpty());

        std::string text = read_all(services.config_path);
        EXPECT_EQ(text.find("\"\""), std::string::npos) << text;
        EXPECT_EQ(text.find("api_key"), std::string::npos) << text;
        EXPECT_EQ(text.find("[ai]") != std::string::npos, c.ai_table) << text;
        EXPECT_EQ(text.find("base_url") != std::string::npos, !c.base_url.trimmed().isEmpty()) << text;
        EXPECT_EQ(text.find("model") != std::string::npos, !c.model.trimmed().isEmpty()) << text;
        if (c.ai_table) continue;

        std::ofstream(services.config_path, std::ios::app)
            << "\n[ai]\nbase_url = \"http://localhost:11434/v1\"\nmodel = \"qwen3:14b\"\n";
        fresh.app_state.set_settings_open(true);
        EXPECT_EQ(dialog.config_error(), QString());
        EXPECT_EQ(dialog.ai_base_url(), QStringLiteral("http://localhost:11434/v1"));
        EXPECT_EQ(dialog.ai_model(), QStringLiteral("qwen3:14b"));
        EXPECT_EQ(dialog.autosave_interval_secs(), 60);
    }
}

// Why the file does not read, with the parser's line, is in the backend the
// dialog and the assistant's hint show, from the start and after every
// read: an opening, a save, the end of a prompt (the assistant reads the
// file again for each). The file itself is never replaced.
TEST_F(ShellFilesTest, WhyTheFileDoesNotReadIsKeptForTheDialogAndTheHint) {
    std::filesystem::create_directories(services.config_path.parent_path());
    std::ofstream(services.config_path) << kTableDefinedTwice;
    const auto reason = [&] { return settings::load(services.config_path).error().message; };
    const std::string twice = reason();
    EXPECT_NE(twice.find("at line 8"), std::string::npos) << twice;

    test::OwnedGlobals started;
    install_settings_handlers(started.pointers(), services);
    qt::SettingsBackend& dialog = started.settings_backend;
    EXPECT_EQ(dialog.config_error().toStdString(), twice);

    // Mended by hand: the next opening reads it and the reason goes.
    std::ofstream(services.config_path) << "[ai]\nbase_url = \"http://localhost:11434/v1\"\nmodel = \"m\"\n";
    started.app_state.set_settings_open(true);
    EXPECT_EQ(dialog.config_error(), QString());
    EXPECT_EQ(dialog.ai_model(), QStringLiteral("m"));
    dialog.save();
    started.app_state.set_settings_open(false);

    // Broken again on line 2 while the dialog is closed.
    const std::string broken = "[ai]\nmodel = \n";
    std::ofstream(services.config_path) << broken;
    started.app_state.set_settings_open(true);
    const std::string line_two = reason();
    EXPECT_NE(line_two.find("at line 2"), std::string::npos) << line_two;
    EXPECT_EQ(dialog.config_error().toStdString(), line_two);
    EXPECT_EQ(dialog.ai_model(), QStringLiteral("m"));  // as last read
    // A change cannot be written: the message says so, the reason stays,
    // and the file is as the user left it.
    dialog.set_autosave_interval_secs(90);
    dialog.save();
    started.app_state.set_settings_open(false);
    EXPECT_EQ(started.editor_store.session_error().toStdString(), "Couldn't save the settings: " + line_two);
    EXPECT_EQ(dialog.config_error().toStdString(), line_two);
    EXPECT_EQ(read_all(services.config_path), broken);

    // Mended while a prompt runs: its end reads the file again.
    std::ofstream(services.config_path) << "[general]\nautosave_enabled = true\n";
    started.agent_store.set_busy(true);
    EXPECT_EQ(dialog.config_error().toStdString(), line_two);
    started.agent_store.set_busy(false);
    EXPECT_EQ(dialog.config_error(), QString());
}

// A change whose save failed is not taken for saved: it keeps counting as
// changed, so the next opening shows it and closing untouched writes it,
// and the next start reads it. A hand edit of another value meanwhile stays.
TEST_F(ShellFilesTest, AChangeWhoseSaveFailedIsWrittenAtTheNextClose) {
    namespace fs = std::filesystem;
    const fs::path home = services.config_path.parent_path();
    const std::string mended = "[general]\nautosave_interval_secs = 12\n";
    struct Failure {
        const char* name;
        std::function<fs::path()> break_it;  // gives the settings file's path
        std::function<void(const fs::path&)> mend;
    };
    const Failure failures[] = {
        {"a file that does not parse",
         [&] {
             fs::create_directories(home);
             std::ofstream(home / "config.toml") << "[general\nautosave_interval_secs = 12\n";
             return home / "config.toml";
         },
         [&](const fs::path& config) { std::ofstream(config) << mended; }},
        {"a folder where the file goes",
         [&] {
             fs::create_directories(home / "config.toml" / "inside");
             return home / "config.toml";
         },
         [&](const fs::path& config) {
             fs::remove_all(config);
             std::ofstream(config) << mended;
         }},
        // The file reads as missing, but its folder cannot be made: the
        // write itself fails, whoever runs the test.
        {"a folder that cannot be made",
         [&] {
             fs::create_directories(home);
             fs::create_symlink(home / "nowhere" / "target", home / "link");
             return home / "link" / "sub" / "config.toml";
         },
         [&](const fs::path& config) {
             fs::create_directories(home / "nowhere" / "target" / "sub");
             std::ofstream(config) << mended;
         }},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.name);
        fs::remove_all(home);
        ShellServices these = services;
        these.config_path = failure.break_it();
        test::OwnedGlobals fresh;
        install_settings_handlers(fresh.pointers(), these);
        qt::SettingsBackend& dialog = fresh.settings_backend;

        fresh.app_state.set_settings_open(true);
        dialog.set_ai_model(QStringLiteral("edited"));
        dialog.save();
        fresh.app_state.set_settings_open(false);
        EXPECT_TRUE(fresh.editor_store.session_error().startsWith(QStringLiteral("Couldn't save the settings: ")))
            << fresh.editor_store.session_error().toStdString();
        fresh.editor_store.set_session_error(QString());

        failure.mend(these.config_path);
        fresh.app_state.set_settings_open(true);
        EXPECT_EQ(dialog.ai_model(), QStringLiteral("edited"));
        EXPECT_EQ(dialog.autosave_interval_secs(), 12);  // the hand edit
        dialog.save();                                   // untouched
        fresh.app_state.set_settings_open(false);
        EXPECT_TRUE(fresh.editor_store.session_error().isEmpty()) << fresh.editor_store.session_error().toStdString();
        const auto next_start = settings::load(these.config_path);
        ASSERT_TRUE(next_start.has_value()) << next_start.error().message;
        EXPECT_EQ(next_start->ai.model, "edited");
        EXPECT_EQ(next_start->autosave_interval_secs, 12u);

        // Written, it no longer counts as changed.
        const std::string written = read_all(these.config_path);
        fresh.app_state.set_settings_open(true);
        dialog.save();
        fresh.app_state.set_settings_open(false);
        EXPECT_EQ(read_all(these.config_path), written);
    }
}

TEST_F(ShellFilesTest, CacheSizeIsMeasuredOffTheInterfaceThread) {
    std::filesystem::create_directories(services.cache_dir);
    std::ofstream(services.cache_dir / "blob") << std::string(2048, 'x');
    owned.settings_backend.refresh_cache_size();
    EXPECT_EQ(owned.settings_backend.cache_size_text(), QStringLiteral("\u2026"));
    QTRY_COMPARE(owned.settings_backend.cache_size_text(), QStringLiteral("2 KB"));
}

TEST_F(ShellFilesTest, ConnectionTestRunsOnTheTypedValuesAndReportsBack) {
    ::unsetenv("MORVANE_SHELL_TEST_KEY");
    qt::SettingsBackend& dialog = owned.settings_backend;
    dialog.set_ai_base_url(QStringLiteral(" http://127.0.0.1:9 "));
    dialog.set_ai_model(QStringLiteral("m"));
    dialog.set_ai_api_key(QStringLiteral("sk-typed"));
    dialog.set_ai_api_key_env(QStringLiteral("  MORVANE_SHELL_TEST_KEY "));
    dialog.set_ai_test_ok(true);
    dialog.set_ai_test_status(QStringLiteral("Connected."));

    dialog.test_connection();
    EXPECT_TRUE(dialog.ai_testing());
    EXPECT_EQ(dialog.ai_test_status(), QString());
    ASSERT_TRUE(test::wait_until([&] { return !dialog.ai_testing(); }));
    EXPECT_FALSE(dialog.ai_test_ok());
    EXPECT_EQ(dialog.ai_test_status(),
              QStringLiteral("api_key_env points at 'MORVANE_SHELL_TEST_KEY' but that environment variable is unset"));
    // The test never touches the settings file.
    EXPECT_FALSE(std::filesystem::exists(services.config_path));
}

// The dialog in the program's window with the shell's settings handlers:
// however the user closes it, a save that fails does not keep the dialog
// (and the user) in place; the message dialog names the file and the reason,
// and its OK button leaves the window usable.
class SettingsDialogInWindow : public ::testing::Test {
protected:
    void SetUp() override {
        test::application();
        dir =
            std::filesystem::temp_directory_path() /
            ("morvane_settings_window_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        globals = qt::globals_of(*engine);
    }
    void TearDown() override {
        window.reset();
        engine.reset();
        std::filesystem::remove_all(dir);
    }

    // Shows the window with the settings saved to `config`, and the dialog.
    void open_with(const std::filesystem::path& config) {
        services.config_path = config;
        install_settings_handlers(globals, services);
        if (!window) {
            ASSERT_NO_FATAL_FAILURE(test::show_app_window(*engine, QSize(1000, 700), window));
        }
        globals.app_state->set_settings_open(true);
        ASSERT_NE(dialog("settings_dialog"), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QQuickItem* dialog(const char* loader_name) const {
        QQuickItem* loader = test::find_item(window->contentItem(), loader_name);
        return loader == nullptr ? nullptr : qvariant_cast<QQuickItem*>(loader->property("item"));
    }
    void click(QQuickItem* item) const {
        ASSERT_NE(item, nullptr);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    std::filesystem::path dir;
    test::Recorder recorder;
    ShellServices services{.worker = recorder.handle()};
    std::unique_ptr<QQmlEngine> engine;
    qt::Globals globals;
    std::unique_ptr<QQuickWindow> window;
};

TEST_F(SettingsDialogInWindow, EveryWayOfClosingClosesWhenTheSaveFails) {
    struct Failure {
        const char* name;
        std::function<std::filesystem::path(const std::filesystem::path&)> make;  // the config path
    };
    const Failure failures[] = {
        {"a file that does not parse",
         [](const std::filesystem::path& in) {
             std::ofstream(in / "config.toml") << "[general\nautosave_interval_secs = 12\n";
             return in / "config.toml";
         }},
        {"a folder that cannot be made",
         [](const std::filesystem::path& in) {
             std::ofstream(in / "taken") << "a file where the folder would go";
             return in / "taken" / ".morvane" / "config.toml";
         }},
    };
    struct Close {
        const char* name;
        std::function<void(QQuickItem* dialog)> act;
    };
    const Close closes[] = {
        {"Done", [&](QQuickItem* d) { click(test::find_item(d, "done_button")); }},
        {"the close glyph", [&](QQuickItem* d) { click(test::find_item(d, "close_glyph")); }},
        {"Escape in a field",
         [&](QQuickItem* d) {
             click(test::find_item(test::find_item(d, "model_field"), "input"));
             QTest::keyClick(window.get(), Qt::Key_Escape);
         }},
        {"Escape at the window", [&](QQuickItem*) { QTest::keyClick(window.get(), Qt::Key_Escape); }},
    };
    int round = 0;
    for (const Failure& failure : failures) {
        for (const Close& close : closes) {
            SCOPED_TRACE(std::string(failure.name) + ", closed by " + close.name);
            const std::filesystem::path in = dir / std::to_string(round++);
            std::filesystem::create_directories(in);
            const std::filesystem::path config = failure.make(in);
            const bool existed = std::filesystem::exists(config);
            const std::string before = existed ? read_all(config) : std::string();
            ASSERT_NO_FATAL_FAILURE(open_with(config));
            // A change in every round: closing untouched writes nothing.
            const QString edited = QStringLiteral("edited %1").arg(round);
            globals.settings_backend->set_ai_model(edited);

            close.act(dialog("settings_dialog"));
            EXPECT_FALSE(globals.app_state->settings_open());
            EXPECT_EQ(dialog("settings_dialog"), nullptr);
            EXPECT_EQ(std::filesystem::exists(config), existed);
            if (existed) {
                EXPECT_EQ(read_all(config), before);
            }
            // The edit stays for this run of the program.
            EXPECT_EQ(globals.settings_backend->ai_model(), edited);

            const std::string shown = globals.editor_store->session_error().toStdString();
            // The reason names the file or the folder that failed.
            EXPECT_TRUE(shown.starts_with("Couldn't save the settings: could not ")) << shown;
            EXPECT_NE(shown.find(config.parent_path().string()), std::string::npos) << shown;
            QQuickItem* message = dialog("message_dialog");
            ASSERT_NE(message, nullptr);
            EXPECT_EQ(test::find_item(message, "message")->property("text").toString().toStdString(), shown);
            click(test::find_item(message, "ok_button"));
            EXPECT_TRUE(globals.editor_store->session_error().isEmpty());
            EXPECT_EQ(dialog("message_dialog"), nullptr);
        }
    }
}

// The real dialog and the assistant's real hint, in windows, say why the
// file does not read, with the parser's line; closing untouched leaves it.
TEST_F(SettingsDialogInWindow, AFileThatDoesNotParseIsSaidInTheDialogAndTheAssistantsHint) {
    const std::filesystem::path config = dir / "config.toml";
    std::ofstream(config) << kTableDefinedTwice;
    const std::string why = settings::load(config).error().message;
    ASSERT_NE(why.find("cannot redefine existing table 'ai' at line 8"), std::string::npos) << why;
    ASSERT_NO_FATAL_FAILURE(open_with(config));
    QQuickItem* label = test::find_item(dialog("settings_dialog"), "config_error_label");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->property("text").toString().toStdString(), why);

    globals.agent_store->set_configured(false);
    QQmlComponent component(engine.get());
    component.setData(
        "import QtQuick\nimport Morvane\n"
        "Window { width: 400; height: 600; visible: true\n"
        "  AgentPanel { anchors.fill: parent } }",
        QUrl());
    std::unique_ptr<QQuickWindow> panel(qobject_cast<QQuickWindow*>(component.create()));
    ASSERT_NE(panel, nullptr) << component.errorString().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    QQuickItem* hint_error = test::find_item(panel->contentItem(), "hint_error");
    ASSERT_NE(hint_error, nullptr);
    EXPECT_TRUE(hint_error->isVisible());
    EXPECT_EQ(hint_error->property("text").toString().toStdString(), why);

    click(test::find_item(dialog("settings_dialog"), "done_button"));
    EXPECT_FALSE(globals.app_state->settings_open());
    EXPECT_EQ(read_all(config), kTableDefinedTwice);
    EXPECT_EQ(dialog("message_dialog"), nullptr);
}

// The file broken by hand while the assistant's panel is out of view, or
// while the user works in another window: when the panel comes back it says
// why the file does not read, with the parser's line, before anything is
// typed; mended the same way, the panel is ready for a prompt again.
TEST_F(SettingsDialogInWindow, TheAssistantsPanelSaysHowTheFileReadsWhenItComesBack) {
    const std::filesystem::path config = dir / "config.toml";
    const std::string ready = "[ai]\nbase_url = \"http://localhost:11434/v1\"\nmodel = \"qwen3:14b\"\n";
    const std::string broken = "[ai]\nmodel = \n";
    std::ofstream(config) << ready;
    services.config_path = config;
    install_settings_handlers(globals, services);
    globals.agent_store->set_configured(true);  // as the start finds this file
    globals.app_state->set_close_pending(false);
    ASSERT_NO_FATAL_FAILURE(test::show_app_window(*engine, QSize(1600, 1000), window));
    const auto shown = [&](const char* name) {
        QQuickItem* item = test::find_item(window->contentItem(), name);
        return item != nullptr && item->isVisible() ? item : nullptr;
    };
    ASSERT_NE(shown("empty_hint"), nullptr);
    EXPECT_EQ(shown("hint_error"), nullptr);

    std::unique_ptr<QWindow> other;
    struct Away {
        const char* name;
        std::function<void()> leave;
        std::function<void()> come_back;
    };
    const Away aways[] = {
        {"the panel hidden", [&] { globals.app_state->set_agent_panel_open(false); },
         [&] { globals.app_state->set_agent_panel_open(true); }},
        {"the full-screen preview", [&] { globals.app_state->set_fullscreen_preview(true); },
         [&] { globals.app_state->set_fullscreen_preview(false); }},
        {"the launch screen", [&] { globals.app_state->set_close_pending(true); },
         [&] { globals.app_state->set_close_pending(false); }},
        {"another window",
         [&] {
             other = std::make_unique<QWindow>();
             other->resize(200, 200);
             other->show();
             other->requestActivate();
             ASSERT_TRUE(QTest::qWaitForWindowActive(other.get()));
         },
         [&] {
             window->requestActivate();
             ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
             other.reset();
         }},
    };
    for (const Away& away : aways) {
        SCOPED_TRACE(away.name);
        ASSERT_NO_FATAL_FAILURE(away.leave());
        std::ofstream(config) << broken;
        // Nothing has read it yet.
        EXPECT_EQ(globals.settings_backend->config_error(), QString());
        ASSERT_NO_FATAL_FAILURE(away.come_back());
        const std::string why = settings::load(config).error().message;
        ASSERT_NE(why.find("at line 2"), std::string::npos) << why;
        QQuickItem* hint_error = shown("hint_error");
        ASSERT_NE(hint_error, nullptr);
        EXPECT_EQ(hint_error->property("text").toString().toStdString(), why);
        EXPECT_EQ(shown("empty_hint"), nullptr);

        ASSERT_NO_FATAL_FAILURE(away.leave());
        std::ofstream(config) << ready;
        ASSERT_NO_FATAL_FAILURE(away.come_back());
        EXPECT_EQ(shown("hint_error"), nullptr);
        EXPECT_NE(shown("empty_hint"), nullptr);
    }
    // Only read, never written.
    EXPECT_EQ(read_all(config), ready);
}

TEST_F(SettingsDialogInWindow, ASaveThatWritesShowsNoMessage) {
    ASSERT_NO_FATAL_FAILURE(open_with(dir / ".morvane" / "config.toml"));
    globals.settings_backend->set_ai_model(QStringLiteral("written"));
    click(test::find_item(dialog("settings_dialog"), "done_button"));
    EXPECT_FALSE(globals.app_state->settings_open());
    EXPECT_TRUE(globals.editor_store->session_error().isEmpty());
    EXPECT_EQ(dialog("message_dialog"), nullptr);
    const auto saved = settings::load(dir / ".morvane" / "config.toml");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->ai.model, "written");
}

}  // namespace
}  // namespace morvane::ui::shell
