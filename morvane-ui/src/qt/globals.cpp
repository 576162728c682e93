/*
 * Builds the backend and store objects that QML sees as singletons, collects them from an engine,
 * and holds the logic of those that do more than store values. The main path is the preview:
 * set_frame either shows a frame at once or queues it in held_, and show_held, run by set_frame or
 * by held_timer_, shows the latest frame that is due. globals_of has to import the QML module
 * before it looks the instances up.
 */
#include "morvane/ui/qt/globals.hpp"

#include "morvane/ui/qt/timeline_actions.hpp"

#include <QQmlComponent>
#include <QQmlEngine>
#include <climits>
#include <utility>

#include "morvane/support/log.hpp"

namespace morvane::ui::qt {

AgentStore::AgentStore(QObject* parent) : QObject(parent), entries_(new RowListModel(QStringLiteral(""), this)) {}

AppState::AppState(QObject* parent) : QObject(parent) {}

AppStore::AppStore(QObject* parent) : QObject(parent) {}

CanvasBackend::CanvasBackend(QObject* parent) : QObject(parent) {}

DragBackend::DragBackend(QObject* parent) : QObject(parent) {}

EditorStore::EditorStore(QObject* parent)
    : QObject(parent), recent_projects_(new RowListModel(QStringLiteral("path"), this)) {}

EffectsBackend::EffectsBackend(QObject* parent)
    : QObject(parent),
      effect_catalog_(new RowListModel(QStringLiteral("id"), this)),
      transition_catalog_(new RowListModel(QStringLiteral("id"), this)) {}

ExportBackend::ExportBackend(QObject* parent) : QObject(parent) {}

InspectorBackend::InspectorBackend(QObject* parent) : QObject(parent) {}

KeyframeBackend::KeyframeBackend(QObject* parent) : QObject(parent) {}

PreviewBackend::PreviewBackend(QObject* parent) : QObject(parent) {}

PreviewStore::PreviewStore(QObject* parent) : QObject(parent) {
    // Single shot, because show_held starts it anew for the next waiting frame. A precise timer
    // aims at millisecond accuracy, where a coarse one may be off by 5 percent.
    held_timer_.setSingleShot(true);
    held_timer_.setTimerType(Qt::PreciseTimer);
    connect(&held_timer_, &QTimer::timeout, this, &PreviewStore::show_held);
}

namespace {

// Longer than any frame is held for: a wait beyond it is not playback's.
constexpr qint64 kLongestHoldNs = 250'000'000;

}  // namespace

void PreviewStore::set_frame(const QImage& value, std::optional<RenderedFor> rendered_for) {
    // A frame without a render tick waits 0 and is shown at once. So is one that is already due,
    // or whose wait exceeds 250 ms.
    const qint64 wait_ns = rendered_for ? presentation_wait_(rendered_for->tick) : 0;
    if (wait_ns > 0 && wait_ns <= kLongestHoldNs) {
        // Frames come in the order they play; one that does not follow the
        // last held (a new start) begins the queue again.
        if (!held_.empty() && held_.back().rendered_for.tick >= rendered_for->tick) drop_held(held_.size());
        // By now held_ is empty or ends on an earlier tick, so ticks rise strictly from front to
        // back. show_held relies on this when it stops at the first frame still waiting.
        held_.push_back({value, *rendered_for});
        show_held();
        return;
    }
    // A frame shown now replaces whatever is waiting. With frames left in the queue or the timer
    // running, an older picture could later cover this one.
    drop_held(held_.size());
    held_timer_.stop();
    show_frame(value, rendered_for);
}

void PreviewStore::drop_held(std::size_t count) {
    for (std::size_t i = 0; i < count && !held_.empty(); ++i) {
        morvane::support::log::debug("morvane_ui::playback", "preview frame replaced before drawn",
                                     {morvane::support::log::field("tick", held_.front().rendered_for.tick)});
        held_.pop_front();
    }
}

void PreviewStore::show_held() {
    // set_frame calls this while the timer may still be running for an earlier wait; it is started
    // again at the end if frames remain.
    held_timer_.stop();
    // The last held frame that is due now is shown; any before it are
    // overtaken.
    std::optional<std::size_t> due;
    qint64 next_wait_ns = 0;
    for (std::size_t i = 0; i < held_.size(); ++i) {
        const qint64 wait_ns = presentation_wait_(held_[i].rendered_for.tick);
        // The same range test as in set_frame: a wait past the limit counts as due, so such a
        // frame does not stay in the queue.
        if (wait_ns > 0 && wait_ns <= kLongestHoldNs) {
            next_wait_ns = wait_ns;
            break;
        }
        due = i;
    }
    // With waits of -20, -3 and 14 ms, due is 1: frame 0 is dropped, frame 1 is shown and frame 2
    // stays, with the timer set to 14 ms.
    if (due) {
        drop_held(*due);
        // Taken out of the queue before show_frame, because frame_changed can run handlers that
        // call back into this store, and they must not find the shown frame still held.
        const Held shown = std::move(held_.front());
        held_.pop_front();
        show_frame(shown.frame, shown.rendered_for);
    }
    // Rounds to the nearest millisecond with a floor of 1: 14.6 ms gives 15, and 0.2 ms gives 1
    // instead of a zero timeout. If rounding down fires the timer early, show_held finds the frame
    // still waiting and sets the timer again.
    if (!held_.empty()) held_timer_.start(static_cast<int>(std::max<qint64>((next_wait_ns + 500'000) / 1'000'000, 1)));
}

void PreviewStore::show_frame(const QImage& value, std::optional<RenderedFor> rendered_for) {
    // Stored before the early return, so the same image rendered for another tick still updates
    // it. cacheKey is equal for shared copies, and then no signal is sent.
    frame_rendered_for_ = rendered_for;
    if (frame_.cacheKey() == value.cacheKey()) return;
    frame_ = value;
    emit frame_changed();
}

RulerBackend::RulerBackend(QObject* parent) : QObject(parent) {}

SelectionBackend::SelectionBackend(QObject* parent) : QObject(parent) {}

SettingsBackend::SettingsBackend(QObject* parent) : QObject(parent) {}

StripBackend::StripBackend(QObject* parent) : QObject(parent) {}

TimelineLib::TimelineLib(QObject* parent) : QObject(parent) {}

TimelineStore::TimelineStore(QObject* parent) : QObject(parent) {}

TransportBackend::TransportBackend(QObject* parent) : QObject(parent) {}

WindowBackend::WindowBackend(QObject* parent) : QObject(parent) {}

void AppStore::set_theme_index(int value) {
    // Read before assign overwrites the index. theme_changed is sent only if the new index selects
    // another palette.
    const int palette = palette_of_index(theme_index_);
    if (!assign(theme_index_, value)) return;
    emit theme_index_changed();
    if (palette_of_index(value) != palette) emit theme_changed();
}

namespace {

// Two's-complement wrap without signed overflow.
int wrapped_increment(int value) { return value == INT_MAX ? INT_MIN : value + 1; }

}  // namespace

void EditorStore::bump_revision() {
    // Stops at INT_MAX, whereas the counters that use wrapped_increment go on to INT_MIN and so
    // change on each bump.
    if (revision_ != INT_MAX) set_revision(revision_ + 1);
}

void EditorStore::bump_session_epoch() { set_session_epoch(wrapped_increment(session_epoch_)); }

void EditorStore::bump_transform_revision() { set_transform_revision(wrapped_increment(transform_revision_)); }

void StripBackend::bump_revision() { set_revision(wrapped_increment(revision_)); }

// Every field is stored before any change is announced, so a binding that
// reads the track and the clip together never sees the new track with the
// old clip (the inspector would drop its instance on that passing state).
void TimelineStore::apply_selection(const SelectionUpdate& update) {
    const bool ids_changed = assign(selection_ids_, update.ids);
    const bool track_changed = assign(primary_track_id_, update.primary_track);
    const bool clip_changed = assign(primary_clip_id_, update.primary);
    if (ids_changed) emit selection_ids_changed();
    if (track_changed) emit primary_track_id_changed();
    if (clip_changed) emit primary_clip_id_changed();
}

void ExportBackend::reset_job_state() {
    // running is cleared first, so a handler reacting to a later reset already finds the job
    // stopped.
    set_running(false);
    set_progress(0.0f);
    set_frames_done(0);
    set_frames_total(0);
    set_finished(false);
    set_failed(false);
    set_status_text(QString());
}

namespace {

template <typename T>
T* singleton(QQmlEngine& engine, const char* name) {
    // qmlTypeId gives a negative number for a name the module does not have; the caller then gets
    // null.
    const int type = qmlTypeId(module_uri, module_major_version, 0, name);
    return type < 0 ? nullptr : engine.singletonInstance<T*>(type);
}

}  // namespace

Globals globals_of(QQmlEngine& engine) {
    // The module's types exist once an engine imported it: import it from
    // the program's resources before looking the singletons up.
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent importer(&engine);
    // Loading this text is enough to import the module; no object is created from the component.
    importer.setData(QByteArrayLiteral("import QtQml\nimport Morvane\nQtObject {}\n"), QUrl());
    Globals globals;
    // The engine holds the instances, so these pointers must not be used after it is destroyed.
    globals.agent_store = singleton<AgentStore>(engine, "AgentStore");
    globals.app_state = singleton<AppState>(engine, "AppState");
    globals.app_store = singleton<AppStore>(engine, "AppStore");
    globals.canvas_backend = singleton<CanvasBackend>(engine, "CanvasBackend");
    globals.drag_backend = singleton<DragBackend>(engine, "DragBackend");
    globals.editor_store = singleton<EditorStore>(engine, "EditorStore");
    globals.effects_backend = singleton<EffectsBackend>(engine, "EffectsBackend");
    globals.export_backend = singleton<ExportBackend>(engine, "ExportBackend");
    globals.inspector_backend = singleton<InspectorBackend>(engine, "InspectorBackend");
    globals.keyframe_backend = singleton<KeyframeBackend>(engine, "KeyframeBackend");
    globals.preview_backend = singleton<PreviewBackend>(engine, "PreviewBackend");
    globals.preview_store = singleton<PreviewStore>(engine, "PreviewStore");
    globals.ruler_backend = singleton<RulerBackend>(engine, "RulerBackend");
    globals.selection_backend = singleton<SelectionBackend>(engine, "SelectionBackend");
    globals.settings_backend = singleton<SettingsBackend>(engine, "SettingsBackend");
    globals.strip_backend = singleton<StripBackend>(engine, "StripBackend");
    globals.timeline_lib = singleton<TimelineLib>(engine, "TimelineLib");
    globals.timeline_store = singleton<TimelineStore>(engine, "TimelineStore");
    globals.timeline_actions = singleton<TimelineActions>(engine, "TimelineActions");
    globals.transport_backend = singleton<TransportBackend>(engine, "TransportBackend");
    globals.window_backend = singleton<WindowBackend>(engine, "WindowBackend");
    return globals;
}

}  // namespace morvane::ui::qt
