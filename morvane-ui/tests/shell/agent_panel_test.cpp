// The assistant panel from end to end: a prompt typed into the panel reaches
// the real agent worker, a loopback chat server streams the answer and two
// edits as a preview plan, Apply replays them on the real edit worker as one
// undo step, and the panel's Undo takes exactly that step back.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat_stream.hpp"
#include "live_worker.hpp"
#include "loopback_server.hpp"
#include "morvane/settings/settings.hpp"
#include "morvane/ui/shell/handlers.hpp"
#include "morvane/ui/shell/sinks.hpp"
#include "morvane/worker/agent/worker.hpp"
#include "morvane/worker/worker.hpp"
#include "shell_test_support.hpp"
#include "window_items.hpp"

// Drives the panel's window with simulated keys and clicks, then checks both the agent store
// behind the panel and project snapshots taken from the edit worker. The fixture starts the edit
// worker, its handlers and the window; each test then scripts the server's replies and passes the
// server's address to start_agent before sending a prompt. The workers answer asynchronously, so
// results are polled with qWaitFor, which keeps the Qt event loop running while it waits.
Q_IMPORT_QML_PLUGIN(MorvanePlugin)

namespace morvane::ui::shell {
namespace {

using test::find_item;

using nlohmann::json;
using worker::testing::chat::append;
using worker::testing::chat::data;
using worker::testing::chat::stream;
using worker::testing::chat::streamed_call;

class AgentPanelEndToEnd : public ::testing::Test, protected test::LiveWorker {
protected:
    // The proxy exemption, set in both spellings because HTTP clients differ in which they read,
    // keeps requests to the loopback server from going through a proxy configured on the machine.
    void SetUp() override {
        ::setenv("NO_PROXY", "127.0.0.1", 1);
        ::setenv("no_proxy", "127.0.0.1", 1);
        test::application();
        ASSERT_TRUE(files.isValid());
        make_engine();

        // An empty string means success; otherwise the returned text appears in the failure. The
        // editing handlers come after it because they take the services.
        ASSERT_EQ(start_worker(globals, dir(), dialogs), "");
        install_editing_handlers(globals, *services);

        QQmlComponent component(engine.get());
        component.setData(
            "import QtQuick\nimport Morvane\n"
            "Window { width: 420; height: 700; visible: true\n"
            "  AgentPanel { objectName: \"panel\"; anchors.fill: parent } }",
            QUrl());
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        ASSERT_NE(window, nullptr) << component.errorString().toStdString();
        // The window must be on screen before simulated input and visibility checks mean anything.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Kept out of SetUp because the address exists only once a test has built its server. The
    // settings are saved first, since the agent worker is given the path of config.toml and not
    // the values.
    void start_agent(const std::string& url) {
        settings::Settings saved;
        saved.ai.base_url = url;
        saved.ai.model = "test-model";
        ASSERT_TRUE(settings::save(dir() / "config.toml", saved).has_value());
        auto spawned = worker::agent::AgentWorker::spawn(
            worker->handle(), std::make_shared<QtAgentSink>(gate, globals.agent_store),
            worker::agent::AgentWorkerConfig{dir() / "config.toml",
                                             worker::agent::sandbox_engine_config(dir() / "sandbox")});
        ASSERT_TRUE(spawned.has_value()) << (spawned ? "" : spawned.error());
        agent_worker.emplace(std::move(*spawned));
        install_agent_handlers(globals, agent_worker->handle());
    }

    // The window goes before the engine that its QML objects depend on, and the agent worker
    // before stop(), since it was spawned with the edit worker's handle. The agent may be absent
    // here, because TearDown also runs when SetUp fails.
    void TearDown() override {
        window.reset();
        engine.reset();
        if (agent_worker) {
            EXPECT_TRUE(agent_worker->shutdown(std::chrono::seconds(30)));
        }
        stop();
    }

    QQuickItem* item(const char* name) const { return find_item(window->contentItem(), name); }
    // Maps the item's centre to window coordinates: an 80 by 30 item is hit at its local point
    // (40, 15), wherever its parents place it.
    void click(QQuickItem* target) const {
        ASSERT_NE(target, nullptr);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    }
    // Asks the edit worker itself, so the tests compare the real project and not a copy held by
    // the UI. A failed snapshot is recorded as a test failure and yields a placeholder project, so
    // the caller can carry on.
    models::Project project() const {
        auto snapshot = worker->handle().snapshot_project();
        EXPECT_TRUE(snapshot.has_value());
        return snapshot.value_or(models::Project("none", models::Rational{30, 1}));
    }
    QList<qt::AgentEntry> entries() const {
        QList<qt::AgentEntry> out;
        for (const QVariant& row : globals.agent_store->entries()->rows()) out.push_back(row.value<qt::AgentEntry>());
        return out;
    }

    std::optional<worker::agent::AgentWorker> agent_worker;
    std::shared_ptr<test::ScriptedDialogs> dialogs = std::make_shared<test::ScriptedDialogs>();
};

TEST_F(AgentPanelEndToEnd, APreviewedPlanOfTwoEditsIsAppliedAndUndoneFromThePanel) {
    std::vector<std::string> turn1{data(json{{"content", "Adding "}}),
                                   data(json{{"content", "a track and a marker."}})};
    append(turn1, streamed_call(0, "c1", "add_track", {{"kind", "text"}, {"name", "Titles"}}, 7));
    append(turn1, streamed_call(1, "c2", "add_marker", {{"at", 1}, {"name", "Beat"}}, 4));
    // Finishing with "tool_calls" hands the turn back to the agent, which asks again with the tool
    // results; the second scripted stream answers that request and ends with "stop".
    turn1.push_back(data(json::object(), "tool_calls"));
    const std::vector<std::string> turn2{data(json{{"content", "Done."}}), data(json::object(), "stop")};
    ai::testing::LoopbackServer server({stream(turn1), stream(turn2)}, std::chrono::seconds(60));
    start_agent(server.url());
    const models::Project before = project();
    // Dry run must already be on, or the edits would not be held back as a plan.
    ASSERT_TRUE(globals.agent_store->dry_run());

    // Created before the prompt is typed, so that no row update of the run is missed.
    QSignalSpy changed(globals.agent_store->entries(), &QAbstractItemModel::dataChanged);
    auto* input = item("prompt_input");
    ASSERT_NE(input, nullptr);
    // Key events sent to the window go to the item with active focus.
    input->forceActiveFocus();
    for (const char c : std::string("mark the beat")) QTest::keyClick(window.get(), c);
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_EQ(input->property("text").toString(), QString());

    // Waiting for the run to end as well as for the plan means the rows and edits checked next
    // have settled.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return globals.agent_store->has_plan() && !globals.agent_store->busy(); }, 60000));
    EXPECT_EQ(globals.agent_store->planned_edits().size(), 2);
    const QList<qt::AgentEntry> rows = entries();
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(rows[0], (qt::AgentEntry{"user", "mark the beat"}));
    // The two streamed pieces became one row, the second updating it in place.
    EXPECT_EQ(rows[1], (qt::AgentEntry{"assistant", "Adding a track and a marker."}));
    EXPECT_GE(changed.count(), 1);
    // Planning alone must leave the edit worker's project untouched.
    EXPECT_EQ(project(), before);

    QQuickItem* card = qvariant_cast<QQuickItem*>(item("plan_card")->property("item"));
    ASSERT_NE(card, nullptr);
    click(find_item(card, "apply_button"));
    // The snapshot is taken only once the store offers the undo, which marks the plan as applied.
    ASSERT_TRUE(QTest::qWaitFor([&] { return globals.agent_store->can_undo_applied(); }, 60000));
    const models::Project after = project();
    EXPECT_EQ(after.timeline.tracks.size(), before.timeline.tracks.size() + 1);
    EXPECT_EQ(after.timeline.markers.size(), before.timeline.markers.size() + 1);
    EXPECT_EQ(entries().back().kind, "applied");
    ASSERT_NE(item("undo_button"), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("undo_button")->isVisible(); }, 5000));

