/*
 * Shows file panels and question windows over the main window and hands the answers to callbacks.
 * A request returns at once: an error text means nothing was shown and the callback is dropped
 * uncalled, while success means the answer comes later, with nullopt for a cancelled panel.
 * DesktopFileDialogs builds the panels, tracks the open ones and remembers a starting folder for
 * each kind. TellingFileDialogs wraps another FileDialogs and reports requests that failed to
 * start.
 */
#include "morvane/ui/shell/dialogs.hpp"

#include "dialog_reply.hpp"
#include "morvane/support/home.hpp"
#include "morvane/ui/shell/logic.hpp"

#include <QFileDialog>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace morvane::ui::shell {

std::vector<FileFilter> project_filters() { return {{"Morvane project", {"morvane"}}}; }

// The first entry is the union of the other three, so a new extension goes in twice: there and
// under its own type. Extensions carry no dot, as name_filters adds the "*." itself.
std::vector<FileFilter> media_filters() {
    return {
        {"Media",
         {"mp4", "mov", "mkv", "webm", "m4v", "mp3", "wav", "m4a", "aac", "flac", "ogg", "png", "jpg", "jpeg", "webp"}},
        {"Video", {"mp4", "mov", "mkv", "webm", "m4v"}},
        {"Audio", {"mp3", "wav", "m4a", "aac", "flac", "ogg"}},
        {"Images", {"png", "jpg", "jpeg", "webp"}},
    };
}

std::vector<FileFilter> export_filters() { return {{"MP4 video", {"mp4"}}}; }

void DialogReply::answer(const QVariant& value) {
    if (answered_) return;
    // Set before the callback runs, so an answer given again from inside it is ignored.
    answered_ = true;
    if (on_answer_) on_answer_(value);
    // Deferred, because the QML code that called answer is still running in a window this object
    // owns.
    deleteLater();
}

