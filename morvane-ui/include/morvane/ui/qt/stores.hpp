/*
 * Holds the state that the C++ program and the QML interface share, as QObject singletons with
 * observable properties. State flows towards QML when a setter stores a new value and emits its
 * signal, which makes bindings read the getter again. Requests flow the other way: QML calls an
 * invokable, which passes its arguments to the handler the program installed, and any outcome
 * returns through the properties. Related properties are set one at a time, so the order of the
 * setters decides what a binding sees in between. Preview frames take a path of their own, through
 * a queue that holds them until they are due.
 */
#pragma once
// The global stores: the state the program publishes for the interface and
// the choices the interface makes. One instance of each lives per QML engine
// (QML singletons of the Morvane module); the program reaches them through
// `Globals` (globals.hpp). A setter given an equal value notifies nothing.
// Lists of records are RowListModels the program publishes into, so views
// keep their delegates.

#include <QtQmlIntegration/qqmlintegration.h>
#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <cstdint>
#include <deque>
#include <optional>

#include "morvane/ui/qt/callback.hpp"
#include "morvane/ui/qt/records.hpp"
#include "morvane/ui/qt/row_model.hpp"
#include "morvane/ui/qt/rows.hpp"
#include "morvane/ui/qt/theme.hpp"

namespace morvane::ui::qt {

// The assistant panel: its transcript, the pending plan and the requests to the agent.
class AgentStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString config_path READ config_path WRITE set_config_path NOTIFY config_path_changed)
    Q_PROPERTY(bool configured READ configured WRITE set_configured NOTIFY configured_changed)
    Q_PROPERTY(bool dry_run READ dry_run WRITE set_dry_run NOTIFY dry_run_changed)
    Q_PROPERTY(QStringList planned_edits READ planned_edits WRITE set_planned_edits NOTIFY planned_edits_changed)
    Q_PROPERTY(bool has_plan READ has_plan WRITE set_has_plan NOTIFY has_plan_changed)
    Q_PROPERTY(bool busy READ busy WRITE set_busy NOTIFY busy_changed)
    Q_PROPERTY(morvane::ui::qt::RowListModel* entries READ entries CONSTANT)
    Q_PROPERTY(bool can_undo_applied READ can_undo_applied WRITE set_can_undo_applied NOTIFY can_undo_applied_changed)

public:
    // entries_ has no initial value in the class, so the constructor has to point it at a model
    // before QML can read the property.
    explicit AgentStore(QObject* parent = nullptr);

    QString config_path() const { return config_path_; }
    // assign does the storing and answers whether the value differed. The signal follows the
    // store, so a binding that runs on it already reads the new path. Staying silent on an equal
    // value also ends the loop when two properties are bound to each other.
    void set_config_path(const QString& value) {
        if (assign(config_path_, value)) emit config_path_changed();
    }
    bool configured() const { return configured_; }
    void set_configured(bool value) {
        if (assign(configured_, value)) emit configured_changed();
    }
    bool dry_run() const { return dry_run_; }
    void set_dry_run(bool value) {
        if (assign(dry_run_, value)) emit dry_run_changed();
    }
    QStringList planned_edits() const { return planned_edits_; }
    // The list and has_plan are two properties with a signal each. Setting the edits first and
    // has_plan after them means that whatever appears with the plan finds its edits in place.
    void set_planned_edits(const QStringList& value) {
        if (assign(planned_edits_, value)) emit planned_edits_changed();
    }
    bool has_plan() const { return has_plan_; }
    void set_has_plan(bool value) {
        if (assign(has_plan_, value)) emit has_plan_changed();
    }
    bool busy() const { return busy_; }
    void set_busy(bool value) {
        if (assign(busy_, value)) emit busy_changed();
    }
    // The pointer stays the same for the store's life, which is why the property is CONSTANT.
    // Changes to the transcript are told by the model itself and not by a signal of this store.
    RowListModel* entries() const { return entries_; }
    bool can_undo_applied() const { return can_undo_applied_; }
    void set_can_undo_applied(bool value) {
        if (assign(can_undo_applied_, value)) emit can_undo_applied_changed();
    }

    // Callbacks: each forwards to the handler its installer put in and
    // answers the zero value of its result while there is none.
    Q_INVOKABLE void apply_plan() { apply_plan_(); }
    // Like the other requests it returns nothing, so QML learns what came of it from properties
    // such as busy and has_plan.
    Q_INVOKABLE void cancel() { cancel_(); }
    Q_INVOKABLE void discard_plan() { discard_plan_(); }
    // The prompt is forwarded as it is, empty or not, and whatever busy and configured say; those
    // two are there for the panel to bind to.
    Q_INVOKABLE void send(const QString& prompt) { send_(prompt); }
    // Despite its name this is a method to call and not a signal, so QML cannot attach a handler
    // to it; the program hears of it through on_session_changed.
    Q_INVOKABLE void session_changed() { session_changed_(); }

    // Installers, one per callback, named on_ + the callback's name.
    void on_apply_plan(Callback<void()>::Handler handler) { apply_plan_.install(std::move(handler)); }
    // The handler is taken by value and moved on, so what a lambda has captured is not copied.
    // Whatever it captures by reference has to outlive its use by the store.
    void on_cancel(Callback<void()>::Handler handler) { cancel_.install(std::move(handler)); }
    void on_discard_plan(Callback<void()>::Handler handler) { discard_plan_.install(std::move(handler)); }
    // The handler's signature has to match that of the send_ member, since install takes that
    // callback's own Handler type.
    void on_send(Callback<void(const QString&)>::Handler handler) { send_.install(std::move(handler)); }
    void on_session_changed(Callback<void()>::Handler handler) { session_changed_.install(std::move(handler)); }

signals:
    // The change signals carry no value; a receiver reads the property again and so gets the
    // latest state even if several changes came close together.
    void config_path_changed();
    void configured_changed();
    void dry_run_changed();
    void planned_edits_changed();
    void has_plan_changed();
    void busy_changed();
    void can_undo_applied_changed();

private:
    QString config_path_;
    // Starts true, so the panel reads as configured until the program says otherwise.
    bool configured_ = true;
    // Starts true, so a dry run is in force until it is switched off.
    bool dry_run_ = true;
    QStringList planned_edits_;
    bool has_plan_ = false;
    bool busy_ = false;
    RowListModel* entries_;
    bool can_undo_applied_ = false;
    // The callbacks are private: a handler goes in through its installer and is called through the
    // invokable of the same name.
    Callback<void()> apply_plan_;
    Callback<void()> cancel_;
    Callback<void()> discard_plan_;
    Callback<void(const QString&)> send_;
    Callback<void()> session_changed_;
};

