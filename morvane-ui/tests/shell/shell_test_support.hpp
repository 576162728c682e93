#pragma once
// What the shell's tests share: an application object, globals owned by the
// test, a recorder standing at the receiving end of a real worker channel,
// and file panels whose answers the test scripts.

#include "morvane/support/channel.hpp"
#include "morvane/ui/qt/globals.hpp"
#include "morvane/ui/qt/timeline_actions.hpp"
#include "morvane/ui/shell/dialogs.hpp"
#include "morvane/worker/worker.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace morvane::ui::shell::test {

// Runs the event loop until `done` holds; false after a minute without.
inline bool wait_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

inline QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "morvane_ui_shell_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

// Every message the handlers send, in order.
class Recorder {
public:
    Recorder() : channel_(support::make_channel<worker::WorkerMsg>(std::nullopt)) {}

    worker::WorkerHandle handle() const { return worker::WorkerHandle(channel_.first); }

    std::vector<worker::WorkerMsg> drain() {
        std::vector<worker::WorkerMsg> messages;
        while (auto message = channel_.second.try_recv()) messages.push_back(std::move(*message));
        return messages;
    }

    // Drops the receiving end: the worker has ended.
    void end_worker() { channel_.second = support::make_channel<worker::WorkerMsg>(std::nullopt).second; }

private:
    std::pair<support::Sender<worker::WorkerMsg>, support::Receiver<worker::WorkerMsg>> channel_;
};

// The globals, created by the test instead of an engine.
struct OwnedGlobals {
    qt::AgentStore agent_store;
    qt::AppState app_state;
    qt::AppStore app_store;
    qt::CanvasBackend canvas_backend;
    qt::DragBackend drag_backend;
    qt::EditorStore editor_store;
    qt::EffectsBackend effects_backend;
    qt::ExportBackend export_backend;
    qt::InspectorBackend inspector_backend;
    qt::KeyframeBackend keyframe_backend;
    qt::PreviewBackend preview_backend;
    qt::PreviewStore preview_store;
    qt::RulerBackend ruler_backend;
    qt::SelectionBackend selection_backend;
    qt::SettingsBackend settings_backend;
    qt::StripBackend strip_backend;
    qt::TimelineLib timeline_lib;
    qt::TimelineStore timeline_store;
    qt::TimelineActions timeline_actions{nullptr};
    qt::TransportBackend transport_backend;
    qt::WindowBackend window_backend;

    qt::Globals pointers() {
        return qt::Globals{&agent_store,     &app_state,       &app_store,      &canvas_backend,    &drag_backend,
                           &editor_store,    &effects_backend, &export_backend, &inspector_backend, &keyframe_backend,
                           &preview_backend, &preview_store,   &ruler_backend,  &selection_backend, &settings_backend,
                           &strip_backend,   &timeline_lib,    &timeline_store, &timeline_actions,  &transport_backend,
                           &window_backend};
    }
};

// File panels that record what was asked and answer what the test queued,
// at once or later by `answer`.
class ScriptedDialogs final : public FileDialogs {
public:
    struct Request {
        std::string kind;  // "open", "save", "folder", "ask"
        std::vector<FileFilter> filters;
        std::optional<std::filesystem::path> directory;
        std::string file_name;
    };

    std::vector<Request> requests;
    std::optional<std::string> refuse;  // an error text: the next panel fails to start

    // Answers the oldest open panel.
    void answer(std::optional<std::filesystem::path> chosen) {
        auto done = std::move(pending_.front());
        pending_.pop_front();
        done(std::move(chosen));
    }
    std::size_t open_panels() const { return pending_.size(); }

    DialogStart open_file(std::vector<FileFilter> filters, PathChoice done) override {
        return start({"open", std::move(filters), std::nullopt, {}}, std::move(done));
    }
    DialogStart save_file(std::vector<FileFilter> filters, std::optional<std::filesystem::path> directory,
                          std::string file_name, PathChoice done) override {
        return start({"save", std::move(filters), std::move(directory), std::move(file_name)}, std::move(done));
    }
    DialogStart choose_folder(PathChoice done) override { return start({"folder", {}, {}, {}}, std::move(done)); }
    DialogStart ask(std::string title, std::string text, std::vector<std::string> buttons, ButtonChoice done) override {
        if (refuse) return std::unexpected(*std::exchange(refuse, std::nullopt));
        requests.push_back({"ask", {}, {}, title + "\n" + text});
        asked_buttons = std::move(buttons);
        pending_question_ = std::move(done);
        return {};
    }
    // Presses a button of the open question (nothing: dismisses it).
    void press(std::optional<std::string> button) { std::exchange(pending_question_, nullptr)(std::move(button)); }
    std::vector<std::string> asked_buttons;

private:
    DialogStart start(Request request, PathChoice done) {
        if (refuse) return std::unexpected(*std::exchange(refuse, std::nullopt));
        requests.push_back(std::move(request));
        if (done) pending_.push_back(std::move(done));
        return {};
    }

    std::deque<PathChoice> pending_;
    ButtonChoice pending_question_;
};

// A media file the worker tests' fixture step made, or an empty path when
// MORVANE_FIXTURES is not set.
inline std::filesystem::path worker_media(const std::string& name) {
    const char* root = std::getenv("MORVANE_FIXTURES");
    if (root == nullptr) return {};
    return std::filesystem::path(root) / "worker" / name;
}

}  // namespace morvane::ui::shell::test
