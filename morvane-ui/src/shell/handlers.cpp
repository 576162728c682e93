/*
 * Turns what the user does in the window into requests to the worker, the audio and the assistant,
 * and keeps the settings dialog in step with the settings file. The install functions give the Qt
 * stores and backends handlers that copy the Qt values into plain ones and pass them on. Whatever
 * replaces or closes the open project is wrapped in an EndSession message, with the next step
 * inside it. Callbacks that can run later hold weak pointers to the Qt objects and upgrade them at
 * the moment of use. The connection test and the cache measurement run on threads of their own and
 * bring their results back through the application's event loop.
 */
#include "morvane/ui/shell/handlers.hpp"

#include "morvane/home/autosave.hpp"
#include "morvane/home/paths.hpp"
#include "morvane/settings/settings.hpp"
#include "morvane/support/log.hpp"
#include "morvane/ui/qt/rows.hpp"
#include "morvane/ui/shell/logic.hpp"
#include "morvane/ui/shell/typed_values.hpp"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>
#include <utility>

namespace morvane::ui::shell {

namespace log = support::log;
namespace msg = worker::msg;

namespace {

constexpr std::string_view kTarget = "morvane_ui::shell";

std::string text(const QString& value) { return value.toStdString(); }
std::filesystem::path path_of(const QString& value) { return std::filesystem::path(value.toStdString()); }
// Order and repeated entries are kept, and an empty list still gives a message, with an empty
// vector in it.
std::vector<std::string> texts(const QStringList& values) {
    std::vector<std::string> result;
    result.reserve(static_cast<std::size_t>(values.size()));
    for (const QString& value : values) result.push_back(text(value));
    return result;
}

// A weak pointer to a global upgraded the only way allowed: on the thread
// the global lives on, while it exists.
template <typename T>
T* upgrade(const QPointer<T>& weak) {
    // A QPointer turns null when its object is destroyed. Null is also the answer on a foreign
    // thread, so callers have one test for both cases. The result holds for the present call only;
    // a callback that runs later has to upgrade again rather than keep the plain pointer.
    T* object = weak.data();
    if (object == nullptr || QThread::currentThread() != object->thread()) return nullptr;
    return object;
}

// QColor's int getters return 0 to 255, so the narrowing casts lose nothing. The order is red,
// green, blue, alpha, which rgb_with_alpha relies on when it replaces index 3.
models::Rgba rgba_of(const QColor& colour) {
    return {static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
            static_cast<std::uint8_t>(colour.blue()), static_cast<std::uint8_t>(colour.alpha())};
}

// The colour's own alpha is overwritten, not multiplied: a half transparent colour with a separate
// opacity ends up with the alpha of that opacity alone.
models::Rgba rgb_with_alpha(const QColor& colour, float opacity) {
    models::Rgba rgba = rgba_of(colour);
    rgba[3] = opacity_to_alpha(opacity);
    return rgba;
}

// Seven floats in a row, in the order the preview and commit signals below deliver them: position,
// anchor, scale, rotation, opacity. A swap would compile and move or turn the clip wrongly.
models::ClipTransform transform_of(float position_x, float position_y, float anchor_x, float anchor_y, float scale,
                                   float rotation, float opacity) {
    models::ClipTransform transform;
    transform.position = {position_x, position_y};
    transform.anchor_point = {anchor_x, anchor_y};
    transform.scale = scale;
    transform.rotation = rotation;
    transform.opacity = opacity;
    return transform;
}

// Reports a dialog that could not be started; a dialog that opened and was then dismissed is no
// failure and reaches the callback as an empty choice. fmt::runtime turns off the compile-time
// check, so each message has to be a valid format with one place for the error.
void log_dialog_failure(std::string_view message, const DialogStart& started) {
    if (!started) log::error(kTarget, fmt::format(fmt::runtime(message), started.error()));
}

// The recovery question for one slot. The worker carries out the answer,
// checking then that it still applies: Restore keeps the open session's
// unsaved work and restores the slot, Discard removes the slot while it
// still holds the work the question showed; dismissing the question keeps
// it.
void ask_to_restore(const WorkerHandle& worker, FileDialogs& dialogs,
                    const home::autosave::RecoveryCandidate& candidate, std::string text) {
    // The callback keeps its own copies of the worker handle and the candidate, because the answer
    // can come after this function has returned and its references have ended.
    auto started = dialogs.ask(
        std::string(home::autosave::recovery_title), std::move(text),
        {std::string(home::autosave::recovery_restore_button), std::string(home::autosave::recovery_discard_button)},
        [worker, candidate](std::optional<std::string> button) {
            // The answer is the label of the pressed button, compared with the same constants that
            // were offered. An empty optional equals neither label, so a dismissed question sends
            // nothing. Restoring replaces the open session and is therefore wrapped in EndSession;
            // discarding leaves the session alone and goes out bare.
            if (button == home::autosave::recovery_restore_button) {
                worker.send(msg::EndSession{msg::RestoreAutosave{candidate.slot, candidate.source, candidate.owner}});
            } else if (button == home::autosave::recovery_discard_button) {
                worker.send(msg::DiscardAutosave{candidate});
            }
        });
    if (!started) log::error(kTarget, fmt::format("failed to offer autosave recovery: {}", started.error()));
}

// Opens a project once the one it replaces is kept. Unsaved work another
// session left for it is asked about once the worker has opened it
// (`ask_about_kept_work`): only then is the replaced project's copy on disk.
void open_project(const WorkerHandle& worker, std::filesystem::path path) {
    // The request to open travels inside EndSession rather than as a second message, so the worker
    // gets the ending of one project and the opening of the next as one step.
    worker.send(msg::EndSession{msg::OpenProject{std::move(path)}});
}

// The import and relink panels offer the same filters.
void start_open_project(const WorkerHandle& worker, FileDialogs& dialogs) {
    log_dialog_failure("failed to open project dialog: {}",
                       dialogs.open_file(project_filters(), [worker](std::optional<std::filesystem::path> chosen) {
                           // Nothing has been sent up to here, so leaving the panel without a
                           // choice keeps the open session as it was.
                           if (!chosen) return;
                           open_project(worker, std::move(*chosen));
                       }));
}

}  // namespace

// Builds the model's style from the interface's flat record. Codes become enums with a fallback
// for values outside the list, and stroke, background and shadow are set only while their switch
// is on, so the colours and sizes of a switched off part are not carried along. The committed text
// and its live preview both come through here and so look alike.
models::TextStyle text_style_from_ui(const qt::TextClipStyle& style) {
    models::TextStyle out;
    out.font = text(style.font);
    out.size = style.size;
    out.bold = style.bold;
    out.italic = style.italic;
    out.underline = style.underline;
    // Code 0 and any number outside 1 to 3 mean text as typed.
    switch (style.text_case) {
        case 1: out.text_case = models::TextCase::Upper; break;
        case 2: out.text_case = models::TextCase::Lower; break;
        case 3: out.text_case = models::TextCase::Title; break;
        default: out.text_case = models::TextCase::Normal; break;
    }
    out.fill = rgba_of(style.fill);
    out.letter_spacing = style.letter_spacing;
    out.line_spacing = style.line_spacing;
    // 0 is left and 2 is right; 1 and anything else is centre, so a stray code such as 7 still
    // gives a usable alignment. The vertical choice below follows the same pattern, with the
    // middle as its fallback.
    out.align_h = style.align_h == 0   ? models::TextAlignH::Left
                  : style.align_h == 2 ? models::TextAlignH::Right
                                       : models::TextAlignH::Center;
    out.align_v = style.align_v == 0   ? models::TextAlignV::Top
                  : style.align_v == 2 ? models::TextAlignV::Bottom
                                       : models::TextAlignV::Middle;
    out.wrap = style.wrap;
    // The stroke keeps the alpha of its own colour. Background and shadow have a separate opacity
    // field, which replaces the alpha of theirs.
    if (style.stroke_enabled) out.stroke = models::TextStroke{rgba_of(style.stroke_color), style.stroke_width};
    if (style.background_enabled) {
        out.background = models::TextBackground{rgb_with_alpha(style.background_color, style.background_opacity),
                                                style.background_radius};
    }
    if (style.shadow_enabled) {
        out.shadow = models::TextShadow{rgb_with_alpha(style.shadow_color, style.shadow_opacity), style.shadow_blur,
                                        style.shadow_distance};
    }
    return out;
}

// Takes a snapshot of what the user is looking at, for the assistant: selection, playhead and
// range, with ticks turned into seconds at the sequence's own rate. With a per_tick of 1/30, a
// playhead at tick 45 becomes 1.5 seconds.
ai::describe::EditorContext editor_context(const qt::TimelineStore& timeline, const qt::EditorStore& editor) {
    const Sequence& sequence = editor.project().row().sequence;
    const double per_tick = seconds_per_tick(sequence.fps_num, sequence.fps_den);
    ai::describe::EditorContext context;
    // A row whose id does not parse is left out without a message, so the list can be shorter than
    // the selection on screen.
    for (const QString& row : timeline.selection_ids()) {
        if (auto id = parse_clip_id(text(row))) context.selected_clips.push_back(*id);
    }
    context.playhead_seconds = static_cast<double>(timeline.playhead()) * per_tick;
    // A negative tick means that no point is set. Zero is a real in point: it gives 0.0 seconds,
    // while -1 leaves the field as the context was created.
    if (timeline.range_in() >= 0) context.in_point_seconds = static_cast<double>(timeline.range_in()) * per_tick;
    if (timeline.range_out() >= 0) context.out_point_seconds = static_cast<double>(timeline.range_out()) * per_tick;
    return context;
}

// Returns whether the desktop took the request; a refusal is logged here, so callers may ignore
// the result.
bool reveal_in_file_browser(const std::filesystem::path& path) {
    // File managers have no common way to select an item, so the folder
    // holding it is opened (a folder itself is opened as it is).
    std::error_code error;
    // The overload with an error code does not throw. A path that does not exist counts as no
    // directory, and the folder that would hold it is opened instead.
    const bool is_dir = std::filesystem::is_directory(path, error);
    // For /a/clip.mp4 this gives /a, and for the directory /a it gives /a itself. A bare name such
    // as clip.mp4 has no parent and stays as it is, since an empty path could not be opened.
    const std::filesystem::path folder = is_dir || !path.has_parent_path() ? path : path.parent_path();
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(folder.string()));
    if (!QDesktopServices::openUrl(url)) {
        log::error(kTarget, fmt::format("failed to reveal in file browser: {}", "the desktop refused the folder"),
                   {log::field("path", folder.string())});
        return false;
    }
    return true;
}

