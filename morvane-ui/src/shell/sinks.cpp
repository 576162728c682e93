/*
 * Carries results from worker code onto the Qt application's thread and into the stores the UI
 * reads. The `post_` methods and the agent sink's setters pack their data into tasks and queue
 * them through a shared `PostGate`, which refuses once the application is about to quit. Stores
 * can vanish while a task waits, so a task checks its store before touching it. Some state is
 * shared with the tasks through pointers, such as the handlers and the highest dismissed notice.
 */
#include "morvane/ui/shell/sinks.hpp"

#include "morvane/playback/snapshot.hpp"
#include "morvane/ui/qt/rows.hpp"

#include <QCoreApplication>
#include <QImage>
#include <QMetaObject>

#include <algorithm>
#include <utility>

namespace morvane::ui::shell {
namespace {

// Watches the editor's message while it shows an unkept-work notice; named,
// so that the newest post finds and replaces it, and unnamed once the
// message is gone.
class UnkeptNoticeWatch final : public QObject {
public:
    static constexpr auto kName = "unkept_notice_watch";

    UnkeptNoticeWatch(qt::EditorStore& editor, std::uint64_t notice) : QObject(&editor), notice_(notice) {
        setObjectName(QString::fromLatin1(kName));
    }

    // The class has no `Q_OBJECT` macro, so `findChild` looks for a plain `QObject` by name and
    // the `dynamic_cast` checks the type. Null means that no watch carries the name now.
    static UnkeptNoticeWatch* of(const qt::EditorStore& editor) {
        return dynamic_cast<UnkeptNoticeWatch*>(
            editor.findChild<QObject*>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly));
    }

    std::uint64_t notice() const { return notice_; }

private:
    std::uint64_t notice_;
};

}  // namespace

// The connection holds a weak pointer, so it does not keep the gate alive once the sinks have
// dropped it. Without an application object nothing is connected, and `post` refuses for as long
// as none exists.
std::shared_ptr<PostGate> PostGate::for_application() {
    auto gate = std::make_shared<PostGate>();
    if (auto* app = QCoreApplication::instance()) {
        std::weak_ptr<PostGate> weak = gate;
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [weak] {
            if (auto held = weak.lock()) held->close();
        });
    }
    return gate;
}

// Success means only that the task is queued: it runs later from the event loop, even if the
// caller is already on the application's thread, so no effect can be expected on return.
support::PostResult PostGate::post(std::function<void()> task) const {
    using Reason = support::PostRefusal::Reason;
    if (!is_open()) return std::unexpected(support::PostRefusal{Reason::Closing, "the event loop has quit"});
    QCoreApplication* app = QCoreApplication::instance();
    // Gone with the end of `main`: the program is ending.
    if (app == nullptr) return std::unexpected(support::PostRefusal{Reason::Closing, "no application"});
    if (!QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection)) {
        return std::unexpected(support::PostRefusal{Reason::Failed, "the event loop refused the task"});
    }
    return {};
}

QtUiSink::QtUiSink(std::shared_ptr<const PostGate> gate, const qt::Globals& globals,
                   std::shared_ptr<tiles::ThumbnailCache> thumbnails)
    : gate_(std::move(gate)),
      editor_(globals.editor_store),
      preview_(globals.preview_store),
      export_(globals.export_backend),
      agent_(globals.agent_store),
      app_state_(globals.app_state),
      thumbnails_(std::move(thumbnails)) {}

void apply_projection(qt::EditorStore& editor, const worker::ProjectionUpdate& update,
                      const projection::ThumbnailLookup& thumbnail_for) {
    editor.set_project(qt::ProjectRow(worker::rows_of(update, thumbnail_for)));
    const worker::SessionFlags& flags = update.flags;
    editor.set_can_undo(flags.can_undo);
    editor.set_can_redo(flags.can_redo);
    editor.set_dirty(flags.dirty);
    editor.set_has_path(flags.has_path);
    editor.set_project_name(QString::fromStdString(flags.project_name));
    editor.set_project_path(QString::fromStdString(flags.project_path));
    editor.set_missing_media_count(static_cast<int>(update.missing_media.size()));
    editor.set_history_revision(flags.history_revision);
    // Bumped last, so that whatever reacts to the revision finds the project, flags and paths of
    // the same update.
    editor.bump_revision();
}