// Which screen and which dialogs exist, the library drag and the window flags.
class AppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool agent_panel_open READ agent_panel_open WRITE set_agent_panel_open NOTIFY agent_panel_open_changed)
    Q_PROPERTY(
        bool canvas_dialog_open READ canvas_dialog_open WRITE set_canvas_dialog_open NOTIFY canvas_dialog_open_changed)
    Q_PROPERTY(int confirm_delete_count READ confirm_delete_count WRITE set_confirm_delete_count NOTIFY
                   confirm_delete_count_changed)
    Q_PROPERTY(
        QString confirm_delete_id READ confirm_delete_id WRITE set_confirm_delete_id NOTIFY confirm_delete_id_changed)
    Q_PROPERTY(QString confirm_delete_name READ confirm_delete_name WRITE set_confirm_delete_name NOTIFY
                   confirm_delete_name_changed)
    Q_PROPERTY(bool confirm_delete_open READ confirm_delete_open WRITE set_confirm_delete_open NOTIFY
                   confirm_delete_open_changed)
    Q_PROPERTY(
        bool export_dialog_open READ export_dialog_open WRITE set_export_dialog_open NOTIFY export_dialog_open_changed)
    Q_PROPERTY(bool frameless READ frameless WRITE set_frameless NOTIFY frameless_changed)
    Q_PROPERTY(bool native_window_buttons READ native_window_buttons WRITE set_native_window_buttons NOTIFY
                   native_window_buttons_changed)
    Q_PROPERTY(bool close_pending READ close_pending WRITE set_close_pending NOTIFY close_pending_changed)
    Q_PROPERTY(bool library_drag_active READ library_drag_active WRITE set_library_drag_active NOTIFY
                   library_drag_active_changed)
    Q_PROPERTY(float drag_pointer_x READ drag_pointer_x WRITE set_drag_pointer_x NOTIFY drag_pointer_x_changed)
    Q_PROPERTY(float drag_pointer_y READ drag_pointer_y WRITE set_drag_pointer_y NOTIFY drag_pointer_y_changed)
    Q_PROPERTY(int drag_duration_ticks READ drag_duration_ticks WRITE set_drag_duration_ticks NOTIFY
                   drag_duration_ticks_changed)
    Q_PROPERTY(QString drag_item READ drag_item WRITE set_drag_item NOTIFY drag_item_changed)
    Q_PROPERTY(
        float drag_ghost_height READ drag_ghost_height WRITE set_drag_ghost_height NOTIFY drag_ghost_height_changed)
    Q_PROPERTY(int drag_kind READ drag_kind WRITE set_drag_kind NOTIFY drag_kind_changed)
    Q_PROPERTY(QString drag_text READ drag_text WRITE set_drag_text NOTIFY drag_text_changed)
    Q_PROPERTY(bool drag_over_target READ drag_over_target WRITE set_drag_over_target NOTIFY drag_over_target_changed)
    Q_PROPERTY(float drag_grab_x READ drag_grab_x WRITE set_drag_grab_x NOTIFY drag_grab_x_changed)
    Q_PROPERTY(float drag_grab_y READ drag_grab_y WRITE set_drag_grab_y NOTIFY drag_grab_y_changed)
    Q_PROPERTY(float drag_ghost_width READ drag_ghost_width WRITE set_drag_ghost_width NOTIFY drag_ghost_width_changed)
    Q_PROPERTY(
        bool fullscreen_preview READ fullscreen_preview WRITE set_fullscreen_preview NOTIFY fullscreen_preview_changed)
    Q_PROPERTY(
        bool relink_dialog_open READ relink_dialog_open WRITE set_relink_dialog_open NOTIFY relink_dialog_open_changed)
    Q_PROPERTY(bool settings_open READ settings_open WRITE set_settings_open NOTIFY settings_open_changed)
    Q_PROPERTY(int focus_request READ focus_request WRITE set_focus_request NOTIFY focus_request_changed)

public:
    // The fields have their starting values at their declarations, so the state is complete as
    // soon as the store exists, before the program has set anything.
    explicit AppState(QObject* parent = nullptr);

    bool agent_panel_open() const { return agent_panel_open_; }
    // The simple form shared by the setters here: compare and store, then notify on a change.
    // Opening a panel that is already open therefore does nothing.
    void set_agent_panel_open(bool value) {
        if (assign(agent_panel_open_, value)) emit agent_panel_open_changed();
    }
    bool canvas_dialog_open() const { return canvas_dialog_open_; }
    void set_canvas_dialog_open(bool value) {
        if (assign(canvas_dialog_open_, value)) emit canvas_dialog_open_changed();
    }
    int confirm_delete_count() const { return confirm_delete_count_; }
    // The count, the id and the name describe what the delete dialog asks about. They keep their
    // last values after the dialog has closed, so a new question has to set all three.
    void set_confirm_delete_count(int value) {
        if (assign(confirm_delete_count_, value)) emit confirm_delete_count_changed();
    }
    QString confirm_delete_id() const { return confirm_delete_id_; }
    void set_confirm_delete_id(const QString& value) {
        if (assign(confirm_delete_id_, value)) emit confirm_delete_id_changed();
    }
    QString confirm_delete_name() const { return confirm_delete_name_; }
    void set_confirm_delete_name(const QString& value) {
        if (assign(confirm_delete_name_, value)) emit confirm_delete_name_changed();
    }
    bool confirm_delete_open() const { return confirm_delete_open_; }
    // Set this after the count, the id and the name. It has a signal of its own, and a dialog that
    // opens on it would otherwise show the question before.
    void set_confirm_delete_open(bool value) {
        if (assign(confirm_delete_open_, value)) emit confirm_delete_open_changed();
    }
    bool export_dialog_open() const { return export_dialog_open_; }
    void set_export_dialog_open(bool value) {
        if (assign(export_dialog_open_, value)) emit export_dialog_open_changed();
    }
    bool frameless() const { return frameless_; }
    void set_frameless(bool value) {
        if (assign(frameless_, value)) emit frameless_changed();
    }
    bool native_window_buttons() const { return native_window_buttons_; }
    void set_native_window_buttons(bool value) {
        if (assign(native_window_buttons_, value)) emit native_window_buttons_changed();
    }
    bool close_pending() const { return close_pending_; }
    void set_close_pending(bool value) {
        if (assign(close_pending_, value)) emit close_pending_changed();
    }
    bool library_drag_active() const { return library_drag_active_; }
    // The drag is spread over this flag and the drag_ properties below. Fill in the item, its
    // kind, its sizes and the grab point before setting the flag, so that what reacts to it finds
    // a complete drag; clearing it leaves those values in place.
    void set_library_drag_active(bool value) {
        if (assign(library_drag_active_, value)) emit library_drag_active_changed();
    }
    float drag_pointer_x() const { return drag_pointer_x_; }
    // The two axes notify separately. A pointer going from (10, 20) to (15, 20) signals x alone,
    // while a diagonal move gives two signals, and between them a binding sees the new value of
    // one axis with the old one of the other.
    void set_drag_pointer_x(float value) {
        if (assign(drag_pointer_x_, value)) emit drag_pointer_x_changed();
    }
    float drag_pointer_y() const { return drag_pointer_y_; }
    void set_drag_pointer_y(float value) {
        if (assign(drag_pointer_y_, value)) emit drag_pointer_y_changed();
    }
    int drag_duration_ticks() const { return drag_duration_ticks_; }
    // A length in ticks, while the ghost's width and height are separate floats; changing one of
    // them does not recompute the others.
    void set_drag_duration_ticks(int value) {
        if (assign(drag_duration_ticks_, value)) emit drag_duration_ticks_changed();
    }
    QString drag_item() const { return drag_item_; }
    void set_drag_item(const QString& value) {
        if (assign(drag_item_, value)) emit drag_item_changed();
    }
    float drag_ghost_height() const { return drag_ghost_height_; }
    void set_drag_ghost_height(float value) {
        if (assign(drag_ghost_height_, value)) emit drag_ghost_height_changed();
    }
    int drag_kind() const { return drag_kind_; }
    void set_drag_kind(int value) {
        if (assign(drag_kind_, value)) emit drag_kind_changed();
    }
    QString drag_text() const { return drag_text_; }
    void set_drag_text(const QString& value) {
        if (assign(drag_text_, value)) emit drag_text_changed();
    }
    bool drag_over_target() const { return drag_over_target_; }
    // Stored and not worked out from the pointer, so whoever tests the drop target has to write it
    // both when the pointer enters and when it leaves.
    void set_drag_over_target(bool value) {
        if (assign(drag_over_target_, value)) emit drag_over_target_changed();
    }
    float drag_grab_x() const { return drag_grab_x_; }
    // The grab point is kept apart from the pointer, so a drag can move the pointer alone and
    // leave this offset as it was set at the start.
    void set_drag_grab_x(float value) {
        if (assign(drag_grab_x_, value)) emit drag_grab_x_changed();
    }
    float drag_grab_y() const { return drag_grab_y_; }
    void set_drag_grab_y(float value) {
        if (assign(drag_grab_y_, value)) emit drag_grab_y_changed();
    }
    float drag_ghost_width() const { return drag_ghost_width_; }
    void set_drag_ghost_width(float value) {
        if (assign(drag_ghost_width_, value)) emit drag_ghost_width_changed();
    }
    bool fullscreen_preview() const { return fullscreen_preview_; }
    void set_fullscreen_preview(bool value) {
        if (assign(fullscreen_preview_, value)) emit fullscreen_preview_changed();
    }
    bool relink_dialog_open() const { return relink_dialog_open_; }
    void set_relink_dialog_open(bool value) {
        if (assign(relink_dialog_open_, value)) emit relink_dialog_open_changed();
    }
    bool settings_open() const { return settings_open_; }
    void set_settings_open(bool value) {
        if (assign(settings_open_, value)) emit settings_open_changed();
    }
    int focus_request() const { return focus_request_; }
    // An equal value notifies nothing, so asking for focus twice needs two different numbers:
    // writing 3 over 3 is silent, writing 4 is heard.
    void set_focus_request(int value) {
        if (assign(focus_request_, value)) emit focus_request_changed();
    }