    click(item("undo_button"));
    // Checked without waiting: the click itself must withdraw the offer, before the worker has
    // reported the undo.
    EXPECT_FALSE(globals.agent_store->can_undo_applied());
    // Comparing the whole project shows that one click removed both the track and the marker.
    ASSERT_TRUE(QTest::qWaitFor([&] { return project() == before; }, 20000));
    EXPECT_FALSE(item("undo_button")->isVisible());
}

// Once another edit follows the plan, the latest undo step is no longer the plan's, so the panel
// must stop offering to undo it. The prompt and Apply go straight to the store here, as the first
// test covers the input field and the card.
TEST_F(AgentPanelEndToEnd, AnotherEditAfterTheAppliedPlanTakesTheUndoAway) {
    std::vector<std::string> turn1;
    append(turn1, streamed_call(0, "c1", "add_marker", {{"at", 1}, {"name", "Beat"}}, 4));
    turn1.push_back(data(json::object(), "tool_calls"));
    const std::vector<std::string> turn2{data(json{{"content", "Done."}}), data(json::object(), "stop")};
    ai::testing::LoopbackServer server({stream(turn1), stream(turn2)}, std::chrono::seconds(60));
    start_agent(server.url());
    globals.agent_store->send(QStringLiteral("mark it"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return globals.agent_store->has_plan() && !globals.agent_store->busy(); }, 60000));
    globals.agent_store->apply_plan();
    ASSERT_TRUE(QTest::qWaitFor([&] { return globals.agent_store->can_undo_applied(); }, 60000));
    // The user's own edit follows the plan.
    worker->handle().send(worker::WorkerMsg{worker::msg::AddMarker{"Cue", "", 60}});
    // The marker bypassed the agent, so the store can learn of it only through the edit worker's
    // updates, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !globals.agent_store->can_undo_applied(); }, 20000));
    ASSERT_NE(item("undo_button"), nullptr);
    EXPECT_FALSE(item("undo_button")->isVisible());
}

}  // namespace
}  // namespace morvane::ui::shell