// Tells whether the offer to undo an applied plan still stands. The first call with the flag on
// takes the previous projection's revision as the plan's, and any other revision ends the offer.
// With 5 seen last and the flag then turned on, a projection at 5 returns true; one at 6 returns
// false and forgets the 5.
bool AppliedPlanWatch::keep(bool can_undo_applied, std::uint64_t history_revision) {
    bool keep = true;
    if (!can_undo_applied) {
        plan_revision_.reset();
    } else {
        // The flag turned on after the plan's projection, the last one seen.
        if (!plan_revision_) plan_revision_ = last_revision_;
        keep = history_revision == *plan_revision_;
        if (!keep) plan_revision_.reset();
    }
    // Recorded on both paths, as the next plan takes its revision from here.
    last_revision_ = history_revision;
    return keep;
}

worker::PostResult QtUiSink::post_projection(worker::ProjectionUpdate update) {
    // `std::function` needs a callable it can copy, so the update moves once into a payload that
    // the copies of the task share.
    auto payload = std::make_shared<worker::ProjectionUpdate>(std::move(update));
    return gate_->post([editor = editor_, agent = agent_, watch = plan_watch_, thumbnails = thumbnails_, payload] {
        // Stands before the editor check, so the agent's flag is cleared even when the editor
        // store is gone.
        if (!agent.isNull() && !watch->keep(agent->can_undo_applied(), payload->flags.history_revision)) {
            agent->set_can_undo_applied(false);
        }
        if (editor.isNull()) return;
        apply_projection(*editor, *payload, thumbnails ? thumbnails->lookup() : projection::ThumbnailLookup{});
    });
}

worker::PostResult QtUiSink::post_frame(compositor::RgbaFrame frame, worker::FrameStamp stamp) {
    auto payload = std::make_shared<compositor::RgbaFrame>(std::move(frame));
    return gate_->post([preview = preview_, payload, stamp] {
        if (preview.isNull()) return;
        const qt::PreviewStore::RenderedFor rendered_for{stamp.tick, stamp.history_revision};
        const auto width = static_cast<int>(payload->width);
        const auto height = static_cast<int>(payload->height);
        // The image below borrows the buffer, which must therefore be long enough: a 4 by 2 frame
        // needs 4 * 2 * 4 = 32 bytes. A frame that fails becomes a null image, still stamped with
        // its tick and revision.
        if (width <= 0 || height <= 0 ||
            payload->data.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
            preview->set_frame(QImage(), rendered_for);
            return;
        }
        // The image borrows the frame's pixels and keeps the frame alive
        // through its cleanup function, so no copy is made here.
        auto* owner = new std::shared_ptr<compositor::RgbaFrame>(payload);
        QImage image(
            payload->data.data(), width, height, width * 4, QImage::Format_RGBA8888,
            [](void* held) { delete static_cast<std::shared_ptr<compositor::RgbaFrame>*>(held); }, owner);
        preview->set_frame(image, rendered_for);
    });
}

worker::PostResult QtUiSink::post_export_state(worker::ExportState state) {
    return gate_->post([backend = export_, state = std::move(state)] {
        if (backend.isNull()) return;
        const worker::ExportProgressView view = worker::progress_view(state);
        // The path before the finished flag: the file may have landed under
        // another name than the one asked for, and whatever watches the flag
        // reads where.
        if (state.finished && !state.output_path.empty()) {
            backend->set_output_path(QString::fromStdString(state.output_path));
        }
        backend->set_status_text(QString::fromStdString(state.status_text));
        backend->set_frames_done(view.frames_done);
        backend->set_frames_total(view.frames_total);
        backend->set_progress(view.progress);
        backend->set_running(state.running);
        backend->set_finished(state.finished);
        backend->set_failed(state.failed);
    });
}

