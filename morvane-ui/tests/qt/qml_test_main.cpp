// Runs the Qt Quick tests with the Morvane module linked in, so every test
// talks to the real globals of its engine.

#include <QtQml/qqmlextensionplugin.h>
#include <QFileInfo>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include <string>

#include "morvane/ui/qt/globals.hpp"
#include "morvane/ui/qt/rows.hpp"
#include "morvane/ui/qt/timeline_actions.hpp"

Q_IMPORT_QML_PLUGIN(MorvanePlugin)

namespace qt = morvane::ui::qt;

// Stands in for the shell in the tests that ask for it (`call_log.install()`):
// installs handlers that record each callback the window invokes, as
// "name(arguments)", and answers the questions from a fixed timeline of 100
// ticks. Tests without it see the globals as the program starts them.
class CallLog : public QObject {
    Q_OBJECT

public:
    explicit CallLog(QQmlEngine* engine) : QObject(engine), engine_(engine) {}

    Q_INVOKABLE void install() {
        const qt::Globals g = qt::globals_of(*engine_);
        auto record = [this](QString call) { calls_.push_back(std::move(call)); };
        g.editor_store->on_on_new_requested([record] { record(QStringLiteral("new")); });
        g.editor_store->on_on_open_requested([record] { record(QStringLiteral("open")); });
        g.editor_store->on_on_open_recent_requested(
            [record](const QString& path) { record(QStringLiteral("open_recent(%1)").arg(path)); });
        g.editor_store->on_on_save_requested(
            [record](bool save_as) { record(QStringLiteral("save(%1)").arg(save_as ? "as" : "in place")); });
        g.editor_store->on_on_undo([record] { record(QStringLiteral("undo")); });
        g.editor_store->on_on_redo([record] { record(QStringLiteral("redo")); });
        g.editor_store->on_on_paste_at([record](int tick) { record(QStringLiteral("paste(%1)").arg(tick)); });
        g.editor_store->on_on_playhead_changed(
            [record](int tick) { record(QStringLiteral("playhead(%1)").arg(tick)); });
        g.editor_store->on_on_clip_transform_committed(
            [record](const QString& clip, float px, float py, float, float, float, float, float, int tick) {
                record(QStringLiteral("commit(%1,%2,%3,%4)").arg(clip).arg(px).arg(py).arg(tick));
            });
        g.settings_backend->on_save([record] { record(QStringLiteral("settings.save")); });
        g.editor_store->on_on_media_deleted([record](const QString& id, bool with_clips) {
            record(QStringLiteral("media_deleted(%1,%2)").arg(id, with_clips ? "with clips" : "alone"));
        });
        g.editor_store->on_on_relink_folder_requested([record] { record(QStringLiteral("relink_folder")); });
        g.editor_store->on_on_relink_media_requested(
            [record](const QString& id) { record(QStringLiteral("relink_media(%1)").arg(id)); });
        g.export_backend->on_start([record](const QString& path, int height, int fps, int quality) {
            record(QStringLiteral("export.start(%1,%2,%3,%4)").arg(path).arg(height).arg(fps).arg(quality));
        });
        g.export_backend->on_cancel([record] { record(QStringLiteral("export.cancel")); });
        g.export_backend->on_reveal_output_clicked([record] { record(QStringLiteral("export.reveal")); });
        g.export_backend->on_browse_output_clicked([record] { record(QStringLiteral("export.browse")); });
        g.canvas_backend->on_set_canvas([record](int aspect, const QColor& background) {
            record(QStringLiteral("canvas(%1,%2)").arg(aspect).arg(background.name()));
        });
        g.agent_store->on_session_changed([record] { record(QStringLiteral("agent.session_changed")); });
        g.window_backend->on_minimize([record] { record(QStringLiteral("minimize")); });
        g.window_backend->on_close([record] { record(QStringLiteral("close")); });
        g.window_backend->on_begin_move([record] { record(QStringLiteral("begin_move")); });
        // As the shell does: the window's state is stored, and the glyph follows it.
        g.window_backend->on_toggle_maximize([record, backend = g.window_backend] {
            record(QStringLiteral("toggle_maximize"));
            backend->store_maximized(!backend->maximized());
        });
        g.window_backend->on_set_maximized(
            [record](bool maximized) { record(QStringLiteral("maximized(%1)").arg(maximized ? "true" : "false")); });
        // The shell's stop pauses the audio and clears `playing`.
        g.transport_backend->on_request_stop([record, store = g.timeline_store] {
            record(QStringLiteral("request_stop"));
            store->set_playing(false);
        });
        g.transport_backend->on_transport_pause([record] { record(QStringLiteral("transport_pause")); });
        g.transport_backend->on_transport_play(
            [record](int tick, int, int) { record(QStringLiteral("transport_play(%1)").arg(tick)); });
        g.timeline_lib->on_sequence_duration([](const qt::SequenceRow&) { return qt::SequenceDuration{1, 30, 100}; });
        g.timeline_store->on_on_marker_added(
            [record](int tick, const QString&, const QString&) { record(QStringLiteral("marker(%1)").arg(tick)); });
        // Only clip "c1" can be moved: one canvas pixel is one unit of position.
        g.preview_backend->on_nudge([](const qt::SequenceRow&, const QString& clip, int, float dx, float dy) {
            qt::PreviewDragResolution result;
            if (clip != QStringLiteral("c1")) return result;
            result.valid = true;
            result.position_x = 100.0f + dx;
            result.position_y = 50.0f + dy;
            result.scale = 1.0f;
            result.opacity = 1.0f;
            return result;
        });
        // A fake clock the test moves by hand.
        g.timeline_actions->set_clock_source([this] { return now_ms_; });
        g.transport_backend->on_playback_tick([](int start_tick, int start_ms, int now, int, int, int rate_num, int) {
            return start_tick + (now - start_ms) / 10 * rate_num;
        });
    }