signals:
    // Each property has its own signal, so a pointer move during a drag does not make bindings on
    // the dialogs run again.
    void agent_panel_open_changed();
    void canvas_dialog_open_changed();
    void confirm_delete_count_changed();
    void confirm_delete_id_changed();
    void confirm_delete_name_changed();
    void confirm_delete_open_changed();
    void export_dialog_open_changed();
    void frameless_changed();
    void native_window_buttons_changed();
    void close_pending_changed();
    void library_drag_active_changed();
    void drag_pointer_x_changed();
    void drag_pointer_y_changed();
    void drag_duration_ticks_changed();
    void drag_item_changed();
    void drag_ghost_height_changed();
    void drag_kind_changed();
    void drag_text_changed();
    void drag_over_target_changed();
    void drag_grab_x_changed();
    void drag_grab_y_changed();
    void drag_ghost_width_changed();
    void fullscreen_preview_changed();
    void relink_dialog_open_changed();
    void settings_open_changed();
    void focus_request_changed();

private:
    // The one panel that starts open; the dialogs start closed.
    bool agent_panel_open_ = true;
    bool canvas_dialog_open_ = false;
    int confirm_delete_count_ = 0;
    // Empty until the first question is asked; confirm_delete_open_ is what tells whether there is
    // one, not an empty id.
    QString confirm_delete_id_;
    QString confirm_delete_name_;
    bool confirm_delete_open_ = false;
    bool export_dialog_open_ = false;
    bool frameless_ = false;
    bool native_window_buttons_ = false;
    bool close_pending_ = true;
    bool library_drag_active_ = false;
    // The pointer and grab values start at 0, which is also a real position, so read them only
    // while library_drag_active_ is set.
    float drag_pointer_x_ = 0.0f;
    float drag_pointer_y_ = 0.0f;
    int drag_duration_ticks_ = 0;
    QString drag_item_;
    float drag_ghost_height_ = 0.0f;
    int drag_kind_ = 0;
    QString drag_text_;
    bool drag_over_target_ = false;
    float drag_grab_x_ = 0.0f;
    float drag_grab_y_ = 0.0f;
    float drag_ghost_width_ = 0.0f;
    bool fullscreen_preview_ = false;
    bool relink_dialog_open_ = false;
    bool settings_open_ = false;
    int focus_request_ = 0;
};

// The active look: the palette index the settings choose and its theme.
class AppStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(morvane::ui::qt::Theme theme READ theme NOTIFY theme_changed)
    Q_PROPERTY(int theme_index READ theme_index WRITE set_theme_index NOTIFY theme_index_changed)

public:
    // No theme is built or stored here; the index has a starting value, so theme() can answer from
    // the first read.
    explicit AppStore(QObject* parent = nullptr);

    // Follows theme_index; never written directly.
    Theme theme() const { return theme_for_index(theme_index_); }
    int theme_index() const { return theme_index_; }
    // Two properties depend on this one number, so the setter has more to do than the inline ones.
    // Both theme_changed and theme_index_changed are needed on a change: without the first,
    // bindings on the theme would keep the old colours.
    void set_theme_index(int value);

signals:
    // Belongs to a property that has no field and no setter of its own, so a change of the index
    // is what gives cause for it.
    void theme_changed();
    void theme_index_changed();

private:
    // The only state behind the look. The theme is made from it on each read, so the two cannot
    // disagree; index 2 applies until another is set.
    int theme_index_ = 2;
};