worker::PostResult QtUiSink::post_session_error(std::string text) {
    return gate_->post([editor = editor_, text = std::move(text)] {
        if (!editor.isNull()) editor->set_session_error(QString::fromStdString(text));
    });
}

worker::PostResult QtUiSink::post_session_epoch_bump() {
    return gate_->post([editor = editor_] {
        if (!editor.isNull()) editor->bump_session_epoch();
    });
}

worker::PostResult QtUiSink::post_recent_projects(std::vector<RecentProject> rows) {
    return gate_->post([editor = editor_, rows = std::move(rows)] {
        if (editor.isNull()) return;
        QList<qt::RecentProjectRow> records;
        records.reserve(static_cast<qsizetype>(rows.size()));
        for (const RecentProject& row : rows) records.push_back(qt::RecentProjectRow(row));
        editor->recent_projects()->publish_records(records);
    });
}

worker::PostResult QtUiSink::post_save_finished(bool ok) {
    return gate_->post([editor = editor_, ok] {
        if (!editor.isNull()) editor->on_save_finished(ok);
    });
}

worker::PostResult QtUiSink::post_transform_revision_bump() {
    return gate_->post([editor = editor_] {
        if (!editor.isNull()) editor->bump_transform_revision();
    });
}

worker::PostResult QtUiSink::post_kept_work(home::autosave::RecoveryCandidate kept, std::string question) {
    return gate_->post([handler = kept_work_, kept = std::move(kept), question = std::move(question)] {
        if (*handler) (*handler)(kept, question);
    });
}

worker::PostResult QtUiSink::post_session_closed() {
    return gate_->post([app_state = app_state_] {
        if (!app_state.isNull()) app_state->set_close_pending(true);
    });
}

// A watch tells apart how the notice leaves the screen: emptied text is the user's dismissal,
// other text is another message taking its place. Only a dismissal is recorded and reported. The
// `<=` check relies on growing numbers: once 2 is dismissed, 1 and 2 stay hidden and 3 is shown.
worker::PostResult QtUiSink::post_unkept_work(std::uint64_t notice, std::string text) {
    return gate_->post([editor = editor_, handler = unkept_dismissed_, dismissed = dismissed_notice_, notice,
                        text = QString::fromStdString(text)] {
        // The worker posts a message again for each ending it holds; one
        // that arrives after the user dismissed it is not shown again.
        if (editor.isNull() || notice <= *dismissed) return;
        // Set before the new watch connects, while the old one still listens: a different,
        // non-empty text makes the old watch retire without reporting a dismissal. If the text is
        // the same, the old watch stays until the `delete` below.
        editor->set_session_error(text);
        // One watch at a time, the newest post's.
        delete UnkeptNoticeWatch::of(*editor);
        auto* watch = new UnkeptNoticeWatch(*editor, notice);
        QObject::connect(editor.data(), &qt::EditorStore::session_error_changed, watch,
                         [store = editor.data(), watch, handler, dismissed, notice, text] {
                             const QString now = store->session_error();
                             if (now == text) return;
                             // Disconnecting keeps a further change from running this again before
                             // the deferred deletion. Clearing the name hides the watch from `of`,
                             // so no other task deletes it or takes it for the current one. The
                             // watch is the context of the running handler, hence `deleteLater`.
                             QObject::disconnect(store, nullptr, watch, nullptr);
                             watch->setObjectName(QString());
                             watch->deleteLater();
                             // Only an emptied message counts as a dismissal. The `max` keeps the
                             // mark from falling: with 3 recorded, dismissing 2 leaves 3.
                             if (!now.isEmpty()) return;
                             *dismissed = std::max(*dismissed, notice);
                             if (*handler) (*handler)(notice);
                         });
    });
}