namespace {

// Builds Qt's filter syntax: the name "Images" with png and jpg becomes "Images (*.png *.jpg)".
QStringList name_filters(const std::vector<FileFilter>& filters) {
    QStringList list;
    for (const FileFilter& filter : filters) {
        QStringList patterns;
        for (const std::string& extension : filter.extensions)
            patterns << QStringLiteral("*.%1").arg(QString::fromStdString(extension));
        list << QStringLiteral("%1 (%2)").arg(QString::fromStdString(filter.name), patterns.join(QLatin1Char(' ')));
    }
    return list;
}

std::filesystem::path local_path(const QString& path) { return std::filesystem::path(path.toStdString()); }

QString qt_path(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

QUrl question_window() { return QUrl(QStringLiteral("qrc:/Morvane/dialogs/QuestionWindow.qml")); }

// Panels for the same kind of file start in the same folder: the open and
// save panels of projects, the import and locate panels of media. The
// folder chooser is a kind of its own.
std::string panel_kind(const std::vector<FileFilter>& filters) {
    // Just the first filter's name counts, so project_filters() gives "file:Morvane project" for
    // opening and saving alike. Renaming that filter changes the key. The "file:" prefix keeps a
    // filter called "folder" apart from the folder chooser.
    return filters.empty() ? std::string("folder") : "file:" + filters.front().name;
}

class DesktopFileDialogs final : public FileDialogs {
public:
    DesktopFileDialogs(QQmlEngine& engine, QWindow& parent)
        : engine_(&engine), parent_(&parent), folders_(std::make_shared<PanelFolders>(support::home_directory())) {}

    // Panels still open at shutdown go with the shell: their answers hold
    // the worker's senders, which must be gone before the worker can end.
    ~DesktopFileDialogs() override {
        // An entry whose panel is already gone reads as null, and deleting null does nothing.
        // Deleting a reply takes its question window along as a child.
        for (const QPointer<QObject>& panel : open_) delete panel.data();
    }

    DialogStart open_file(std::vector<FileFilter> filters, PathChoice done) override {
        auto dialog = panel(QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
        if (!dialog) return std::unexpected(dialog.error());
        (*dialog)->setNameFilters(name_filters(filters));
        // The filters serve twice, as the panel's choices and as the key for its starting folder,
        // so they are not moved away before this.
        return show(*dialog, panel_kind(filters), std::nullopt, std::move(done));
    }

    DialogStart save_file(std::vector<FileFilter> filters, std::optional<std::filesystem::path> directory,
                          std::string file_name, PathChoice done) override {
        auto dialog = panel(QFileDialog::AcceptSave, QFileDialog::AnyFile);
        if (!dialog) return std::unexpected(dialog.error());
        (*dialog)->setNameFilters(name_filters(filters));
        return show(*dialog, panel_kind(filters), std::move(directory), std::move(done), std::move(file_name));
    }

    DialogStart choose_folder(PathChoice done) override {
        auto dialog = panel(QFileDialog::AcceptOpen, QFileDialog::Directory);
        if (!dialog) return std::unexpected(dialog.error());
        (*dialog)->setOption(QFileDialog::ShowDirsOnly);
        // The empty filter list selects the "folder" kind.
        return show(*dialog, panel_kind({}), std::nullopt, std::move(done));
    }

    DialogStart ask(std::string title, std::string text, std::vector<std::string> buttons, ButtonChoice done) override {
        if (engine_.isNull() || parent_.isNull()) return std::unexpected(std::string("the main window is gone"));
        QStringList labels;
        for (const std::string& label : buttons) labels << QString::fromStdString(label);
        // An undefined or null value from QML means no button was chosen and becomes nullopt;
        // other values are passed on as text.
        auto* reply = new DialogReply([done = std::move(done)](const QVariant& value) {
            if (value.isValid() && !value.isNull()) {
                done(value.toString().toStdString());
            } else {
                done(std::nullopt);
            }
        });
        QQmlComponent component(engine_.data(), question_window());
        // Initial properties are in place before the component completes, so the QML side can
        // declare them as required and use them from the start.
        QObject* window = component.createWithInitialProperties(
            {{"reply", QVariant::fromValue(static_cast<QObject*>(reply))},
             {"title", QString::fromStdString(title)},
             {"text", QString::fromStdString(text)},
             {"buttons", labels},
             {"transientParent", QVariant::fromValue(static_cast<QObject*>(parent_.data()))}});
        if (window == nullptr) {
            // The reply has no parent yet and is not in open_, so nothing else would free it.
            delete reply;
            return std::unexpected(component.errorString().trimmed().toStdString());
        }
        // The window goes with its reply, once answered.
        window->setParent(reply);
        // The reply is tracked rather than the window, since it is the owner of the two.
        keep(reply);
        QMetaObject::invokeMethod(window, "open");
        return {};
    }

private:
    // Qt's own panel rather than the desktop's: only it can be made modal to
    // a window that is not a widget, and it is the same on every machine.
    std::expected<QFileDialog*, std::string> panel(QFileDialog::AcceptMode accept, QFileDialog::FileMode mode) {
        if (parent_.isNull()) return std::unexpected(std::string("the main window is gone"));
        auto* dialog = new QFileDialog;
        // The panel has no parent widget, so closing it is what frees it after an answer; the
        // destructor handles those still open.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Qt asks for this option to be set before the panel's other properties.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setAcceptMode(accept);
        dialog->setFileMode(mode);
        dialog->setWindowModality(Qt::WindowModal);
        // A native window now, so that it can belong to the main window: the
        // window system keeps it above, and the main window takes no input
        // while it is open.
        dialog->winId();
        QWindow* handle = dialog->windowHandle();
        if (handle == nullptr) {
            // A panel that was never shown is never closed, so delete-on-close would not free it.
            delete dialog;
            return std::unexpected(std::string("the window system made no window for the panel"));
        }
        handle->setTransientParent(parent_.data());
        return dialog;
    }

    void keep(QObject* panel) {
        // Drops entries whose panels have been destroyed, which keeps the list from growing with
        // each dialog shown.
        open_.removeAll(QPointer<QObject>());
        open_.push_back(panel);
    }

    // Opens the panel in the folder it starts in, rather than the program's
    // working directory, with `file_name` proposed in it.
    DialogStart show(QFileDialog* dialog, std::string kind, std::optional<std::filesystem::path> asked, PathChoice done,
                     std::string file_name = {}) {
        // Without a starting folder the panel keeps Qt's default. The folder is set before the
        // name, because a bare file name is taken relative to it. kind is read here, before the
        // lambda below takes it.
        if (auto start = folders_->start(kind, asked)) dialog->setDirectory(qt_path(*start));
        if (!file_name.empty()) dialog->selectFile(QString::fromStdString(file_name));
        // finished comes for both accepting and cancelling, so done gets an answer either way. The
        // lambda shares folders_ instead of capturing this, and the connection ends with the
        // dialog, its context object.
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [dialog, kind = std::move(kind), folders = folders_, done = std::move(done)](int result) {
                             const QStringList chosen = dialog->selectedFiles();
                             // Accepting with nothing selected counts as cancelling.
                             if (result == QDialog::Accepted && !chosen.isEmpty() && !chosen.front().isEmpty()) {
                                 const std::filesystem::path path = local_path(chosen.front());
                                 // Recorded before done runs, so a panel of the same kind opened
                                 // from done already has this pick to start from.
                                 folders->picked(kind, path);
                                 done(path);
                             } else {
                                 done(std::nullopt);
                             }
                         });
        const QRect frame = parent_->geometry();
        // Leaves 80 pixels of the main window free, within 480 to 860 wide and 360 to 560 high. A
        // 1280x720 window gives 1200x640, cut to 860x560; a 500x400 one gives 420x320, raised to
        // 480x360.
        dialog->resize(std::min(860, std::max(frame.width() - 80, 480)),
                       std::min(560, std::max(frame.height() - 80, 360)));
        // Needs the final size, so it follows resize. For a 1280x720 window at the origin the
        // centre is (639, 359), and an 860x560 panel lands at (209, 79).
        dialog->move(frame.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
        keep(dialog);
        // Unlike exec(), open() returns without waiting for the answer, which is why the panel has
        // to be tracked first.
        dialog->open();
        return {};
    }

    // The engine and window are borrowed. These pointers turn null when their objects are
    // destroyed, so they are checked before a dialog is built.
    QPointer<QQmlEngine> engine_;
    QPointer<QWindow> parent_;
    // Where each kind of panel starts; the panels' answers update it.
    std::shared_ptr<PanelFolders> folders_;
    // Panels and questions not yet answered (answered ones are gone).
    QList<QPointer<QObject>> open_;
};

// Passes each request on unchanged and returns the inner result as it came, so callers still see
// the error after it has been told.
class TellingFileDialogs final : public FileDialogs {
public:
    TellingFileDialogs(std::shared_ptr<FileDialogs> inner, std::function<void(std::string)> tell)
        : inner_(std::move(inner)), tell_(std::move(tell)) {}

    DialogStart open_file(std::vector<FileFilter> filters, PathChoice done) override {
        return told(inner_->open_file(std::move(filters), std::move(done)));
    }
    DialogStart save_file(std::vector<FileFilter> filters, std::optional<std::filesystem::path> directory,
                          std::string file_name, PathChoice done) override {
        return told(inner_->save_file(std::move(filters), std::move(directory), std::move(file_name), std::move(done)));
    }
    DialogStart choose_folder(PathChoice done) override { return told(inner_->choose_folder(std::move(done))); }
    DialogStart ask(std::string title, std::string text, std::vector<std::string> buttons, ButtonChoice done) override {
        return told(inner_->ask(std::move(title), std::move(text), std::move(buttons), std::move(done)));
    }

private:
    DialogStart told(DialogStart started) {
        // A cancelled panel did start, so it is not reported here. An empty tell skips the
        // message, and the error is still returned.
        if (!started && tell_) tell_("The dialog could not be shown: " + started.error());
        return started;
    }

    std::shared_ptr<FileDialogs> inner_;
    std::function<void(std::string)> tell_;
};

}  // namespace

std::shared_ptr<FileDialogs> telling_failures(std::shared_ptr<FileDialogs> inner,
                                              std::function<void(std::string)> tell) {
    return std::make_shared<TellingFileDialogs>(std::move(inner), std::move(tell));
}

// The caller keeps ownership of the engine and the window.
std::shared_ptr<FileDialogs> desktop_file_dialogs(QQmlEngine& engine, QWindow& parent) {
    return std::make_shared<DesktopFileDialogs>(engine, parent);
}

}  // namespace morvane::ui::shell