// The open document as the editor and the launch screen show it, and the requests that change it.
class EditorStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool can_redo READ can_redo WRITE set_can_redo NOTIFY can_redo_changed)
    Q_PROPERTY(bool can_undo READ can_undo WRITE set_can_undo NOTIFY can_undo_changed)
    Q_PROPERTY(
        int transform_revision READ transform_revision WRITE set_transform_revision NOTIFY transform_revision_changed)
    Q_PROPERTY(int missing_media_count READ missing_media_count WRITE set_missing_media_count NOTIFY
                   missing_media_count_changed)
    Q_PROPERTY(morvane::ui::qt::ProjectRow project READ project WRITE set_project NOTIFY project_changed)
    Q_PROPERTY(bool dirty READ dirty WRITE set_dirty NOTIFY dirty_changed)
    Q_PROPERTY(QString project_name READ project_name WRITE set_project_name NOTIFY project_name_changed)
    Q_PROPERTY(QString project_path READ project_path WRITE set_project_path NOTIFY project_path_changed)
    Q_PROPERTY(bool has_path READ has_path WRITE set_has_path NOTIFY has_path_changed)
    Q_PROPERTY(int revision READ revision WRITE set_revision NOTIFY revision_changed)
    Q_PROPERTY(morvane::ui::qt::RowListModel* recent_projects READ recent_projects CONSTANT)
    Q_PROPERTY(int session_epoch READ session_epoch WRITE set_session_epoch NOTIFY session_epoch_changed)
    Q_PROPERTY(QString session_error READ session_error WRITE set_session_error NOTIFY session_error_changed)