// Connects the sweep but does not start the timer; that happens when the applier is called with
// the settings. The timer is also the connection's context, so the lambda and its worker handle go
// away with it.
AutosaveApplier::AutosaveApplier(WorkerHandle worker, QTimer* timer) : timer_(timer) {
    timer->setSingleShot(false);
    QObject::connect(timer, &QTimer::timeout, timer, [worker] { worker.send(msg::AutosaveSweep{}); });
}

// May be called again whenever the settings are saved. Starting a running QTimer stops it and
// begins a fresh countdown with the new interval. Once the timer is gone, or on another thread,
// the call does nothing.
void AutosaveApplier::operator()(bool enabled, std::uint64_t interval_secs) const {
    QTimer* timer = upgrade(timer_);
    if (timer == nullptr) return;
    if (!enabled) {
        timer->stop();
        return;
    }
    // QTimer counts in int milliseconds; longer intervals wait the longest it can.
    const std::uint64_t secs = std::max<std::uint64_t>(interval_secs, 5);
    // The limit is 2147483647 / 1000 = 2147483 seconds, about 24.8 days. Capping in seconds before
    // multiplying keeps the result within an int; multiplying first could overflow. At the other
    // end, an interval of 2 is raised to 5 and starts the timer with 5000 milliseconds.
    const std::uint64_t max_secs = static_cast<std::uint64_t>(std::numeric_limits<int>::max()) / 1000;
    timer->start(std::chrono::milliseconds(std::min(secs, max_secs) * 1000));
}

// The one way in for a new project, a known path and the open panel. The first two send EndSession
// at once; the panel sends it after a file has been chosen. The change is taken by value so that
// its path can be moved out.
void change_session(const WorkerHandle& worker, FileDialogs& dialogs, SessionChange change) {
    std::visit(
        [&](auto& request) {
            using T = std::decay_t<decltype(request)>;
            // The visitor's parameter is a reference, so decay_t has to strip it before the types
            // can match. The last branch takes whatever the tests above leave over: another kind
            // of change would open the file panel until it gets a branch of its own.
            if constexpr (std::is_same_v<T, NewSession>) {
                worker.send(msg::EndSession{msg::NewProject{}});
            } else if constexpr (std::is_same_v<T, OpenPathSession>) {
                open_project(worker, std::move(request.path));
            } else {
                start_open_project(worker, dialogs);
            }
        },
        change);
}

// Closing takes two steps. In the editor it ends the session and asks the worker for the launch
// screen; once close_pending is set, the next close quits the program. The caption button and the
// window system's close event both come here, so they behave alike.
void request_close(qt::AppState* app_state, const WorkerHandle& worker, const std::function<void()>& quit) {
    if (app_state == nullptr || QThread::currentThread() != app_state->thread()) return;
    if (app_state->close_pending()) {
        quit();
        return;
    }
    // What is still being typed belongs to the session that ends.
    commit_typed_value(app_state);
    // The launch screen shows once the worker has kept the session's work
    // (post_session_closed); when it cannot, the editor stays and says why.
    worker.send(msg::EndSession{msg::CloseEditor{}});
}

namespace {

// An event filter that turns the window's close event into a request. The window never handles the
// event itself, so it stays open until the quit function ends the program.
class CloseRequests final : public QObject {
public:
    CloseRequests(QPointer<qt::AppState> app_state, WorkerHandle worker, std::function<void()> quit)
        : app_state_(std::move(app_state)), worker_(std::move(worker)), quit_(std::move(quit)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Other events have to go on to the base class, which lets them through; swallowing them
        // would leave the window without input or painting.
        if (event->type() != QEvent::Close) return QObject::eventFilter(watched, event);
        // Both steps are needed: ignore tells the sender that the window did not agree to close,
        // and returning true keeps the event from reaching the window, which could accept it
        // again.
        event->ignore();
        request_close(app_state_.data(), worker_, quit_);
        return true;
    }

private:
    // Weak, because the filter is owned by whoever holds the returned pointer and may outlive the
    // state; request_close does nothing when it gets null.
    QPointer<qt::AppState> app_state_;
    WorkerHandle worker_;
    std::function<void()> quit_;
};

}  // namespace

// Installing a filter gives the window no ownership of it. The caller has to keep the returned
// object for as long as closing is to be routed: Qt drops a destroyed filter, and the window would
// then close directly.
std::unique_ptr<QObject> route_close_requests(QWindow& window, QPointer<qt::AppState> app_state, WorkerHandle worker,
                                              std::function<void()> quit) {
    auto watcher = std::make_unique<CloseRequests>(std::move(app_state), std::move(worker), std::move(quit));
    window.installEventFilter(watcher.get());
    return watcher;
}

// Opens the recovery question to callers elsewhere. The question is copied, since ask_to_restore
// takes its text by value and moves it into the dialog.
void ask_about_kept_work(const WorkerHandle& worker, FileDialogs& dialogs,
                         const home::autosave::RecoveryCandidate& kept, const std::string& question) {
    ask_to_restore(worker, dialogs, kept, question);
}