worker::PostResult QtUiSink::post_unkept_work_ended(std::uint64_t notice) {
    return gate_->post([editor = editor_, notice] {
        if (editor.isNull()) return;
        // Only while the message still shows this notice: one that replaced
        // it, or the user's dismissal, has ended the watch already.
        UnkeptNoticeWatch* watch = UnkeptNoticeWatch::of(*editor);
        if (watch == nullptr || watch->notice() != notice) return;
        // Withdrawn, not dismissed: the worker is not told of it.
        delete watch;
        // Comes after the delete: with the watch still connected, the emptied text would be taken
        // for a dismissal.
        editor->set_session_error(QString());
    });
}

// Assigns through the shared pointer, so tasks already queued use the new handler. They read it on
// the application's thread and no lock is taken, so set it there.
void QtUiSink::set_kept_work_handler(KeptWorkHandler handler) { *kept_work_ = std::move(handler); }

void QtUiSink::set_unkept_dismissed_handler(UnkeptDismissedHandler handler) { *unkept_dismissed_ = std::move(handler); }

QtStripSink::QtStripSink(std::shared_ptr<const PostGate> gate, qt::StripBackend* strip_backend,
                         std::shared_ptr<tiles::StripTiles> tiles)
    : gate_(std::move(gate)), strip_backend_(strip_backend), tiles_(std::move(tiles)) {}

// With the backend gone, the delivery is dropped and the tiles stay as they are. Otherwise the
// delivery is applied before the in-flight count is read, and the revision bump comes last, so a
// reader it wakes finds both up to date.
tiles::PostResult QtStripSink::post_filmstrip(tiles::FilmstripDelivery delivery) {
    auto payload = std::make_shared<tiles::FilmstripDelivery>(std::move(delivery));
    return gate_->post([backend = strip_backend_, tiles = tiles_, payload] {
        if (backend.isNull()) return;
        tiles->apply_filmstrip(std::move(*payload));
        backend->set_tiles_in_flight(static_cast<int>(tiles->in_flight()));
        backend->bump_revision();
    });
}

tiles::PostResult QtStripSink::post_waveform(tiles::WaveformDelivery delivery) {
    auto payload = std::make_shared<tiles::WaveformDelivery>(std::move(delivery));
    return gate_->post([backend = strip_backend_, tiles = tiles_, payload] {
        if (backend.isNull()) return;
        tiles->apply_waveform(std::move(*payload));
        backend->set_tiles_in_flight(static_cast<int>(tiles->in_flight()));
        backend->bump_revision();
    });
}

tiles::PostResult QtStripSink::post_decodes_running(std::uint32_t count) {
    return gate_->post([backend = strip_backend_, count] {
        if (!backend.isNull()) backend->set_decodes_running(static_cast<int>(count));
    });
}

QtThumbnailSink::QtThumbnailSink(std::shared_ptr<const PostGate> gate, qt::EditorStore* editor_store,
                                 std::shared_ptr<tiles::ThumbnailCache> thumbnails)
    : gate_(std::move(gate)), editor_(editor_store), thumbnails_(std::move(thumbnails)) {}

// Unlike the strip sink, this one still feeds the cache when its store is gone, passing a null
// project. Otherwise `apply` works on a local copy of the project row, which is then put back
// whole.
tiles::PostResult QtThumbnailSink::post_thumbnail(tiles::ThumbnailDelivery delivery) {
    auto payload = std::make_shared<tiles::ThumbnailDelivery>(std::move(delivery));
    return gate_->post([editor = editor_, thumbnails = thumbnails_, payload] {
        if (editor.isNull()) {
            thumbnails->apply(std::move(*payload), nullptr);
            return;
        }
        Project rows = editor->project().row();
        thumbnails->apply(std::move(*payload), &rows);
        editor->set_project(qt::ProjectRow(std::move(rows)));
    });
}

// Queued like the deliveries, so it takes its turn behind thumbnails posted earlier from the same
// thread.
tiles::PostResult QtThumbnailSink::post_forget(std::uint64_t media_id) {
    return gate_->post([thumbnails = thumbnails_, media_id] { thumbnails->forget(media_id); });
}

// Builds the snapshot and hands it over on the calling thread, without going through a gate.
void AudioHandleSink::publish_snapshot(const models::Project& project) {
    audio_.publish_snapshot(playback::AudioSnapshot::from_project(project));
}