public:
    // recent_projects_ has no initial value in the class and has to be given a model here, while
    // project_ starts as a default row.
    explicit EditorStore(QObject* parent = nullptr);

    // The counters bindings watch to re-run. The revision stops at the
    // largest int instead of wrapping, so it never repeats an old value;
    // the others wrap.
    void bump_revision();
    // Bindings ask only whether the number changed, so a wrapped value serves as well as a larger
    // one. A plain increment of an int at 2147483647 is undefined in C++, which is why the wrap
    // cannot be left to ++.
    void bump_session_epoch();
    // Counted apart from the revision, so a binding can follow transforms without running again
    // for every other edit.
    void bump_transform_revision();

    bool can_redo() const { return can_redo_; }
    // can_redo and can_undo are told separately, and one edit can change both; a button should
    // bind to its own flag.
    void set_can_redo(bool value) {
        if (assign(can_redo_, value)) emit can_redo_changed();
    }
    bool can_undo() const { return can_undo_; }
    void set_can_undo(bool value) {
        if (assign(can_undo_, value)) emit can_undo_changed();
    }
    int transform_revision() const { return transform_revision_; }
    // Writes the counter outright. Code that wants watchers to run should bump it, as writing the
    // number it already has is silent.
    void set_transform_revision(int value) {
        if (assign(transform_revision_, value)) emit transform_revision_changed();
    }
    int missing_media_count() const { return missing_media_count_; }
    void set_missing_media_count(int value) {
        if (assign(missing_media_count_, value)) emit missing_media_count_changed();
    }
    // Returns another handle to the same published record, so reading the property copies no
    // project data.
    morvane::ui::qt::ProjectRow project() const { return project_; }
    // The comparison is ProjectRow's own: the same record is recognised by its pointer, another
    // one is compared by contents. A project equal to the one shown notifies nothing and keeps the
    // old row, so bindings on it do not run again.
    void set_project(const morvane::ui::qt::ProjectRow& value) {
        if (assign(project_, value)) emit project_changed();
    }
    bool dirty() const { return dirty_; }
    void set_dirty(bool value) {
        if (assign(dirty_, value)) emit dirty_changed();
    }
    QString project_name() const { return project_name_; }
    void set_project_name(const QString& value) {
        if (assign(project_name_, value)) emit project_name_changed();
    }
    QString project_path() const { return project_path_; }
    // The path and has_path are set separately, and setting one does not derive the other. Update
    // both when a document gains or loses its file, with the path first if something reacts to
    // has_path.
    void set_project_path(const QString& value) {
        if (assign(project_path_, value)) emit project_path_changed();
    }
    bool has_path() const { return has_path_; }
    void set_has_path(bool value) {
        if (assign(has_path_, value)) emit has_path_changed();
    }
    int revision() const { return revision_; }
    // Takes any number, smaller ones too; stopping at the largest int is a rule of bump_revision
    // and is not kept here.
    void set_revision(int value) {
        if (assign(revision_, value)) emit revision_changed();
    }
    RowListModel* recent_projects() const { return recent_projects_; }
    int session_epoch() const { return session_epoch_; }
    void set_session_epoch(int value) {
        if (assign(session_epoch_, value)) emit session_epoch_changed();
    }
    QString session_error() const { return session_error_; }
    // The same text set twice is one change, so an error that happens again goes unnoticed unless
    // the text was cleared in between.
    void set_session_error(const QString& value) {
        if (assign(session_error_, value)) emit session_error_changed();
    }
    // The edit history's revision of the project last shown, as the worker
    // counts it; the preview's frames carry the one they were rendered at.
    std::uint64_t history_revision() const { return history_revision_; }
    // Not a property: it has no signal and QML cannot bind to it. It is 64 bits wide like the
    // number in PreviewStore::RenderedFor, so the two compare without narrowing, and it is
    // separate from revision(), which drives bindings.
    void set_history_revision(std::uint64_t value) { history_revision_ = value; }

    // Callbacks: each forwards to the handler its installer put in and
    // answers the zero value of its result while there is none.
    Q_INVOKABLE void on_clip_dropped(const QString& media_id, const QString& track_id, int start, int new_track_index,
                                     bool ripple_insert) {
        // Both a track id and a new-track index are passed on, and neither is examined here;
        // choosing between them is left to the handler.
        on_clip_dropped_(media_id, track_id, start, new_track_index, ripple_insert);
    }
    // Takes the same types in the same order as on_clip_dropped, but the first string is a clip's
    // id and not a media id. The compiler cannot tell the two handlers apart if they are installed
    // the wrong way round.
    Q_INVOKABLE void on_clip_moved(const QString& clip_id, const QString& track_id, int start, int new_track_index,
                                   bool insert) {
        on_clip_moved_(clip_id, track_id, start, new_track_index, insert);
    }
    // The tick is a position where the clip is cut, passed on without a check that it lies inside
    // the clip.
    Q_INVOKABLE void on_clip_split(const QString& clip_id, int tick) { on_clip_split_(clip_id, tick); }
    // Seven floats stand in a row: position, anchor, scale, rotation, opacity, with x before y in
    // each pair. A swapped pair still compiles, so keep this order through the call, the callback
    // type and the handler.
    Q_INVOKABLE void on_clip_transform_committed(const QString& clip_id, float position_x, float position_y,
                                                 float anchor_x, float anchor_y, float scale, float rotation,
                                                 float opacity, int tick) {
        on_clip_transform_committed_(clip_id, position_x, position_y, anchor_x, anchor_y, scale, rotation, opacity,
                                     tick);
    }
    // Start and duration are sent together because moving the left edge changes both. A clip at 10
    // lasting 50 ends at 60; trimmed by 5 on the left it is sent as 15 and 45, trimmed by 5 on the
    // right as 10 and 45.
    Q_INVOKABLE void on_clip_trimmed(const QString& clip_id, int new_start, int new_duration) {
        on_clip_trimmed_(clip_id, new_start, new_duration);
    }
    // The ids go over in one call, so the handler sees the whole selection at once and can treat
    // it as a single action.
    Q_INVOKABLE void on_clips_copied(const QStringList& ids) { on_clips_copied_(ids); }
    Q_INVOKABLE void on_clips_deleted(const QStringList& ids) { on_clips_deleted_(ids); }
    Q_INVOKABLE void on_clips_duplicated(const QStringList& ids) { on_clips_duplicated_(ids); }
    Q_INVOKABLE void on_clips_unlinked(const QStringList& ids) { on_clips_unlinked_(ids); }
    // The duration comes before the new-track index here, while on_clip_dropped has the index
    // right after the start. All are ints, so an argument list copied from there would compile and
    // mean something else.
    Q_INVOKABLE void on_generated_dropped(const QString& key, const QString& track_id, int start, int duration,
                                          int new_track_index) {
        on_generated_dropped_(key, track_id, start, duration, new_track_index);
    }
    // QML can pass only a variant list, so records_of turns it into typed ClipMove records before
    // the handler sees it. The group travels in a single call, so the handler knows all the moves
    // before it makes the first.
    Q_INVOKABLE void on_group_moved(const QVariantList& moves) { on_group_moved_(records_of<ClipMove>(moves)); }
    Q_INVOKABLE void on_import_clicked() { on_import_clicked_(); }
    // TimelineStore holds the flag and has a signal with a similar name, but its setter does not
    // call this. The program is told when QML makes this call.
    Q_INVOKABLE void on_linkage_changed(bool linkage) { on_linkage_changed_(linkage); }
    Q_INVOKABLE void on_main_magnet_changed(bool magnet) { on_main_magnet_changed_(magnet); }
    // with_clips goes along with the id, so one request covers both the source and the clips that
    // use it, and the question has to be settled before the call.
    Q_INVOKABLE void on_media_deleted(const QString& media_id, bool with_clips) {
        on_media_deleted_(media_id, with_clips);
    }
    Q_INVOKABLE void on_new_requested() { on_new_requested_(); }
    // Takes a path and not a position in the list, so the request still names the right project if
    // the list has changed meanwhile.
    Q_INVOKABLE void on_open_recent_requested(const QString& path) { on_open_recent_requested_(path); }
    Q_INVOKABLE void on_open_requested() { on_open_requested_(); }
    Q_INVOKABLE void on_paste_at(int tick) { on_paste_at_(tick); }
    // TimelineStore::set_playhead does not call this; a caller that moves the playhead and wants
    // the program to follow has to do both.
    Q_INVOKABLE void on_playhead_changed(int tick) { on_playhead_changed_(tick); }
    // Ends what on_preview_transform_overridden began. It names no clip, just the tick.
    Q_INVOKABLE void on_preview_override_cleared(int tick) { on_preview_override_cleared_(tick); }
    // The arguments match on_clip_transform_committed one for one, so a drag can send the same
    // values here while it lasts and there when it ends. The two are separate callbacks, so a
    // handler can tell a passing preview from an edit to keep.
    Q_INVOKABLE void on_preview_transform_overridden(const QString& clip_id, float position_x, float position_y,
                                                     float anchor_x, float anchor_y, float scale, float rotation,
                                                     float opacity, int tick) {
        on_preview_transform_overridden_(clip_id, position_x, position_y, anchor_x, anchor_y, scale, rotation, opacity,
                                         tick);
    }
    Q_INVOKABLE void on_redo() { on_redo_(); }
    Q_INVOKABLE void on_relink_folder_requested() { on_relink_folder_requested_(); }
    Q_INVOKABLE void on_relink_media_requested(const QString& media_id) { on_relink_media_requested_(media_id); }
    // Returns nothing about the outcome; whether the project was written is reported separately
    // through on_save_finished.
    Q_INVOKABLE void on_save_requested(bool save_as) { on_save_requested_(save_as); }
    // One callback serves the track flags, told apart by a key. It sends the value with the key,
    // so the handler need not know the earlier state.
    Q_INVOKABLE void on_track_flag_toggled(const QString& track_id, const QString& flag_key, bool value) {
        on_track_flag_toggled_(track_id, flag_key, value);
    }
    Q_INVOKABLE void on_undo() { on_undo_(); }
    Q_INVOKABLE void on_save_finished(bool written) { on_save_finished_(written); }

    // Installers, one per callback, named on_ + the callback's name.
    void on_on_clip_dropped(Callback<void(const QString&, const QString&, int, int, bool)>::Handler handler) {
        on_clip_dropped_.install(std::move(handler));
    }
    // The callback's own name already begins with on_, hence the doubled prefix: on_clip_moved
    // makes the request, on_on_clip_moved sets who answers it. A request made before this has run
    // reaches no handler.
    void on_on_clip_moved(Callback<void(const QString&, const QString&, int, int, bool)>::Handler handler) {
        on_clip_moved_.install(std::move(handler));
    }
    void on_on_clip_split(Callback<void(const QString&, int)>::Handler handler) {
        on_clip_split_.install(std::move(handler));
    }
    void on_on_clip_transform_committed(
        Callback<void(const QString&, float, float, float, float, float, float, float, int)>::Handler handler) {
        // The long signature has to agree with the field's type; a changed argument must be
        // changed in the invokable, here and in the field together.
        on_clip_transform_committed_.install(std::move(handler));
    }
    void on_on_clip_trimmed(Callback<void(const QString&, int, int)>::Handler handler) {
        on_clip_trimmed_.install(std::move(handler));
    }
    void on_on_clips_copied(Callback<void(const QStringList&)>::Handler handler) {
        on_clips_copied_.install(std::move(handler));
    }
    void on_on_clips_deleted(Callback<void(const QStringList&)>::Handler handler) {
        on_clips_deleted_.install(std::move(handler));
    }
    void on_on_clips_duplicated(Callback<void(const QStringList&)>::Handler handler) {
        on_clips_duplicated_.install(std::move(handler));
    }
    void on_on_clips_unlinked(Callback<void(const QStringList&)>::Handler handler) {
        on_clips_unlinked_.install(std::move(handler));
    }
    void on_on_generated_dropped(Callback<void(const QString&, const QString&, int, int, int)>::Handler handler) {
        on_generated_dropped_.install(std::move(handler));
    }
    void on_on_group_moved(Callback<void(const QList<ClipMove>&)>::Handler handler) {
        // The handler receives typed records although QML passes a variant list; the conversion is
        // done in on_group_moved, so it need not unpack anything.
        on_group_moved_.install(std::move(handler));
    }
    void on_on_import_clicked(Callback<void()>::Handler handler) { on_import_clicked_.install(std::move(handler)); }
    void on_on_linkage_changed(Callback<void(bool)>::Handler handler) {
        on_linkage_changed_.install(std::move(handler));
    }
    void on_on_main_magnet_changed(Callback<void(bool)>::Handler handler) {
        on_main_magnet_changed_.install(std::move(handler));
    }
    void on_on_media_deleted(Callback<void(const QString&, bool)>::Handler handler) {
        on_media_deleted_.install(std::move(handler));
    }
    void on_on_new_requested(Callback<void()>::Handler handler) { on_new_requested_.install(std::move(handler)); }
    void on_on_open_recent_requested(Callback<void(const QString&)>::Handler handler) {
        on_open_recent_requested_.install(std::move(handler));
    }
    void on_on_open_requested(Callback<void()>::Handler handler) { on_open_requested_.install(std::move(handler)); }
    void on_on_paste_at(Callback<void(int)>::Handler handler) { on_paste_at_.install(std::move(handler)); }
    void on_on_playhead_changed(Callback<void(int)>::Handler handler) {
        on_playhead_changed_.install(std::move(handler));
    }
    void on_on_preview_override_cleared(Callback<void(int)>::Handler handler) {
        on_preview_override_cleared_.install(std::move(handler));
    }
    void on_on_preview_transform_overridden(
        Callback<void(const QString&, float, float, float, float, float, float, float, int)>::Handler handler) {
        // Install this together with the handler for on_preview_override_cleared, or an override
        // that was shown has nothing to take it back.
        on_preview_transform_overridden_.install(std::move(handler));
    }
    void on_on_redo(Callback<void()>::Handler handler) { on_redo_.install(std::move(handler)); }
    void on_on_relink_folder_requested(Callback<void()>::Handler handler) {
        on_relink_folder_requested_.install(std::move(handler));
    }
    void on_on_relink_media_requested(Callback<void(const QString&)>::Handler handler) {
        on_relink_media_requested_.install(std::move(handler));
    }
    void on_on_save_requested(Callback<void(bool)>::Handler handler) { on_save_requested_.install(std::move(handler)); }
    void on_on_track_flag_toggled(Callback<void(const QString&, const QString&, bool)>::Handler handler) {
        on_track_flag_toggled_.install(std::move(handler));
    }
    void on_on_undo(Callback<void()>::Handler handler) { on_undo_.install(std::move(handler)); }
    void on_on_save_finished(Callback<void(bool)>::Handler handler) { on_save_finished_.install(std::move(handler)); }