// Gives the editor and timeline stores their handlers. Each lambda holds its own copy of the
// worker handle, so none depends on services after this returns. Message fields are filled by
// position, and their order often differs from the signal's, which matters wherever two neighbours
// are both integers.
void install_editing_handlers(const qt::Globals& globals, const ShellServices& services) {
    qt::EditorStore* editor = globals.editor_store;
    const WorkerHandle worker = services.worker;

    editor->on_on_clip_dropped(
        [worker](const QString& media_id, const QString& track_id, int start, int row, bool ripple) {
            worker.send(msg::AddClip{text(media_id), text(track_id), start, row, ripple});
        });
    editor->on_on_generated_dropped(
        [worker](const QString& key, const QString& track_id, int start, int duration, int row) {
            // The key comes from a drop and may name nothing known; the drop is then logged and
            // ignored, and no message goes out.
            auto generator = generator_from_key(text(key));
            if (!generator) {
                log::warn(kTarget, "ignoring drop of unknown generator key", {log::field("generator", text(key))});
                return;
            }
            worker.send(msg::AddGenerated{text(track_id), std::move(*generator), start, duration, row});
        });
    editor->on_on_clip_moved(
        [worker](const QString& clip_id, const QString& track_id, int start, int row, bool insert) {
            // The signal gives start before row, the message takes row before start. Both are
            // ints, so copying the signal's order would compile and swap a tick with a row number.
            worker.send(msg::MoveClip{text(clip_id), text(track_id), row, start, insert});
        });
    // The whole group goes out as one message instead of a MoveClip for each clip, so the worker
    // sees the moves together and not a half moved group.
    editor->on_on_group_moved([worker](const QList<qt::ClipMove>& moves) {
        msg::MoveGroup group;
        group.moves.reserve(static_cast<std::size_t>(moves.size()));
        for (const qt::ClipMove& move : moves)
            group.moves.push_back({text(move.clip_id), text(move.track_id), move.start});
        worker.send(std::move(group));
    });
    editor->on_on_clip_trimmed([worker](const QString& clip_id, int start, int duration) {
        worker.send(msg::TrimClip{text(clip_id), start, duration});
    });
    editor->on_on_clip_split([worker](const QString& clip_id, int tick) {
        worker.send(msg::SplitClip{text(clip_id), tick});
    });
    editor->on_on_clips_deleted([worker](const QStringList& ids) { worker.send(msg::RemoveClips{texts(ids)}); });
    editor->on_on_clips_copied([worker](const QStringList& ids) { worker.send(msg::CopyClips{texts(ids)}); });
    editor->on_on_paste_at([worker](int tick) { worker.send(msg::Paste{tick}); });
    editor->on_on_clips_duplicated([worker](const QStringList& ids) { worker.send(msg::DuplicateClips{texts(ids)}); });
    editor->on_on_clips_unlinked([worker](const QStringList& ids) { worker.send(msg::UnlinkClips{texts(ids)}); });
    editor->on_on_track_flag_toggled([worker](const QString& track_id, const QString& key, bool value) {
        // The interface names a flag by text and the worker by code. An unknown name is an error
        // in the interface's own markup, hence the error log, and nothing is sent.
        const auto code = track_flag_code(text(key));
        if (!code) {
            log::error(kTarget, "ignoring unknown track flag", {log::field("flag", text(key))});
            return;
        }
        worker.send(msg::SetTrackFlag{text(track_id), value, *code});
    });
    editor->on_on_linkage_changed([worker](bool on) { worker.send(msg::SetLinkage{on}); });
    editor->on_on_main_magnet_changed([worker](bool on) { worker.send(msg::SetMainTrackMagnet{on}); });
    editor->on_on_undo([worker] { worker.send(msg::Undo{}); });
    editor->on_on_redo([worker] { worker.send(msg::Redo{}); });

    QPointer<qt::TimelineStore> timeline = globals.timeline_store;
    // The lambda is mutable because scrubbing changes its own copy of the audio handle.
    editor->on_on_playhead_changed([worker, timeline, audio = services.audio](int tick) mutable {
        // The frame is asked for at every change of the playhead, playing or not. The sound is
        // scrubbed only while playback stands still; if the store can no longer be reached, that
        // counts as standing still.
        worker.send(msg::RenderFrame{tick});
        // While playing, the audio clock drives the sound.
        if (qt::TimelineStore* store = upgrade(timeline); store != nullptr && store->playing()) return;
        audio.scrub(tick);
    });
    // The live half of a transform gesture: the override carries a complete transform for one clip
    // at one tick and is taken back by ClearTransformOverride. The commit below has the same
    // arguments in the same order but sends SetTransform.
    editor->on_on_preview_transform_overridden([worker](const QString& clip_id, float px, float py, float ax, float ay,
                                                        float scale, float rotation, float opacity, int tick) {
        worker.send(
            msg::TransformOverride{text(clip_id), tick, transform_of(px, py, ax, ay, scale, rotation, opacity)});
    });
    editor->on_on_preview_override_cleared([worker](int tick) { worker.send(msg::ClearTransformOverride{tick}); });
    editor->on_on_clip_transform_committed([worker](const QString& clip_id, float px, float py, float ax, float ay,
                                                    float scale, float rotation, float opacity, int tick) {
        worker.send(msg::SetTransform{text(clip_id), tick, transform_of(px, py, ax, ay, scale, rotation, opacity)});
    });

    editor->on_on_media_deleted([worker](const QString& media_id, bool with_clips) {
        worker.send(msg::RemoveMedia{text(media_id), with_clips});
    });
    // The handlers share ownership of the dialogs, so the panels stay usable for as long as a
    // handler can be called.
    const std::shared_ptr<FileDialogs> dialogs = services.dialogs;
    editor->on_on_import_clicked([worker, dialogs] {
        log_dialog_failure("failed to open import dialog: {}",
                           dialogs->open_file(media_filters(), [worker](std::optional<std::filesystem::path> chosen) {
                               if (chosen) worker.send(msg::Import{*chosen});
                           }));
    });
    editor->on_on_relink_media_requested([worker, dialogs](const QString& media_id) {
        // The id is turned into a string inside the capture because media_id is a reference that
        // ends with the signal, while the file is chosen later.
        log_dialog_failure("failed to open relink dialog: {}",
                           dialogs->open_file(media_filters(), [worker, id = text(media_id)](
                                                                   std::optional<std::filesystem::path> chosen) {
                               if (chosen) worker.send(msg::RelinkMedia{id, *chosen});
                           }));
    });
    editor->on_on_relink_folder_requested([worker, dialogs] {
        log_dialog_failure("failed to open relink folder dialog: {}",
                           dialogs->choose_folder([worker](std::optional<std::filesystem::path> chosen) {
                               if (chosen) worker.send(msg::RelinkFolder{*chosen});
                           }));
    });
    QPointer<qt::EditorStore> weak_editor = editor;
    // Saves in place when the project has a path and no new name was asked for; an empty optional
    // in the message says that no path is given. In every other case the save panel opens, so a
    // plain save of a project that was never stored also asks for a name.
    editor->on_on_save_requested([worker, dialogs, weak_editor](bool save_as) {
        qt::EditorStore* store = upgrade(weak_editor);
        if (store == nullptr) return;
        if (!save_as && store->has_path()) {
            worker.send(msg::SaveProject{std::nullopt});
            return;
        }
        log_dialog_failure(
            "failed to open save dialog: {}",
            dialogs->save_file(project_filters(), std::nullopt, proposed_project_file_name(text(store->project_name())),
                               [worker](std::optional<std::filesystem::path> chosen) {
                                   // The user may type a name without the project's extension, so
                                   // the chosen path passes through with_project_extension before
                                   // it is sent. A dismissed panel sends nothing.
                                   if (chosen) worker.send(msg::SaveProject{with_project_extension(*chosen)});
                               }));
    });
    // New, open and open recent all go through change_session, which sees to it that the open
    // project is ended first.
    editor->on_on_new_requested([worker, dialogs] { change_session(worker, *dialogs, NewSession{}); });
    editor->on_on_open_requested([worker, dialogs] { change_session(worker, *dialogs, OpenDialogSession{}); });
    editor->on_on_open_recent_requested(
        [worker, dialogs](const QString& path) { change_session(worker, *dialogs, OpenPathSession{path_of(path)}); });

    qt::TimelineStore* timeline_store = globals.timeline_store;
    // The tick comes first in the signal and last in the message, after the label and the colour.
    // Those two are both strings, so their order needs care.
    timeline_store->on_on_marker_added([worker](int tick, const QString& label, const QString& colour) {
        worker.send(msg::AddMarker{text(label), text(colour), tick});
    });
    timeline_store->on_on_marker_removed(
        [worker](const QString& marker_id) { worker.send(msg::RemoveMarker{text(marker_id)}); });
}