    // Publishes a project whose canvas has these settings, as the worker's
    // projection would after an edit.
    Q_INVOKABLE void publish_canvas(int aspect, const QColor& background, float width, float height) {
        morvane::ui::Project project;
        project.sequence.aspect = aspect;
        project.sequence.background = {static_cast<std::uint8_t>(background.red()),
                                       static_cast<std::uint8_t>(background.green()),
                                       static_cast<std::uint8_t>(background.blue()), 255};
        project.sequence.canvas_width = width;
        project.sequence.canvas_height = height;
        qt::globals_of(*engine_).editor_store->set_project(qt::ProjectRow(std::move(project)));
    }

    // Publishes a project whose media pool holds these items, each given as
    // [name, path, missing] and numbered from 1, with the missing count, as
    // the worker's projection would.
    Q_INVOKABLE void publish_media(const QVariantList& items) {
        morvane::ui::Project project;
        int missing = 0;
        for (const QVariant& item : items) {
            const QVariantList fields = item.toList();
            morvane::ui::Media media;
            media.id = std::to_string(project.media.size() + 1);
            media.name = fields.value(0).toString().toStdString();
            media.path = fields.value(1).toString().toStdString();
            media.missing = fields.value(2).toBool();
            missing += media.missing ? 1 : 0;
            project.library.push_back(media);
            project.media.push_back(std::move(media));
        }
        const qt::Globals g = qt::globals_of(*engine_);
        g.editor_store->set_project(qt::ProjectRow(std::move(project)));
        g.editor_store->set_missing_media_count(missing);
    }

    // The empty project the program starts with.
    Q_INVOKABLE void reset_project() { qt::globals_of(*engine_).editor_store->set_project(qt::ProjectRow()); }

    // The calls recorded since the last take.
    Q_INVOKABLE QStringList take() { return std::exchange(calls_, {}); }
    // Publishes the recent-projects list, one row per path, named by its stem.
    Q_INVOKABLE void publish_recent(const QStringList& paths) {
        QList<qt::RecentProjectRow> rows;
        for (const QString& path : paths) {
            rows.push_back(qt::RecentProjectRow(
                morvane::ui::RecentProject{QFileInfo(path).completeBaseName().toStdString(), path.toStdString()}));
        }
        qt::globals_of(*engine_).editor_store->recent_projects()->publish_records(rows);
    }
    Q_INVOKABLE void set_now_ms(int now) { now_ms_ = now; }

private:
    QPointer<QQmlEngine> engine_;
    QStringList calls_;
    int now_ms_ = 0;
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    // The module lives in the program's resources.
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral("qrc:/"));
        engine->rootContext()->setContextProperty(QStringLiteral("call_log"), new CallLog(engine));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(morvane_ui_qml, Setup)

#include "qml_test_main.moc"
