// Runs the Qt Quick tests with the Morvane module linked in, so every test
// talks to the real globals of its engine.

#include <QtQml/qqmlextensionplugin.h>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include <algorithm>
#include <cmath>

#include "morvane/ui/geometry/preview_view.hpp"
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

    // The preview's questions: the view maths are the real ones; the canvas
    // holds one movable clip "c1" (track "t1") drawn over the viewport
    // rectangle 100..300 x 100..250 whatever the view, and a gesture moves
    // it by the pointer's displacement (snapping within `snap_distance` of
    // its place), scales it by 1 per 100 px and rotates it by 1 degree per
    // pixel. Live overrides and clears are recorded like commits.
    Q_INVOKABLE void install_preview() {
        namespace geo = morvane::ui::geometry;
        const qt::Globals g = qt::globals_of(*engine_);
        auto record = [this](QString call) { calls_.push_back(std::move(call)); };
        const auto view = [](const morvane::ui::PreviewView& v) { return qt::PreviewView{v.pan_x, v.pan_y, v.zoom}; };
        g.preview_backend->on_clamp_view(
            [view](float cw, float ch, float vw, float vh, float zoom, float px, float py) {
                return view(geo::clamp_view(cw, ch, {vw, vh, zoom, px, py}));
            });
        g.preview_backend->on_pan_view(
            [view](float cw, float ch, float vw, float vh, float zoom, float px, float py, float dx, float dy) {
                return view(geo::pan_view(cw, ch, {vw, vh, zoom, px, py}, dx, dy));
            });
        g.preview_backend->on_zoom_to([view](float cw, float ch, float vw, float vh, float zoom, float px, float py,
                                             float fx, float fy, float to) {
            return view(geo::zoom_to(cw, ch, {vw, vh, zoom, px, py}, fx, fy, to));
        });
        const auto inside = [](float x, float y) { return x >= 100 && x <= 300 && y >= 100 && y <= 250; };
        // The clip's lower part (below y 200) lies under a shape the hit test
        // skips, so only the containment test finds it there.
        g.preview_backend->on_hit_test(
            [inside](const qt::SequenceRow&, int, float x, float y, float, float, float, float, float) {
                return inside(x, y) && y <= 200 ? qt::PreviewHit{QStringLiteral("c1"), QStringLiteral("t1")}
                                                : qt::PreviewHit{};
            });
        g.preview_backend->on_selected_contains(
            [inside](const qt::SequenceRow&, const QString& clip, int, float x, float y, float, float, float, float,
                     float) { return clip == QStringLiteral("c1") && inside(x, y); });
        g.preview_backend->on_selection_box([](const qt::SequenceRow&, const QString& clip, int, float, float, float,
                                               float, float, bool in_gesture, const qt::PreviewDragResolution& held) {
            qt::PreviewSelectionBox box;
            if (clip != QStringLiteral("c1")) return box;
            const float dx = in_gesture ? held.position_x : 0.0f;
            const float dy = in_gesture ? held.position_y : 0.0f;
            box = {200 + dx, 175 + dy, 200 + dx, 276 + dy, 100 + dx, 300 + dx, 300 + dx,
                   100 + dx, 100 + dy, 100 + dy, 250 + dy, 250 + dy, true};
            return box;
        });
        const auto moved = [](const QString& clip, float dx, float dy) {
            qt::PreviewDragResolution r;
            if (clip != QStringLiteral("c1")) return r;
            r.valid = true;
            r.anchor_x = r.anchor_y = 0.5f;
            r.opacity = r.scale = 1.0f;
            r.position_x = dx;
            r.position_y = dy;
            r.center_x = 200;
            r.center_y = 175;
            r.changed = dx != 0 || dy != 0;
            return r;
        };
        g.preview_backend->on_resolve_drag([moved](const qt::SequenceRow&, const QString& clip, int, float sx, float sy,
                                                   float cx, float cy, float, float, float, float, float, float snap) {
            const bool snap_v = std::abs(cx - sx) <= snap;
            const bool snap_h = std::abs(cy - sy) <= snap;
            qt::PreviewDragResolution r = moved(clip, snap_v ? 0.0f : cx - sx, snap_h ? 0.0f : cy - sy);
            r.snap_v = r.valid && snap_v;
            r.snap_h = r.valid && snap_h;
            return r;
        });
        g.preview_backend->on_resolve_scale([moved](const qt::SequenceRow&, const QString& clip, int, float sx, float,
                                                    float cx, float, float, float, float, float, float) {
            qt::PreviewDragResolution r = moved(clip, 0, 0);
            r.scale = std::max(0.05f, 1.0f + (cx - sx) / 100.0f);
            r.changed = r.valid && cx != sx;
            return r;
        });
        g.preview_backend->on_resolve_rotate([moved](const qt::SequenceRow&, const QString& clip, int, float sx, float,
                                                     float cx, float, float, float, float, float, float, float) {
            qt::PreviewDragResolution r = moved(clip, 0, 0);
            r.rotation = cx - sx;
            r.changed = r.valid && cx != sx;
            return r;
        });
        g.preview_backend->on_resolve_anchor([moved](const qt::SequenceRow&, const QString& clip, int, float sx,
                                                     float sy, float cx, float cy, float, float, float, float, float) {
            qt::PreviewDragResolution r = moved(clip, 0, 0);
            r.anchor_x = 0.5f + (cx - sx) / 200.0f;
            r.anchor_y = 0.5f + (cy - sy) / 150.0f;
            r.changed = r.valid && (cx != sx || cy != sy);
            return r;
        });
        g.selection_backend->on_select_clip(
            [](const qt::SequenceRow&, const QString& track, const QString& clip, bool) {
                return qt::SelectionUpdate{{clip}, clip, track};
            });
        g.editor_store->on_on_preview_transform_overridden([record](const QString& clip, float px, float py, float,
                                                                    float, float scale, float rotation, float,
                                                                    int tick) {
            record(
                QStringLiteral("live(%1,%2,%3,%4,%5,%6)").arg(clip).arg(px).arg(py).arg(scale).arg(rotation).arg(tick));
        });
        g.editor_store->on_on_preview_override_cleared(
            [record](int tick) { record(QStringLiteral("cleared(%1)").arg(tick)); });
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

    // Delivers a frame of one colour as the worker's sink does (straight RGBA).
    Q_INVOKABLE void publish_frame(int width, int height, const QColor& color) {
        QImage image(width, height, QImage::Format_RGBA8888);
        image.fill(color);
        qt::globals_of(*engine_).preview_store->set_frame(image);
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