// The half of the inspector that changes the project; its questions are answered by the geometry
// handlers on the same backend. Several values come as a pair of handlers, a preview that sends an
// override for one tick and a setter that sends the lasting change.
void install_inspector_handlers(const qt::Globals& globals, const ShellServices& services) {
    const WorkerHandle worker = services.worker;
    qt::InspectorBackend* inspector = globals.inspector_backend;

    inspector->on_set_clip_speed([worker](const QString& clip_id, int num, int den, bool reversed) {
        worker.send(msg::SetClipSpeed{text(clip_id), num, den, reversed});
    });
    inspector->on_set_clip_pitch([worker](const QString& clip_id, bool preserve) {
        worker.send(msg::SetClipPitch{text(clip_id), preserve});
    });
    inspector->on_set_denoise([worker](const QString& clip_id, bool on) {
        worker.send(msg::SetDenoise{text(clip_id), on});
    });
    // Speed curves go through methods of the worker handle, where the neighbouring handlers build
    // a message themselves.
    inspector->on_set_speed_curve([worker](const QString& clip_id, const QString& preset) {
        worker.set_speed_curve(text(clip_id), text(preset));
    });
    inspector->on_set_speed_curve_point([worker](const QString& clip_id, int index, float value) {
        worker.set_speed_curve_point(text(clip_id), index, value);
    });
    inspector->on_set_clip_audio([worker](const QString& clip_id, float volume, float fade_in, float fade_out) {
        worker.send(msg::SetClipAudio{text(clip_id), volume, fade_in, fade_out});
    });
    // Uses the same message as the handler above but leaves the volume empty. A fade can thus be
    // dragged without the interface repeating a volume that may have changed in the meantime.
    inspector->on_set_clip_fades([worker](const QString& clip_id, float fade_in, float fade_out) {
        worker.send(msg::SetClipAudio{text(clip_id), std::nullopt, fade_in, fade_out});
    });
    inspector->on_duck_under_voice(
        [worker](const QString& clip_id) { worker.send(msg::DuckUnderVoice{text(clip_id)}); });
    inspector->on_detect_beats([worker](const QString& clip_id) { worker.send(msg::DetectBeats{text(clip_id)}); });
    inspector->on_clear_beats([worker](const QString& clip_id) { worker.send(msg::ClearBeats{text(clip_id)}); });
    inspector->on_set_clip_crop(
        [worker](const QString& clip_id, float x, float y, float w, float h, bool flip_h, bool flip_v) {
            worker.send(msg::SetClipCrop{text(clip_id), x, y, w, h, flip_h, flip_v});
        });
    inspector->on_fit_clip([worker](const QString& clip_id, bool fill, int tick) {
        worker.send(msg::FitClip{text(clip_id), tick, fill});
    });

    // Content and style are sent together as a whole new generator, so a change to one has to come
    // with the present value of the other.
    inspector->on_set_text_generator(
        [worker](const QString&, const QString& clip_id, const QString& content, const qt::TextClipStyle& style) {
            worker.send(msg::SetGenerator{
                text(clip_id), models::Generator(models::Generator::Text{text(content), text_style_from_ui(style)})});
        });
    // Builds the same generator as the setter above, which keeps the preview true to what will be
    // stored; the tick says which frame to show it on.
    inspector->on_preview_text_generator([worker](const QString& clip_id, const QString& content,
                                                  const qt::TextClipStyle& style, int tick) {
        worker.send(msg::GeneratorOverride{
            text(clip_id), models::Generator(models::Generator::Text{text(content), text_style_from_ui(style)}), tick});
    });
    // One handler serves text and shape, because the message carries just the tick and not the
    // kind of generator.
    const auto clear_generator = [worker](int tick) { worker.send(msg::ClearGeneratorOverride{tick}); };
    inspector->on_clear_text_generator(clear_generator);
    inspector->on_clear_shape_generator(clear_generator);
    inspector->on_set_shape_generator([worker](const QString& clip_id, float width, float height) {
        worker.send(msg::SetShapeSize{text(clip_id), width, height});
    });
    inspector->on_preview_shape_generator([worker](const QString& clip_id, float width, float height, int tick) {
        worker.send(msg::ShapeSizeOverride{text(clip_id), tick, width, height});
    });

    // The key decides which parameter is meant, and both numbers are handed over whatever the key
    // is. The result is a pair: first is the parameter, second its value, and the message takes
    // them in the opposite order with the easing between them.
    inspector->on_set_param_keyframe([worker](const QString& clip_id, const QString& key, int tick, float a, float b,
                                              int easing) {
        auto param = clip_param_value(text(key), a, b);
        if (!param) {
            log::error(kTarget, "ignoring keyframe on unknown param", {log::field("param", text(key))});
            return;
        }
        worker.send(msg::SetParamKeyframe{text(clip_id), tick, param->second, easing_from_code(easing), param->first});
    });
    // Removal needs the parameter but no value. The two zeros merely satisfy clip_param_value, and
    // its second half is left unread.
    inspector->on_remove_param_keyframe([worker](const QString& clip_id, const QString& key, int tick) {
        auto param = clip_param_value(text(key), 0.0f, 0.0f);
        if (!param) {
            log::error(kTarget, "ignoring keyframe removal on unknown param", {log::field("param", text(key))});
            return;
        }
        worker.send(msg::RemoveParamKeyframe{text(clip_id), tick, param->first});
    });

    // These handlers name a clip and a tick but no parameter, unlike the removal above, which
    // takes one parameter's keyframe.
    qt::KeyframeBackend* keyframes = globals.keyframe_backend;
    keyframes->on_retime([worker](const QString& clip_id, int from_tick, int to_tick) {
        worker.send(msg::RetimeKeyframes{text(clip_id), from_tick, to_tick});
    });
    keyframes->on_remove_at([worker](const QString& clip_id, int tick) {
        worker.send(msg::RemoveKeyframesAt{text(clip_id), tick});
    });

    qt::EffectsBackend* effects = globals.effects_backend;
    effects->on_add_effect([worker](const QString& clip_id, const QString& effect_id) {
        worker.send(msg::AddEffect{text(clip_id), text(effect_id)});
    });
    // A negative index names no effect; sending it as the first one would
    // change an effect the user did not touch.
    effects->on_remove_effect([worker](const QString& clip_id, int index) {
        if (index < 0) {
            log::warn(kTarget, "ignoring removal of a negative effect index", {log::field("index", index)});
            return;
        }
        // The test for a negative index has to come before this cast: -1 as an unsigned 32-bit
        // number would be 4294967295.
        worker.send(msg::RemoveEffect{text(clip_id), static_cast<std::uint32_t>(index)});
    });
    effects->on_set_effect_param([worker](const QString& clip_id, int index, const QString& param, float value) {
        if (index < 0) {
            log::warn(kTarget, "ignoring a parameter of a negative effect index", {log::field("index", index)});
            return;
        }
        // The parameter's name goes before the index in the message, the reverse of the signal's
        // order.
        worker.send(msg::SetEffectParam{text(clip_id), text(param), static_cast<std::uint32_t>(index), value});
    });
    // A transition is addressed by its clip alone, so removing or resizing it needs no index,
    // while an effect is found by its place in the clip's list.
    effects->on_add_transition([worker](const QString& clip_id, const QString& transition_id) {
        worker.send(msg::AddTransition{text(clip_id), text(transition_id)});
    });
    effects->on_remove_transition(
        [worker](const QString& clip_id) { worker.send(msg::RemoveTransition{text(clip_id)}); });
    effects->on_set_transition([worker](const QString& clip_id, int duration) {
        worker.send(msg::SetTransition{text(clip_id), duration});
    });

    globals.canvas_backend->on_set_canvas([worker](int aspect, const QColor& background) {
        // Packs the colour as 0xRRGGBB: red 255, green 128 and blue 0 give 0xFF8000. The alpha of
        // the chosen colour is dropped.
        const auto rgb = (static_cast<std::uint32_t>(background.red()) << 16) |
                         (static_cast<std::uint32_t>(background.green()) << 8) |
                         static_cast<std::uint32_t>(background.blue());
        worker.send(msg::SetCanvas{aspect, rgb});
    });
}