signals:
    // history_revision has no signal in this list, so code that needs it has to read it at the
    // moment of use.
    void can_redo_changed();
    void can_undo_changed();
    void transform_revision_changed();
    void missing_media_count_changed();
    void project_changed();
    void dirty_changed();
    void project_name_changed();
    void project_path_changed();
    void has_path_changed();
    void revision_changed();
    void session_epoch_changed();
    void session_error_changed();

private:
    bool can_redo_ = false;
    bool can_undo_ = false;
    int transform_revision_ = 0;
    int missing_media_count_ = 0;
    // A default row until the first project arrives, so the getter has a record to hand out from
    // the start.
    morvane::ui::qt::ProjectRow project_;
    bool dirty_ = false;
    QString project_name_;
    QString project_path_;
    bool has_path_ = false;
    int revision_ = 0;
    // A pointer set once by the constructor, so views can stay attached to one model while its
    // rows change.
    RowListModel* recent_projects_;
    int session_epoch_ = 0;
    QString session_error_;
    // Starts at 0 and is changed by its setter alone; bumping the other counters leaves it as it
    // is.
    std::uint64_t history_revision_ = 0;
    // These types must repeat the argument lists of the invokables above. Strings are by const
    // reference, ints and floats by value, and no callback in this store returns a result.
    Callback<void(const QString&, const QString&, int, int, bool)> on_clip_dropped_;
    Callback<void(const QString&, const QString&, int, int, bool)> on_clip_moved_;
    Callback<void(const QString&, int)> on_clip_split_;
    Callback<void(const QString&, float, float, float, float, float, float, float, int)> on_clip_transform_committed_;
    Callback<void(const QString&, int, int)> on_clip_trimmed_;
    Callback<void(const QStringList&)> on_clips_copied_;
    Callback<void(const QStringList&)> on_clips_deleted_;
    Callback<void(const QStringList&)> on_clips_duplicated_;
    Callback<void(const QStringList&)> on_clips_unlinked_;
    Callback<void(const QString&, const QString&, int, int, int)> on_generated_dropped_;
    Callback<void(const QList<ClipMove>&)> on_group_moved_;
    Callback<void()> on_import_clicked_;
    Callback<void(bool)> on_linkage_changed_;
    Callback<void(bool)> on_main_magnet_changed_;
    Callback<void(const QString&, bool)> on_media_deleted_;
    Callback<void()> on_new_requested_;
    Callback<void(const QString&)> on_open_recent_requested_;
    Callback<void()> on_open_requested_;
    Callback<void(int)> on_paste_at_;
    Callback<void(int)> on_playhead_changed_;
    Callback<void(int)> on_preview_override_cleared_;
    Callback<void(const QString&, float, float, float, float, float, float, float, int)>
        on_preview_transform_overridden_;
    Callback<void()> on_redo_;
    Callback<void()> on_relink_folder_requested_;
    Callback<void(const QString&)> on_relink_media_requested_;
    Callback<void(bool)> on_save_requested_;
    Callback<void(const QString&, const QString&, bool)> on_track_flag_toggled_;
    Callback<void()> on_undo_;
    Callback<void(bool)> on_save_finished_;
};

// The preview frame, the transform an inspector holds, and the preview's zoom and pan.
class PreviewStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QImage frame READ frame WRITE set_frame NOTIFY frame_changed)
    Q_PROPERTY(morvane::ui::qt::PreviewDragResolution held_transform READ held_transform WRITE set_held_transform NOTIFY
                   held_transform_changed)
    Q_PROPERTY(bool held_transform_active READ held_transform_active WRITE set_held_transform_active NOTIFY
                   held_transform_active_changed)
    Q_PROPERTY(QString held_clip_id READ held_clip_id WRITE set_held_clip_id NOTIFY held_clip_id_changed)
    Q_PROPERTY(bool held_transform_committed READ held_transform_committed WRITE set_held_transform_committed NOTIFY
                   held_transform_committed_changed)
    Q_PROPERTY(float pan_x READ pan_x WRITE set_pan_x NOTIFY pan_x_changed)
    Q_PROPERTY(float pan_y READ pan_y WRITE set_pan_y NOTIFY pan_y_changed)
    Q_PROPERTY(float zoom READ zoom WRITE set_zoom NOTIFY zoom_changed)

