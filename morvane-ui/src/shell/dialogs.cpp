#include "morvane/ui/shell/dialogs.hpp"

#include "dialog_reply.hpp"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>
#include <QVariantMap>
#include <QWindow>

#include <utility>

namespace morvane::ui::shell {

std::vector<FileFilter> project_filters() { return {{"Morvane project", {"morvane"}}}; }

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
    answered_ = true;
    if (on_answer_) on_answer_(value);
    deleteLater();
}

namespace {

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

std::optional<std::filesystem::path> path_of(const QVariant& value) {
    const QUrl url = value.toUrl();
    if (!url.isValid() || url.isEmpty()) return std::nullopt;
    return std::filesystem::path(url.toLocalFile().toStdString());
}

// Each panel reports to its reply object once and is then destroyed with it.
constexpr const char* kFileDialog = R"(
import QtQuick
import QtQuick.Dialogs
FileDialog {
    required property QtObject reply
    onAccepted: reply.answer(selectedFile)
    onRejected: reply.answer(undefined)
}
)";

constexpr const char* kFolderDialog = R"(
import QtQuick
import QtQuick.Dialogs
FolderDialog {
    required property QtObject reply
    onAccepted: reply.answer(selectedFolder)
    onRejected: reply.answer(undefined)
}
)";

constexpr const char* kQuestion = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
Window {
    id: question
    required property QtObject reply
    required property string text
    required property var buttons
    width: 440
    height: column.implicitHeight + 32
    modality: Qt.ApplicationModal
    flags: Qt.Dialog
    onClosing: reply.answer(undefined)
    function open() { show() }
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 16
        Label {
            Layout.fillWidth: true
            text: question.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Repeater {
                model: question.buttons
                Button {
                    required property string modelData
                    text: modelData
                    onClicked: { question.reply.answer(modelData); question.close() }
                }
            }
        }
    }
}
)";

class QuickFileDialogs final : public FileDialogs {
public:
    explicit QuickFileDialogs(QQmlEngine& engine) : engine_(&engine) {}

    DialogStart open_file(std::vector<FileFilter> filters, PathChoice done) override {
        return show(kFileDialog, {{"fileMode", 0}, {"nameFilters", name_filters(filters)}},
                    [done = std::move(done)](const QVariant& value) { done(path_of(value)); });
    }

    DialogStart save_file(std::vector<FileFilter> filters, std::optional<std::filesystem::path> directory,
                          std::string file_name, PathChoice done) override {
        QVariantMap properties{{"fileMode", 2}, {"nameFilters", name_filters(filters)}};
        const std::filesystem::path proposed = directory ? *directory / file_name : std::filesystem::path(file_name);
        if (directory)
            properties.insert("currentFolder", QUrl::fromLocalFile(QString::fromStdString(directory->string())));
        properties.insert("selectedFile", QUrl::fromLocalFile(QString::fromStdString(proposed.string())));
        return show(kFileDialog, properties, [done = std::move(done)](const QVariant& value) { done(path_of(value)); });
    }

    DialogStart choose_folder(PathChoice done) override {
        return show(kFolderDialog, {}, [done = std::move(done)](const QVariant& value) { done(path_of(value)); });
    }

    DialogStart ask(std::string title, std::string text, std::vector<std::string> buttons, ButtonChoice done) override {
        QStringList labels;
        for (const std::string& label : buttons) labels << QString::fromStdString(label);
        return show(
            kQuestion,
            {{"title", QString::fromStdString(title)}, {"text", QString::fromStdString(text)}, {"buttons", labels}},
            [done = std::move(done)](const QVariant& value) {
                if (value.isValid() && !value.isNull()) {
                    done(value.toString().toStdString());
                } else {
                    done(std::nullopt);
                }
            });
    }

private:
    DialogStart show(const char* source, QVariantMap properties, std::function<void(const QVariant&)> on_answer) {
        if (engine_.isNull()) return std::unexpected(std::string("the interface's engine is gone"));
        QQmlComponent component(engine_.data());
        component.setData(QByteArray(source), QUrl(QStringLiteral("qrc:/Morvane/shell/dialog.qml")));
        auto* reply = new DialogReply(std::move(on_answer));
        properties.insert("reply", QVariant::fromValue(static_cast<QObject*>(reply)));
        QObject* panel = component.createWithInitialProperties(properties);
        if (panel == nullptr) {
            delete reply;
            return std::unexpected(component.errorString().trimmed().toStdString());
        }
        // The panel goes with its reply, once answered.
        panel->setParent(reply);
        QMetaObject::invokeMethod(panel, "open");
        return {};
    }

    QPointer<QQmlEngine> engine_;
};

}  // namespace

std::shared_ptr<FileDialogs> quick_file_dialogs(QQmlEngine& engine) {
    return std::make_shared<QuickFileDialogs>(engine);
}

}  // namespace morvane::ui::shell