// Each handler owns a copy of the audio handle, and those that play or pause are mutable because
// these calls change the copy. The playhead on screen is advanced through on_playback_tick, which
// asks the audio how far it has come.
void install_transport_handlers(const qt::Globals& globals, const ShellServices& services) {
    qt::TransportBackend* transport = globals.transport_backend;
    playback::AudioHandle audio = services.audio;
    transport->on_transport_play([audio](int tick, int rate_num, int rate_den) mutable {
        // Sound is played at a rate of exactly 1/1 and paused at any other, so 2/1 runs silent.
        // The fraction is not reduced: 2/2 would count as another rate too.
        if (rate_num == 1 && rate_den == 1) {
            audio.play(tick);
        } else {
            audio.pause();
        }
    });
    transport->on_transport_pause([audio]() mutable { audio.pause(); });
    QPointer<qt::TimelineStore> timeline = globals.timeline_store;
    // The sound stops at once, while the playing flag follows on the next turn of the event loop.
    // The store may be gone by then, which is why the inner lambda upgrades its pointer again.
    transport->on_request_stop([audio, timeline]() mutable {
        audio.pause();
        // The playing flag drops after the event that asked, so the
        // bindings reacting to it never run inside their own change.
        QTimer::singleShot(0, [timeline] {
            if (qt::TimelineStore* store = upgrade(timeline)) store->set_playing(false);
        });
    });
    transport->on_playback_tick([audio](int start_tick, int start_ms, int now_ms, int rate_num, int rate_den,
                                        int speed_num, int speed_den, int ahead_us) {
        // The look-ahead comes in microseconds and is needed in two units. 16667 becomes 16667000
        // nanoseconds for the audio clock here and 16 milliseconds, rounded down, for the wall
        // clock below. The 64-bit literal keeps the product from overflowing an int.
        const std::int64_t audio_now_ns = playback::steady_now_ns() + std::int64_t{ahead_us} * 1000;
        // With a sample rate of 0 the shared audio state is withheld, and the calculation has the
        // millisecond times alone to go by.
        return playback_tick(audio.sample_rate() != 0 ? &audio.shared() : nullptr, audio.sample_rate(), audio_now_ns,
                             start_tick, start_ms, now_ms + ahead_us / 1000, rate_num, rate_den, speed_num, speed_den);
    });
}

// Three handlers share two values: the proposed path, and whether the latest job was started with
// it. Comparing the dialog's path with the proposal is how a destination picked by the user is
// told from the program's own.
void install_export_handlers(const qt::Globals& globals, const ShellServices& services) {
    qt::ExportBackend* backend = globals.export_backend;
    const WorkerHandle worker = services.worker;
    QPointer<qt::ExportBackend> weak = backend;
    // The path set before the handlers is the program's proposal. Until the
    // user picks a destination in the file panel, every opening of the
    // dialog proposes again the first free name beside it, so an export
    // made with the proposal is never replaced by the next one. An export
    // to the proposal never replaces a file that appeared there after the
    // opening either: it takes the next free name, which the dialog then
    // shows and which stands for the proposal from then on.
    auto proposal = std::make_shared<QString>(backend->output_path());
    // Remembered at the start of a job, because by its end the output path may have become the
    // next free name and would no longer equal the proposal.
    auto job_proposed = std::make_shared<bool>(false);
    // Relies on the output path already holding the job's final name when finished turns true.
    // Taking that name over as the proposal lets the next opening recognise it and move on to a
    // free one.
    QObject::connect(backend, &qt::ExportBackend::finished_changed, backend, [weak, proposal, job_proposed] {
        qt::ExportBackend* held = upgrade(weak);
        if (held != nullptr && held->finished() && *job_proposed) *proposal = held->output_path();
    });
    if (qt::AppState* app_state = globals.app_state) {
        // The state can be captured as a plain pointer, since it is the sender of this signal and
        // the lambda runs for nothing else.
        QObject::connect(app_state, &qt::AppState::export_dialog_open_changed, backend, [weak, app_state, proposal] {
            qt::ExportBackend* held = upgrade(weak);
            // The signal comes for closing as well, which is passed over. An empty proposal, or a
            // path that differs from it, means the destination is the user's own and is left
            // alone.
            if (held == nullptr || !app_state->export_dialog_open() || proposal->isEmpty() ||
                held->output_path() != *proposal) {
                return;
            }
            *proposal =
                QString::fromStdString(home::paths::free_export_path(path_of(*proposal).parent_path()).string());
            // Proposal and path have to be set to the same text, since their equality is what
            // marks the destination as proposed when the export starts.
            held->set_output_path(*proposal);
        });
    }
    // The proposed path makes the worker step aside for a file that is already there, while a path
    // the user picked replaces it. The test for an empty proposal matters: once that is cleared,
    // an empty path would otherwise compare equal and count as proposed.
    backend->on_start([worker, proposal, job_proposed](const QString& path, int height, int fps, int quality) {
        *job_proposed = !proposal->isEmpty() && path == *proposal;
        worker.send(export_request(
            text(path), height, fps, quality,
            *job_proposed ? worker::msg::ExistingExport::TakeNextFreeName : worker::msg::ExistingExport::Replace));
    });
    backend->on_cancel([worker] { worker.send(msg::CancelExport{}); });
    backend->on_reveal_output_clicked([weak] {
        if (qt::ExportBackend* held = upgrade(weak)) reveal_in_file_browser(path_of(held->output_path()));
    });
    backend->on_browse_output_clicked([weak, proposal, dialogs = services.dialogs] {
        qt::ExportBackend* held = upgrade(weak);
        if (held == nullptr) return;
        const std::filesystem::path current = path_of(held->output_path());
        std::optional<std::filesystem::path> directory;
        std::error_code error;
        // The panel starts in the current folder only if it still exists; without one it is left
        // to the dialog where to open. The error code keeps a folder that cannot be read from
        // throwing.
        if (current.has_parent_path() && std::filesystem::is_directory(current.parent_path(), error)) {
            directory = current.parent_path();
        }
        const std::string name = current.has_filename() ? current.filename().string() : std::string("untitled.mp4");
        log_dialog_failure("failed to open export dialog: {}",
                           dialogs->save_file(export_filters(), directory, name,
                                              [weak, proposal](std::optional<std::filesystem::path> chosen) {
                                                  qt::ExportBackend* target = upgrade(weak);
                                                  if (chosen && target != nullptr) {
                                                      // From here on the destination is the user's: with
                                                      // no proposal, opening the dialog leaves the path
                                                      // alone and a start asks to replace an existing
                                                      // file. A dismissed panel changes neither value.
                                                      proposal->clear();
                                                      target->set_output_path(QString::fromStdString(chosen->string()));
                                                  }
                                              }));
    });
}

namespace {

// The settings dialog's fields as they stand.
struct DialogValues {
    QString base_url;
    QString model;
    QString api_key;
    QString api_key_env;
    bool autosave_enabled = true;
    int autosave_interval_secs = 30;
    // Gigabytes, as the dialog shows them; the settings record counts in megabytes.
    float cache_budget_gb = 50.0f;
    // Index 2 is the dark blue theme in take_changes, and also what dialog_values reports when
    // there is no app store.
    int theme_index = 2;