public:
    // held_timer_ has to be tied to show_held before the first frame is held, or a waiting frame
    // would stay in the queue until another one arrives.
    explicit PreviewStore(QObject* parent = nullptr);

    // What a frame the worker rendered shows: the playhead's tick and the
    // edit history's revision of the project.
    struct RenderedFor {
        // 64 bits wide, while the playhead in TimelineStore is an int; widen the playhead to
        // compare them and do not narrow this.
        std::int64_t tick = 0;
        std::uint64_t history_revision = 0;

        // Both numbers must agree. A frame for tick 120 at history revision 7 is not equal to one
        // for tick 120 at revision 8: the position is right but the project has been edited since.
        bool operator==(const RenderedFor&) const = default;
    };

    // The copy shares its pixels with the store's frame, so reading the property is cheap and the
    // picture stays valid after the next one arrives.
    QImage frame() const { return frame_; }
    // Each posted frame is news, even with the same pixels: comparing them
    // would read a whole frame on the interface thread for nothing. A frame
    // set without saying what it was rendered for is not known to be any
    // playhead's.
    //
    // During playback a frame that came before its moment is held until the
    // presentation wait says it is due; a frame due at once drops those held
    // before it, which would only ever be shown late.
    void set_frame(const QImage& value) { set_frame(value, std::nullopt); }
    // The tick in rendered_for is what the wait is asked about. A frame without it has nothing to
    // be timed by, and Held has no room for a missing value, so such a frame cannot wait in the
    // queue.
    void set_frame(const QImage& value, std::optional<RenderedFor> rendered_for);
    // How long from now the frame of a tick is due to be drawn, in
    // nanoseconds; none installed, or 0 or less, shows it at once.
    void on_presentation_wait(Callback<qint64(qint64)>::Handler handler) {
        // The handler turns a tick into a delay: an answer of 16000000 means the frame is due in
        // 16 milliseconds. It is asked per tick, so it can take the current playback position into
        // account.
        presentation_wait_.install(std::move(handler));
    }
    // Empty when the origin of the frame shown is unknown. Compare it with the playhead's tick and
    // the history revision to learn whether the picture is up to date.
    std::optional<RenderedFor> frame_rendered_for() const { return frame_rendered_for_; }
    // The window put the frame rendered for `tick` on screen at `at_ns` on
    // the steady clock (the preview item says so after the swap).
    void note_presented(qint64 tick, qint64 at_ns) { emit frame_presented(tick, at_ns); }
    morvane::ui::qt::PreviewDragResolution held_transform() const { return held_transform_; }
    // The transform, its clip, and the active and committed flags make up one held state but
    // notify one by one. Set the transform and the clip id before the active flag, so that a
    // reader woken by the flag does not draw another clip's transform.
    void set_held_transform(const PreviewDragResolution& value) {
        if (assign(held_transform_, value)) emit held_transform_changed();
    }
    bool held_transform_active() const { return held_transform_active_; }
    // Turning this off leaves the transform and the clip id as they were, so a reader has to test
    // the flag and not look for an empty id.
    void set_held_transform_active(bool value) {
        if (assign(held_transform_active_, value)) emit held_transform_active_changed();
    }
    QString held_clip_id() const { return held_clip_id_; }
    void set_held_clip_id(const QString& value) {
        if (assign(held_clip_id_, value)) emit held_clip_id_changed();
    }
    bool held_transform_committed() const { return held_transform_committed_; }
    // Tells apart a transform still being changed from one already sent as an edit; set it back
    // before the next hold begins, as nothing in the other setters does so.
    void set_held_transform_committed(bool value) {
        if (assign(held_transform_committed_, value)) emit held_transform_committed_changed();
    }
    float pan_x() const { return pan_x_; }
    // The two pan axes notify separately, so a diagonal pan makes bindings on both run twice.
    void set_pan_x(float value) {
        if (assign(pan_x_, value)) emit pan_x_changed();
    }
    float pan_y() const { return pan_y_; }
    void set_pan_y(float value) {
        if (assign(pan_y_, value)) emit pan_y_changed();
    }
    float zoom() const { return zoom_; }
    // Stores the factor as given and leaves the pan alone. Limits, and keeping a point under the
    // pointer while zooming, are up to the caller.
    void set_zoom(float value) {
        if (assign(zoom_, value)) emit zoom_changed();
    }

signals:
    // Says that the store has a new frame, which comes before it is drawn. It need not be followed
    // by a frame_presented for the same frame, since a newer one may replace it before the window
    // draws.
    void frame_changed();
    // The one signal here with values: they belong to a single presentation, and by the time a
    // receiver runs the store may already hold a later frame.
    void frame_presented(qint64 tick, qint64 at_ns);
    void held_transform_changed();
    void held_transform_active_changed();
    void held_clip_id_changed();
    void held_transform_committed_changed();
    void pan_x_changed();
    void pan_y_changed();
    void zoom_changed();

private:
    // Keeps a waiting image together with what it was rendered for, so that both are still right
    // when it is shown later.
    struct Held {
        QImage frame;
        RenderedFor rendered_for;
    };
    // The last step for a frame shown at once and for one that has waited. The image and its
    // origin have to be replaced together before frame_changed goes out, or a receiver would match
    // the new picture with the old tick.
    void show_frame(const QImage& value, std::optional<RenderedFor> rendered_for);
    // Shows the held frames that are due, drops those a later due frame
    // overtook, and waits for the next.
    void show_held();
    // A count is enough because the frames stand in the order they came, with those overtaken at
    // the front. With waits of -4, -1 and 12 milliseconds the first is dropped, the second is
    // shown and the third stays.
    void drop_held(std::size_t count);

    QImage frame_;
    // Empty at the start, as there is no frame yet to know the origin of.
    std::optional<RenderedFor> frame_rendered_for_;
    Callback<qint64(qint64)> presentation_wait_;
    // A deque, since frames join at the back and leave at the front. Each entry keeps a whole
    // image alive, so the length of the queue decides how much memory waiting frames take.
    std::deque<Held> held_;
    // The wait is given in nanoseconds while a timer interval is commonly given in milliseconds,
    // so it has to be converted: 12500000 ns is 12.5 ms, and rounding down would wake it before
    // the frame is due.
    QTimer held_timer_;
    morvane::ui::qt::PreviewDragResolution held_transform_;
    bool held_transform_active_ = false;
    QString held_clip_id_;
    bool held_transform_committed_ = false;
    float pan_x_ = 0.0f;
    float pan_y_ = 0.0f;
    // A factor of 1 with no pan is the neutral view, which resetting the preview has to restore in
    // all three fields.
    float zoom_ = 1.0f;
};

