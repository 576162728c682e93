#pragma once
// `--script FILE`: plays a script's steps (script.hpp) against the program's
// own window as a user would: mouse, wheel and key events enter through the
// window system's queue, the file panels answer from the script, and the
// program exits non-zero at the first step that fails, naming it.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "morvane/ui/shell/dialogs.hpp"
#include "script.hpp"

class QQmlEngine;
class QQuickWindow;
class QTimer;

namespace morvane::ui::app {

class ScriptDialogs;

class ScriptRunner : public QObject {
public:
    // Reads and checks the whole script; the error names the file and line.
    static std::expected<std::unique_ptr<ScriptRunner>, QString> load(const QString& file);
    ~ScriptRunner() override;

    // The panels the shell opens while the script runs.
    std::shared_ptr<shell::FileDialogs> dialogs() const;
    // Whether the script leaves the panels to the desktop (its
    // `desktop-panels` step).
    bool desktop_panels() const;
    // Starts the first step once the window has shown its first frame.
    // Leading answer steps are queued at once.
    void start(QQuickWindow* window, QQmlEngine* engine);

private:
    explicit ScriptRunner(std::vector<script::Step> steps);

    void run_next();
    void fail(const QString& why);
    // Each step calls `done` once it has finished (or calls fail).
    void run(const script::Action& action, const std::function<void()>& done);
    // Checks `unmet` every 25 ms until it answers nothing, then calls `done`;
    // once `timeout_ms` has passed, fails with what it last answered.
    void poll(int timeout_ms, std::function<std::optional<QString>()> unmet, const std::function<void()>& done);

    // How long a pointer step waits for its target to be shown and reachable.
    static constexpr int kSettleMs = 5000;

    std::vector<script::Step> steps_;
    std::size_t next_ = 0;
    // Runs while the current pointer step waits for its target.
    QElapsedTimer aiming_;
    // Since the script started: the time stamp of its wheel steps.
    QElapsedTimer clock_;
    bool stopped_ = false;
    std::shared_ptr<ScriptDialogs> dialogs_;
    QPointer<QQuickWindow> window_;
    QQmlEngine* engine_ = nullptr;
};

}  // namespace morvane::ui::app