    // Compares all fields, and the save handler writes nothing when two snapshots are equal. A
    // field added to the struct takes part in this by itself, but it also needs a line in
    // unwritten_kept, show_file_changes and take_changes.
    bool operator==(const DialogValues&) const = default;
};

// The theme lives in the app store and not in the dialog. Without a store every snapshot reads 2,
// so the theme never counts as changed.
DialogValues dialog_values(const qt::SettingsBackend& dialog, const qt::AppStore* app_store) {
    return {dialog.ai_base_url(),      dialog.ai_model(),
            dialog.ai_api_key(),       dialog.ai_api_key_env(),
            dialog.autosave_enabled(), dialog.autosave_interval_secs(),
            dialog.cache_budget_gb(),  app_store == nullptr ? 2 : app_store->theme_index()};
}

// What the dialog knows of the settings file: the values last read from it or
// written to it, the fields its changes count from (as the dialog showed them
// when it opened), and the fields as they stood at a save that failed.
struct SettingsSeen {
    // Default settings if the file could not be read when the handlers were installed. A failed
    // read later leaves the last good values in place.
    settings::Settings file;
    // May differ from the file without counting as a change, for example in a theme chosen on the
    // command line.
    DialogValues shown;
    // Set when a save fails and cleared at the next closing that succeeds or has nothing to write.
    std::optional<DialogValues> unwritten;
};

// The fields the changes count from after an opening: the dialog's fields as
// they now stand, except one the user changed and a failed save left
// unwritten, which counts as changed until it is written. A hand edit of that
// field in the file meanwhile is what the dialog shows instead, and counts as
// unchanged.
DialogValues unwritten_kept(const DialogValues& shown, const std::optional<DialogValues>& unwritten,
                            const DialogValues& now) {
    // Say the interval was shown as 30, the user set 60 and the save failed. If the dialog still
    // holds 60 at the next opening, the result says 30, so 60 counts as changed and is written. If
    // the file was edited to 90 meanwhile, the dialog holds 90 and the result stays 90, which
    // counts as unchanged.
    DialogValues from = now;
    if (!unwritten) return from;
    // The pointer to member lets one rule serve fields of different types. Three things have to
    // hold: the failed save had changed the field, and the dialog still shows that very value, and
    // only then does the old starting value return.
    const auto keep = [&](auto DialogValues::*field) {
        if ((*unwritten).*field != shown.*field && now.*field == (*unwritten).*field) from.*field = shown.*field;
    };
    keep(&DialogValues::base_url);
    keep(&DialogValues::model);
    keep(&DialogValues::api_key);
    keep(&DialogValues::api_key_env);
    keep(&DialogValues::autosave_enabled);
    keep(&DialogValues::autosave_interval_secs);
    keep(&DialogValues::cache_budget_gb);
    keep(&DialogValues::theme_index);
    return from;
}

// The read's failure as the dialog and the assistant's hint show it; empty
// when the file reads.
void show_read_outcome(qt::SettingsBackend& dialog, const std::expected<settings::Settings, settings::Error>& read) {
    // A successful read sets an empty text, which also takes away the message of an earlier
    // failure.
    dialog.set_config_error(read ? QString() : QString::fromStdString(read.error().message));
}

// How the file reads, as the assistant's panel says it: why it does not read,
// or, when it does, whether it names a provider. The same rule as at the
// start, so a file broken or mended by hand shows as it would after a restart.
void show_file_state(qt::SettingsBackend& dialog, qt::AgentStore* agent,
                     const std::expected<settings::Settings, settings::Error>& read) {
    show_read_outcome(dialog, read);
    // The read is tested first, because a failed one has no settings to ask. A file that cannot be
    // read therefore shows as no provider configured.
    if (agent != nullptr) agent->set_configured(read && read->ai.is_configured());
}

// The assistant's panel is in the window: open, in the editor, and not
// covered by the full-screen preview.
bool assistant_panel_shown(const qt::AppState& state) {
    return state.agent_panel_open() && !state.close_pending() && !state.fullscreen_preview();
}

// Shows in the dialog every value the file changed since it was last read or
// written (a hand edit); the others keep what the dialog holds, such as a
// palette chosen on the command line.
void show_file_changes(qt::SettingsBackend& dialog, qt::AppStore* app_store, const settings::Settings& now,
                       const settings::Settings& before) {
    const auto text = [](const std::string& value) { return QString::fromStdString(value); };
    // The file is compared with its own earlier state and not with the dialog. A field the file
    // did not touch keeps what the dialog holds, including a value that a failed save left
    // unwritten.
    if (now.ai.base_url != before.ai.base_url) dialog.set_ai_base_url(text(now.ai.base_url));
    if (now.ai.model != before.ai.model) dialog.set_ai_model(text(now.ai.model));
    // A key that is not in the file is shown as an empty field; take_changes turns an emptied
    // field back into no key.
    if (now.ai.api_key != before.ai.api_key) dialog.set_ai_api_key(text(now.ai.api_key.value_or("")));
    if (now.ai.api_key_env != before.ai.api_key_env) dialog.set_ai_api_key_env(text(now.ai.api_key_env.value_or("")));
    if (now.autosave_enabled != before.autosave_enabled) dialog.set_autosave_enabled(now.autosave_enabled);
    if (now.autosave_interval_secs != before.autosave_interval_secs) {
        // The low 32 bits, as the start shows them.
        dialog.set_autosave_interval_secs(static_cast<int>(static_cast<std::uint32_t>(now.autosave_interval_secs)));
    }
    if (now.cache_budget_mb != before.cache_budget_mb) {
        // Megabytes to gigabytes by 1024: 51200 is shown as 50. The division is done in double,
        // and the result is then narrowed to the dialog's float.
        dialog.set_cache_budget_gb(static_cast<float>(static_cast<double>(now.cache_budget_mb) / 1024.0));
    }
    // The enum's number is used as the index, so its order has to agree with the mapping in
    // take_changes: default 0, ember 1, dark blue 2.
    if (now.theme != before.theme && app_store != nullptr) app_store->set_theme_index(static_cast<int>(now.theme));
}

// The record to save: `into` with each field the user changed since the
// dialog showed `shown` taken from the dialog.
void take_changes(settings::Settings& into, const DialogValues& now, const DialogValues& shown) {
    const auto trimmed = [](const QString& value) { return value.trimmed().toStdString(); };
    // A field that is empty or holds nothing but blanks gives no value, so the entry is removed
    // from the settings instead of being stored as an empty text.
    const auto optional_text = [&](const QString& value) -> std::optional<std::string> {
        std::string result = trimmed(value);
        if (result.empty()) return std::nullopt;
        return result;
    };
    // Snapshot is compared with snapshot, before trimming. The record passed in keeps its own
    // value wherever the two agree, which is what lets hand edits of other fields survive a save.
    if (now.base_url != shown.base_url) into.ai.base_url = trimmed(now.base_url);
    if (now.model != shown.model) into.ai.model = trimmed(now.model);
    if (now.api_key != shown.api_key) into.ai.api_key = optional_text(now.api_key);
    if (now.api_key_env != shown.api_key_env) into.ai.api_key_env = optional_text(now.api_key_env);
    if (now.theme_index != shown.theme_index) {
        // Any index other than 0 and 1 is stored as dark blue.
        into.theme = now.theme_index == 0   ? settings::ThemeChoice::Default
                     : now.theme_index == 1 ? settings::ThemeChoice::Ember
                                            : settings::ThemeChoice::DarkBlue;
    }
    if (now.autosave_enabled != shown.autosave_enabled) into.autosave_enabled = now.autosave_enabled;
    if (now.autosave_interval_secs != shown.autosave_interval_secs) {
        into.autosave_interval_secs = saved_autosave_interval(now.autosave_interval_secs);
    }
    if (now.cache_budget_gb != shown.cache_budget_gb) into.cache_budget_mb = budget_mb_from_gb(now.cache_budget_gb);
}

}  // namespace

