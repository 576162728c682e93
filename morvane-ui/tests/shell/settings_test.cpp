// The settings dialog's save and cache size, and the recovery question, on
// real files in a temporary directory.

#include <gtest/gtest.h>

#include "morvane/settings/settings.hpp"
#include "morvane/ui/autosave.hpp"
#include "morvane/ui/shell/handlers.hpp"
#include "shell_test_support.hpp"

#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace morvane::ui::shell {
namespace {

namespace msg = preview_worker::msg;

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
    EXPECT_TRUE(owned.settings_backend.save_error().startsWith("Could not save the settings: "));
    EXPECT_TRUE(owned.app_state.settings_open());
    EXPECT_FALSE(timer.isActive());

    // Once the file is repaired the next save writes it and clears the reason.
    std::ofstream(services.config_path) << "[general]\nautosave_interval_secs = 12\n";
    owned.settings_backend.save();
    EXPECT_TRUE(owned.settings_backend.save_error().isEmpty());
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

    EXPECT_TRUE(owned.settings_backend.save_error().isEmpty());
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

TEST_F(ShellFilesTest, CacheSizeIsMeasuredOffTheInterfaceThread) {
    std::filesystem::create_directories(services.cache_dir);
    std::ofstream(services.cache_dir / "blob") << std::string(2048, 'x');
    owned.settings_backend.refresh_cache_size();
    EXPECT_EQ(owned.settings_backend.cache_size_text(), QStringLiteral("\u2026"));
    QTRY_COMPARE(owned.settings_backend.cache_size_text(), QStringLiteral("2 KB"));
}

TEST_F(ShellFilesTest, RecoveryRestoresDiscardsOrKeepsTheSlot) {
    const auto autosave_dir = dir / "autosave";
    std::filesystem::create_directories(autosave_dir);
    const auto slot = autosave_dir / "unsaved-41.morvane";
    std::ofstream(slot) << "{}";
    ASSERT_TRUE(autosave::write_meta(slot, std::nullopt).has_value());
    test::ScriptedDialogs dialogs;

    offer_recovery(recorder.handle(), dialogs, autosave_dir);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.asked_buttons, (std::vector<std::string>{"Restore", "Discard"}));
    dialogs.press(std::nullopt);  // dismissed: offered again next time
    EXPECT_TRUE(recorder.drain().empty());
    EXPECT_TRUE(std::filesystem::exists(slot));

    offer_recovery(recorder.handle(), dialogs, autosave_dir);
    dialogs.press("Restore");
    const auto sent = recorder.drain();
    ASSERT_EQ(sent.size(), 1u);
    const auto* restore = sent[0].get_if<msg::RestoreAutosave>();
    ASSERT_NE(restore, nullptr);
    EXPECT_EQ(restore->slot, slot);
    EXPECT_FALSE(restore->source.has_value());

    offer_recovery(recorder.handle(), dialogs, autosave_dir);
    dialogs.press("Discard");
    EXPECT_FALSE(std::filesystem::exists(slot));
    EXPECT_FALSE(std::filesystem::exists(autosave::meta_path(slot)));
    offer_recovery(recorder.handle(), dialogs, autosave_dir);
    EXPECT_EQ(dialogs.requests.size(), 3u);  // nothing left to offer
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

}  // namespace
}  // namespace morvane::ui::shell