QtAgentSink::QtAgentSink(std::shared_ptr<const PostGate> gate, qt::AgentStore* store)
    : gate_(std::move(gate)), store_(store) {}

// The agent sink's setters all go through here. They return nothing, so a refused post is ignored:
// an update sent while the application closes is lost, as is one whose store has gone.
void QtAgentSink::with_store(std::function<void(qt::AgentStore&)> task) {
    (void)gate_->post([store = store_, task = std::move(task)] {
        if (!store.isNull()) task(*store);
    });
}

void QtAgentSink::set_config_path(std::string path) {
    with_store([path = QString::fromStdString(path)](qt::AgentStore& store) { store.set_config_path(path); });
}

void QtAgentSink::set_configured(bool configured) {
    with_store([configured](qt::AgentStore& store) { store.set_configured(configured); });
}

void QtAgentSink::set_busy(bool busy) {
    with_store([busy](qt::AgentStore& store) { store.set_busy(busy); });
}

void QtAgentSink::set_has_plan(bool has_plan) {
    with_store([has_plan](qt::AgentStore& store) { store.set_has_plan(has_plan); });
}

void QtAgentSink::set_planned_edits(std::vector<std::string> cards) {
    QStringList list;
    for (const std::string& card : cards) list.push_back(QString::fromStdString(card));
    with_store([list = std::move(list)](qt::AgentStore& store) { store.set_planned_edits(list); });
}

void QtAgentSink::set_can_undo_applied(bool can_undo) {
    with_store([can_undo](qt::AgentStore& store) { store.set_can_undo_applied(can_undo); });
}

void QtAgentSink::push_entry(worker::agent::EntryKind kind, std::string text) {
    with_store([kind = QString::fromUtf8(worker::agent::to_string(kind)),
                text = QString::fromStdString(text)](qt::AgentStore& store) { push_agent_entry(store, kind, text); });
}

void QtAgentSink::append_assistant_text(std::string piece) {
    with_store([piece = QString::fromStdString(piece)](qt::AgentStore& store) { append_agent_text(store, piece); });
}

namespace {

// True for an empty list too. The functions below check it before they read a row as an
// `AgentEntry` or publish the list again, so rows of another type are left alone.
bool holds_entries(const QVariantList& rows) {
    return std::all_of(rows.begin(), rows.end(),
                       [](const QVariant& row) { return row.metaType() == QMetaType::fromType<qt::AgentEntry>(); });
}

}  // namespace

// Reads the rows, adds one and publishes the whole list again. Without a model, or with foreign
// rows in it, nothing changes.
void push_agent_entry(qt::AgentStore& store, const QString& kind, const QString& text) {
    qt::RowListModel* entries = store.entries();
    if (entries == nullptr) return;
    QVariantList rows = entries->rows();
    if (!holds_entries(rows)) return;
    rows.push_back(QVariant::fromValue(qt::AgentEntry{kind, text}));
    entries->publish(rows);
}

// Grows the assistant's latest answer piece by piece. A last row of the assistant's kind is
// replaced by one with the texts joined, so `Hel` and then `lo` give a single `Hello`. After a row
// of another kind, or in an empty list, the piece starts a new row.
void append_agent_text(qt::AgentStore& store, const QString& piece) {
    qt::RowListModel* entries = store.entries();
    if (entries == nullptr) return;
    QVariantList rows = entries->rows();
    if (!holds_entries(rows)) return;
    const QString assistant = QString::fromUtf8(worker::agent::to_string(worker::agent::EntryKind::Assistant));
    if (!rows.isEmpty()) {
        auto last = rows.last().value<qt::AgentEntry>();
        if (last.kind == assistant) {
            rows.last() = QVariant::fromValue(qt::AgentEntry{assistant, last.text + piece});
            entries->publish(rows);
            return;
        }
    }
    rows.push_back(QVariant::fromValue(qt::AgentEntry{assistant, piece}));
    entries->publish(rows);
}

}  // namespace morvane::ui::shell