// Four moments touch the file after the first read: opening the dialog, the end of a prompt, the
// assistant's panel coming into view, and closing the dialog, which alone writes. Opening and
// closing share one SettingsSeen record; the other two just report how the file reads. The dialog
// has to be filled before this is called, because its fields are taken as the unchanged state.
void install_settings_handlers(const qt::Globals& globals, const ShellServices& services) {
    qt::SettingsBackend* backend = globals.settings_backend;
    QPointer<qt::SettingsBackend> weak = backend;
    QPointer<qt::AppState> app_state = globals.app_state;
    QPointer<qt::AppStore> app_store = globals.app_store;
    QPointer<qt::AgentStore> agent_store = globals.agent_store;
    QPointer<qt::EditorStore> editor_store = globals.editor_store;

    // The file is the settings' only keeper, and the user may edit it by hand
    // while the program runs: the dialog shows what it holds at each opening,
    // and closing writes only what the user changed in the dialog.
    auto first_read = settings::load(services.config_path);
    // Has to come before the next statement, which moves the result of the read away.
    show_read_outcome(*backend, first_read);
    auto seen = std::make_shared<SettingsSeen>(SettingsSeen{std::move(first_read).value_or(settings::Settings{}),
                                                            dialog_values(*backend, upgrade(app_store))});
    if (globals.app_state != nullptr) {
        QObject::connect(
            globals.app_state, &qt::AppState::settings_open_changed, backend,
            [weak, app_state, app_store, seen, config = services.config_path] {
                qt::AppState* state = upgrade(app_state);
                qt::SettingsBackend* dialog = upgrade(weak);
                // The signal reports opening and closing alike; the file is read again for an
                // opening only.
                if (state == nullptr || dialog == nullptr || !state->settings_open()) return;
                auto now = settings::load(config);
                show_read_outcome(*dialog, now);
                if (now) {
                    // The order matters: the comparison needs the old record, which the next line
                    // replaces, and the snapshot further down has to be taken after the dialog has
                    // been updated.
                    show_file_changes(*dialog, upgrade(app_store), *now, seen->file);
                    seen->file = std::move(*now);
                } else {
                    // The dialog shows why; closing reports it too if
                    // anything is to be written.
                    log::warn(kTarget, fmt::format("settings shown as last read: {}", now.error().message));
                }
                // Done after a failed read as well, so what the dialog shows at that moment is
                // still the state from which changes count.
                seen->shown = unwritten_kept(seen->shown, seen->unwritten, dialog_values(*dialog, upgrade(app_store)));
            });
    }
    if (globals.agent_store != nullptr) {
        // The assistant reads the file again for every prompt, so a hand
        // edit can mend or break it at any time: once a prompt is over, the
        // provider hint says how the file reads now.
        QObject::connect(globals.agent_store, &qt::AgentStore::busy_changed, backend,
                         [weak, agent_store, config = services.config_path] {
                             qt::AgentStore* agent = upgrade(agent_store);
                             qt::SettingsBackend* dialog = upgrade(weak);
                             // The signal also comes when a prompt begins; the file is read when
                             // the assistant has become idle.
                             if (agent == nullptr || dialog == nullptr || agent->busy()) return;
                             show_read_outcome(*dialog, settings::load(config));
                         });
    }

    if (globals.app_state != nullptr) {
        // The user may break or mend the file while the panel is hidden or
        // while working in another window: the panel reads it again when it
        // comes back into view, so it says how the file reads before a
        // prompt is typed. A settings file is a few hundred bytes; reading it
        // here, like the dialog's openings do, costs less than a frame.
        const auto reread = [weak, app_state, agent_store, config = services.config_path] {
            qt::AppState* state = upgrade(app_state);
            qt::SettingsBackend* dialog = upgrade(weak);
            if (state == nullptr || dialog == nullptr || !assistant_panel_shown(*state)) return;
            show_file_state(*dialog, upgrade(agent_store), settings::load(config));
        };
        QObject::connect(globals.app_state, &qt::AppState::agent_panel_open_changed, backend, reread);
        QObject::connect(globals.app_state, &qt::AppState::close_pending_changed, backend, reread);
        QObject::connect(globals.app_state, &qt::AppState::fullscreen_preview_changed, backend, reread);
        // The focus signal belongs to QGuiApplication, so nothing is connected when the running
        // application is of the plain core kind.
        if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QObject::connect(gui, &QGuiApplication::focusWindowChanged, backend, [reread](QWindow* focused) {
                // The focused window is null when the user leaves for another program. The file is
                // read on the way back, when one of this program's windows gains the focus.
                if (focused != nullptr) reread();
            });
        }
    }

    // Runs when the dialog closes. If a field changed, the file is read afresh, the changed fields
    // are laid over it and the result is written; otherwise the last known settings are used. The
    // autosave timer and the assistant's hint are then set from the same record. A failed read or
    // write ends early, leaving both as they were.
    backend->on_save([weak, app_store, agent_store, editor_store, seen, config = services.config_path,
                      autosave = services.autosave] {
        qt::SettingsBackend* dialog = upgrade(weak);
        if (dialog == nullptr) return;
        const DialogValues now = dialog_values(*dialog, upgrade(app_store));
        // Nothing changed: the file stays as it is, byte for byte.
        settings::Settings saved = seen->file;
        // Compared with what was shown and not with the file, so a value that differs from the
        // file without the user's doing, such as a theme from the command line, is not written.
        if (now != seen->shown) {
            // A file that does not read or parse is never replaced by
            // defaults: the user's other settings would be lost.
            auto loaded = settings::load(config);
            show_read_outcome(*dialog, loaded);
            // The dialog closes all the same, so nothing holds the user in
            // it; the message dialog says why (the error names the file).
            // What the user changed keeps counting as changed, so the next
            // closing writes it.
            auto report = [&](const std::string& why) {
                // The starting state is deliberately left as it was: unwritten_kept needs the
                // difference between the two to know which fields are still waiting.
                seen->unwritten = now;
                log::error(kTarget, fmt::format("failed to save settings: {}", why));
                if (qt::EditorStore* editor = upgrade(editor_store)) {
                    editor->set_session_error(
                        QString::fromStdString(fmt::format("Couldn't save the settings: {}", why)));
                }
            };
            if (!loaded) {
                report(loaded.error().message);
                return;
            }
            // Values edited in the file meanwhile stay unless the user
            // changed the same ones in the dialog.
            saved = std::move(*loaded);
            // The changes are laid over the record just read and not over the one remembered from
            // the opening, which would undo edits made in the file since.
            take_changes(saved, now, seen->shown);
            if (auto written = settings::save(config, saved); !written) {
                report(written.error().message);
                return;
            }
            // What was edited in the file while the dialog was open is shown
            // at its next opening.
            take_changes(seen->file, now, seen->shown);
            // Comes after the remembered file has taken the same changes; set any earlier, nothing
            // would count as changed and that record would fall behind the file.
            seen->shown = now;
        }
        // Reached after a successful write, or when there was nothing to write. A user who puts a
        // failed change back to its old value ends up here too, and the waiting change is
        // forgotten.
        seen->unwritten.reset();
        // Also runs when no field changed, which starts the countdown to the next sweep again.
        if (autosave) (*autosave)(saved.autosave_enabled, saved.autosave_interval_secs);
        if (qt::AgentStore* agent = upgrade(agent_store)) agent->set_configured(saved.ai.is_configured());
    });
    // Tests what the fields hold at this moment, saved or not. They are trimmed as take_changes
    // trims them, so the test uses the values a save would store.
    backend->on_test_connection([weak] {
        qt::SettingsBackend* dialog = upgrade(weak);
        if (dialog == nullptr) return;
        const auto trimmed = [](const QString& value) { return value.trimmed().toStdString(); };
        const auto optional_text = [&](const QString& value) -> std::optional<std::string> {
            std::string result = trimmed(value);
            if (result.empty()) return std::nullopt;
            return result;
        };
        // The fields are copied out on the interface's thread, because the dialog must not be
        // touched from the thread that runs the test.
        std::string base_url = trimmed(dialog->ai_base_url());
        std::string model = trimmed(dialog->ai_model());
        std::optional<std::string> key = optional_text(dialog->ai_api_key());
        std::optional<std::string> key_env = optional_text(dialog->ai_api_key_env());
        // Set before the thread starts, so its result cannot arrive first and be overwritten; the
        // old status is cleared along with it.
        dialog->set_ai_testing(true);
        dialog->set_ai_test_status(QString());
        // Each press runs its own test; the last to finish decides what the
        // dialog shows.
        std::thread([weak, base_url = std::move(base_url), model = std::move(model), key = std::move(key),
                     key_env = std::move(key_env)] {
            // Waits for the provider's answer, which is why it runs off the interface's thread.
            // The thread is detached and nothing joins it, so it works on its own copies alone.
            const worker::agent::ConnectionTestResult result =
                worker::agent::test_connection(base_url, model, key, key_env);
            auto* app = QCoreApplication::instance();
            if (app == nullptr) return;
            // The queued call runs the lambda on the application's thread, where upgrade lets the
            // dialog through. On the test's own thread upgrade would return null, so the weak
            // pointer is merely carried along there. If the dialog has gone by then, the result is
            // dropped.
            QMetaObject::invokeMethod(
                app,
                [weak, result] {
                    qt::SettingsBackend* target = upgrade(weak);
                    if (target == nullptr) return;
                    target->set_ai_testing(false);
                    target->set_ai_test_ok(!result.failed);
                    target->set_ai_test_status(QString::fromStdString(result.text));
                },
                Qt::QueuedConnection);
        }).detach();
    });
    backend->on_refresh_cache_size([weak, cache_dir = services.cache_dir] {
        qt::SettingsBackend* dialog = upgrade(weak);
        if (dialog == nullptr) return;
        // An ellipsis stands in the field until the size is known. Adding up a large folder can
        // take a while, so it is done on a thread of its own and reported back like the connection
        // test.
        dialog->set_cache_size_text(QStringLiteral("\u2026"));
        std::thread([weak, cache_dir] {
            const std::string size = cache_size_text(dir_size_bytes(cache_dir));
            auto* app = QCoreApplication::instance();
            if (app == nullptr) return;
            QMetaObject::invokeMethod(
                app,
                [weak, size] {
                    if (qt::SettingsBackend* target = upgrade(weak))
                        target->set_cache_size_text(QString::fromStdString(size));
                },
                Qt::QueuedConnection);
        }).detach();
    });
    backend->on_reveal_config([config = services.config_path] {
        std::error_code error;
        const bool exists = std::filesystem::exists(config, error);
        // Before the first save there may be no settings file, so its folder is opened. If that
        // folder does not exist either, reveal_in_file_browser goes one level further up.
        reveal_in_file_browser(!exists && config.has_parent_path() ? config.parent_path() : config);
    });
    backend->on_reveal_cache([cache_dir = services.cache_dir] { reveal_in_file_browser(cache_dir); });
}