// Timeline state shared by the panels, the shortcuts and the program.
class TimelineStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool linkage READ linkage WRITE set_linkage NOTIFY linkage_changed)
    Q_PROPERTY(bool looping READ looping WRITE set_looping NOTIFY looping_changed)
    Q_PROPERTY(bool magnet READ magnet WRITE set_magnet NOTIFY magnet_changed)
    Q_PROPERTY(int rate_den READ rate_den WRITE set_rate_den NOTIFY rate_den_changed)
    Q_PROPERTY(int rate_num READ rate_num WRITE set_rate_num NOTIFY rate_num_changed)
    Q_PROPERTY(int playhead READ playhead WRITE set_playhead NOTIFY playhead_changed)
    Q_PROPERTY(bool playing READ playing WRITE set_playing NOTIFY playing_changed)
    Q_PROPERTY(int range_in READ range_in WRITE set_range_in NOTIFY range_in_changed)
    Q_PROPERTY(int range_out READ range_out WRITE set_range_out NOTIFY range_out_changed)
    Q_PROPERTY(QString primary_clip_id READ primary_clip_id WRITE set_primary_clip_id NOTIFY primary_clip_id_changed)
    Q_PROPERTY(QStringList selection_ids READ selection_ids WRITE set_selection_ids NOTIFY selection_ids_changed)
    Q_PROPERTY(
        QString primary_track_id READ primary_track_id WRITE set_primary_track_id NOTIFY primary_track_id_changed)
    Q_PROPERTY(bool snapping READ snapping WRITE set_snapping NOTIFY snapping_changed)
    Q_PROPERTY(float zoom READ zoom WRITE set_zoom NOTIFY zoom_changed)

public:
    // Needs no model, unlike the stores with lists; the fields start from the values at their
    // declarations.
    explicit TimelineStore(QObject* parent = nullptr);

    // Takes a new selection: the ids, then the primary track, then the
    // primary clip.
    Q_INVOKABLE void apply_selection(const morvane::ui::qt::SelectionUpdate& update);

    bool linkage() const { return linkage_; }
    // Changes the flag for whoever binds to it. The program's own callback for it is in
    // EditorStore and has to be called separately.
    void set_linkage(bool value) {
        if (assign(linkage_, value)) emit linkage_changed();
    }
    bool looping() const { return looping_; }
    void set_looping(bool value) {
        if (assign(looping_, value)) emit looping_changed();
    }
    bool magnet() const { return magnet_; }
    void set_magnet(bool value) {
        if (assign(magnet_, value)) emit magnet_changed();
    }
    int rate_den() const { return rate_den_; }
    // The rate is one fraction in two properties. Going from 25/1 to 30000/1001 passes through
    // either 25/1001 or 30000/1, and bindings run on that step too, so one that reads both must
    // put up with a wrong rate for a moment.
    void set_rate_den(int value) {
        if (assign(rate_den_, value)) emit rate_den_changed();
    }
    int rate_num() const { return rate_num_; }
    void set_rate_num(int value) {
        if (assign(rate_num_, value)) emit rate_num_changed();
    }
    int playhead() const { return playhead_; }
    // An equal tick is silent, so during playback bindings run once per new tick, however often
    // the position is written.
    void set_playhead(int value) {
        if (assign(playhead_, value)) emit playhead_changed();
    }
    bool playing() const { return playing_; }
    void set_playing(bool value) {
        if (assign(playing_, value)) emit playing_changed();
    }
    int range_in() const { return range_in_; }
    // The in and out points are stored independently, with no check that the one lies before the
    // other; a reader has to allow for an out point that is not after the in point.
    void set_range_in(int value) {
        if (assign(range_in_, value)) emit range_in_changed();
    }
    int range_out() const { return range_out_; }
    void set_range_out(int value) {
        if (assign(range_out_, value)) emit range_out_changed();
    }
    QString primary_clip_id() const { return primary_clip_id_; }
    // Called on its own this leaves the ids and the primary track as they were. For a new
    // selection use apply_selection, which updates the clip last, so that what reacts to
    // primary_clip_id_changed already finds the matching ids and track.
    void set_primary_clip_id(const QString& value) {
        if (assign(primary_clip_id_, value)) emit primary_clip_id_changed();
    }
    QStringList selection_ids() const { return selection_ids_; }
    // Lists are compared item by item and in order, so the same ids in another order count as a
    // new selection.
    void set_selection_ids(const QStringList& value) {
        if (assign(selection_ids_, value)) emit selection_ids_changed();
    }
    QString primary_track_id() const { return primary_track_id_; }
    void set_primary_track_id(const QString& value) {
        if (assign(primary_track_id_, value)) emit primary_track_id_changed();
    }
    bool snapping() const { return snapping_; }
    void set_snapping(bool value) {
        if (assign(snapping_, value)) emit snapping_changed();
    }
    float zoom() const { return zoom_; }
    // The timeline's own scale, unrelated to PreviewStore's zoom in spite of the shared name.
    void set_zoom(float value) {
        if (assign(zoom_, value)) emit zoom_changed();
    }

    // Callbacks: each forwards to the handler its installer put in and
    // answers the zero value of its result while there is none.
    Q_INVOKABLE void on_marker_added(int tick, const QString& label, const QString& colour_name) {
        // The label comes before the colour's name; both are strings, so a swapped pair compiles.
        // The markers to draw are read from SequenceRow and not from this store, so the call by
        // itself shows nothing new.
        on_marker_added_(tick, label, colour_name);
    }
    // Markers are named by id and not by tick, so two markers on the same tick can be told apart.
    Q_INVOKABLE void on_marker_removed(const QString& marker_id) { on_marker_removed_(marker_id); }

    // Installers, one per callback, named on_ + the callback's name.
    void on_on_marker_added(Callback<void(int, const QString&, const QString&)>::Handler handler) {
        // The colour reaches the handler as a name, while MarkerRow gives a QColor, so the handler
        // has the name to translate.
        on_marker_added_.install(std::move(handler));
    }
    void on_on_marker_removed(Callback<void(const QString&)>::Handler handler) {
        on_marker_removed_.install(std::move(handler));
    }

signals:
    void linkage_changed();
    void looping_changed();
    void magnet_changed();
    void rate_den_changed();
    void rate_num_changed();
    void playhead_changed();
    void playing_changed();
    void range_in_changed();
    void range_out_changed();
    // One selection change can raise this and the two signals after it. A receiver that needs the
    // whole selection should wait for the primary clip's, the last that apply_selection can cause.
    void primary_clip_id_changed();
    void selection_ids_changed();
    void primary_track_id_changed();
    void snapping_changed();
    void zoom_changed();

private:
    bool linkage_ = true;
    bool looping_ = false;
    bool magnet_ = true;
    // Starts at 1 over 1, so a binding that divides by it before the program has set the real rate
    // does not divide by zero.
    int rate_den_ = 1;
    int rate_num_ = 1;
    int playhead_ = 0;
    bool playing_ = false;
    // Starts at -1 and not at 0, like range_out_, so code that looks for the untouched state must
    // not test for 0, which is a real tick.
    int range_in_ = -1;
    int range_out_ = -1;
    QString primary_clip_id_;
    // Separate from the primary clip's id; an empty list does not clear the primary ids, which
    // have to be emptied as well.
    QStringList selection_ids_;
    QString primary_track_id_;
    bool snapping_ = true;
    // Starts at 3 where the preview's zoom starts at 1, so one reset value does not fit both.
    float zoom_ = 3.0f;
    Callback<void(int, const QString&, const QString&)> on_marker_added_;
    Callback<void(const QString&)> on_marker_removed_;
};

}  // namespace morvane::ui::qt