void install_strip_handlers(const qt::Globals& globals, const ShellServices& services) {
    // Without the strip service no handlers are installed at all, and the timeline's strips get no
    // tiles from here.
    if (!services.strips || !services.tiles) return;
    const tiles::StripHandle strips = *services.strips;
    const std::shared_ptr<tiles::StripTiles> tiles = services.tiles;
    const QPointer<qt::StripBackend> backend = globals.strip_backend;
    // Both kinds of tile are asked for alike: a query answers the tiles at
    // hand and asks the worker for the ones it lacks, which the backend
    // counts until they arrive.
    using Lookup = std::vector<StripTile> (tiles::StripTiles::*)(const tiles::StripHandle&, const tiles::TileQuery&);
    // Makes one handler from a member function of StripTiles, so film strips and waveforms differ
    // in just the function passed in. The returned lambda owns its copies of the handles, since
    // this maker ends with the install function.
    const auto handler = [strips, tiles, backend](Lookup lookup) {
        return [strips, tiles, backend, lookup](const QString& media_id, float source_start_s, int clip_frames,
                                                int fps_num, int fps_den, float speed, float px_per_tick, int first,
                                                int last, int) {
            const std::vector<StripTile> found =
                ((*tiles).*lookup)(strips, tiles::TileQuery{text(media_id), source_start_s, clip_frames, fps_num,
                                                            fps_den, speed, px_per_tick, first, last});
            // Read after the lookup, because the lookup itself may have asked the worker for more
            // tiles. The rows returned hold the tiles at hand, so the list can be shorter than the
            // range from first to last.
            if (!backend.isNull()) backend->set_tiles_in_flight(static_cast<int>(tiles->in_flight()));
            QList<qt::StripTileRow> rows;
            rows.reserve(static_cast<qsizetype>(found.size()));
            for (const StripTile& tile : found) rows.push_back(qt::StripTileRow(tile));
            return rows;
        };
    };
    globals.strip_backend->on_filmstrip_tiles(handler(&tiles::StripTiles::filmstrip_tiles));
    globals.strip_backend->on_waveform_tiles(handler(&tiles::StripTiles::waveform_tiles));
}

// The window is held weakly and may be null from the start; the handlers then do nothing. The
// maximised flag has two sources, the handlers here and the window's own state signal.
void install_window_handlers(const qt::Globals& globals, const ShellServices& services) {
    qt::WindowBackend* backend = globals.window_backend;
    QPointer<QWindow> window = services.window;
    QPointer<qt::WindowBackend> weak_backend = backend;
    backend->on_minimize([window] {
        if (QWindow* held = upgrade(window)) held->showMinimized();
    });
    backend->on_toggle_maximize([window, weak_backend] {
        QWindow* held = upgrade(window);
        if (held == nullptr) return;
        // Any state but maximised counts as not maximised, so a full screen window is maximised by
        // this and not restored.
        const bool maximize = held->windowState() != Qt::WindowMaximized;
        if (maximize) {
            held->showMaximized();
        } else {
            held->showNormal();
        }
        // The flag is stored at once instead of waiting for the window system to report the new
        // state; that report, when it comes, sets it again.
        if (qt::WindowBackend* target = upgrade(weak_backend)) target->store_maximized(maximize);
    });
    // Like the toggle, but with the wanted state given, so the present state does not matter and a
    // repeated call asks for the same thing again.
    backend->on_set_maximized([window, weak_backend](bool maximize) {
        QWindow* held = upgrade(window);
        if (held == nullptr) return;
        if (maximize) {
            held->showMaximized();
        } else {
            held->showNormal();
        }
        if (qt::WindowBackend* target = upgrade(weak_backend)) target->store_maximized(maximize);
    });
    // The window manager can maximise or restore the window too (a double
    // click on its frame, a key, a snap to the screen's edge); the property
    // follows, so the caption button shows the right action. Full screen and
    // minimised leave it alone: leaving them returns to the stored state.
    if (QWindow* held = upgrade(window)) {
        QObject::connect(held, &QWindow::windowStateChanged, backend, [weak_backend](Qt::WindowState state) {
            qt::WindowBackend* target = upgrade(weak_backend);
            if (target == nullptr) return;
            if (state == Qt::WindowMaximized) {
                target->store_maximized(true);
            } else if (state == Qt::WindowNoState) {
                target->store_maximized(false);
            }
        });
    }
    backend->on_begin_move([window] {
        QWindow* held = upgrade(window);
        // The window system carries out the move from here on. Qt returns false where the platform
        // does not support this, and the drag then has no effect beyond the warning.
        if (held != nullptr && !held->startSystemMove()) {
            log::warn(kTarget, "window drag rejected by backend: the window system refused the move");
        }
    });
    QPointer<qt::AppState> app_state = globals.app_state;
    backend->on_close([app_state, worker = services.worker, quit = services.quit] {
        // Takes the same route as the window system's close event, so the work is kept in both
        // cases. An empty quit function falls back to ending the Qt application.
        request_close(
            upgrade(app_state), worker, quit ? quit : [] { QCoreApplication::quit(); });
    });
}

// Publishes the fixed lists of effects and transitions, in the order of the tables. The first text
// of a pair goes out as the id and the second as the label, so a label may be reworded freely
// while an id may not.
void fill_catalogues(const qt::Globals& globals) {
    static constexpr std::pair<const char*, const char*> effects[] = {
        {"gaussian_blur", "Gaussian Blur"},
        {"vignette", "Vignette"},
        {"sharpen", "Sharpen"},
        {"pixelate", "Pixelate"},
        {"glitch", "Glitch"},
        {"chromatic_aberration", "Chromatic Aberration"},
        {"grain", "Film Grain"},
        {"glow", "Glow"},
        {"zoom_blur", "Zoom Blur"},
        {"mirror", "Mirror"},
    };
    static constexpr std::pair<const char*, const char*> transitions[] = {
        {"crossfade", "Cross Fade"},      {"dip_to_black", "Dip to Black"},
        {"dip_to_white", "Dip to White"}, {"wipe_left", "Wipe Left"},
        {"wipe_right", "Wipe Right"},     {"wipe_up", "Wipe Up"},
        {"wipe_down", "Wipe Down"},       {"slide", "Slide"},
    };
    // Taking the table by reference keeps its array type, so the loop knows the length of each
    // table and a new row needs no other change here.
    const auto rows = [](const auto& table) {
        QList<qt::CatalogEntry> list;
        for (const auto& [id, label] : table)
            list.push_back(qt::CatalogEntry{QString::fromUtf8(id), QString::fromUtf8(label)});
        return list;
    };
    globals.effects_backend->effect_catalog()->publish_records(rows(effects));
    globals.effects_backend->transition_catalog()->publish_records(rows(transitions));
}

// Connects the assistant's panel. A prompt goes out with a snapshot of the editor, while the
// answers to a plan and the end of a session carry no data of their own.
void install_agent_handlers(const qt::Globals& globals, const worker::agent::AgentHandle& handle) {
    qt::AgentStore* store = globals.agent_store;
    QPointer<qt::AgentStore> weak_agent = store;
    QPointer<qt::TimelineStore> timeline = globals.timeline_store;
    QPointer<qt::EditorStore> editor = globals.editor_store;
    store->on_send([handle, weak_agent, timeline, editor](const QString& prompt) {
        qt::AgentStore* agent_store = upgrade(weak_agent);
        qt::TimelineStore* timeline_store = upgrade(timeline);
        qt::EditorStore* editor_store = upgrade(editor);
        // All three stores are needed: the dry run switch comes from the first, and the selection,
        // playhead and frame rate from the other two. If one cannot be reached, the prompt is not
        // sent.
        if (agent_store == nullptr || timeline_store == nullptr || editor_store == nullptr) return;
        // The text goes as typed; the worker decides what an empty prompt
        // means.
        handle.send(worker::agent::AgentRequest{worker::agent::AgentRequest::Prompt{
            prompt.toStdString(), agent_store->dry_run(), editor_context(*timeline_store, *editor_store)}});
    });
    // Cancelling is a call of its own and not a request like the prompt.
    store->on_cancel([handle] { handle.cancel(); });
    // Neither applying nor discarding sends the plan itself; the receiver is expected to hold the
    // one that was previewed.
    store->on_apply_plan(
        [handle] { handle.send(worker::agent::AgentRequest{worker::agent::AgentRequest::ApplyPreview{}}); });
    store->on_discard_plan(
        [handle] { handle.send(worker::agent::AgentRequest{worker::agent::AgentRequest::DiscardPreview{}}); });
    store->on_session_changed([handle] { handle.session_changed(); });
}

}  // namespace morvane::ui::shell
