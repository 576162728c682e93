// The program's entry. For now it opens the window root, with no screen in it,
// or one of the test screens that show the shared widgets; `--screenshot OUT.png` renders the window once, writes it and exits, which
// is how the interface is checked as the user sees it. A screen with a
// `screenshot_ready` property is written once that property is true, so
// opening animations are over.
//
//   morvane [--project FILE.morvane] [--theme INDEX] [--size WIDTHxHEIGHT] [--screen NAME]
//           [--screenshot OUT.png]

#include <QtQml/qqmlextensionplugin.h>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>

#include "morvane/models/project_file.hpp"
#include "morvane/ui/qt/globals.hpp"
#include "morvane/ui/rows/projection.hpp"

Q_IMPORT_QML_PLUGIN(MorvanePlugin)

namespace {

namespace qt = morvane::ui::qt;

void fail(const QString& message) { std::fprintf(stderr, "morvane: %s\n", qPrintable(message)); }

// Loads a project file and publishes its rows, as a new session would.
bool open_project(const QString& path, qt::EditorStore& store) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read %1").arg(path));
        return false;
    }
    const QByteArray text = file.readAll();
    auto project = morvane::models::load_project_text(std::string_view(text.constData(), text.size()));
    if (!project) {
        fail(QStringLiteral("cannot load %1: %2").arg(path, QString::fromStdString(project.error().message())));
        return false;
    }
    auto rows = morvane::ui::projection::project_to_ui(*project, {}, {}, {}, {});
    const QFileInfo info(path);
    store.set_project(qt::ProjectRow(std::move(rows)));
    store.set_project_name(info.completeBaseName());
    store.set_project_path(info.absoluteFilePath());
    store.set_has_path(true);
    store.bump_revision();
    store.bump_session_epoch();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Morvane"));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption screenshot_option(QStringLiteral("screenshot"),
                                               QStringLiteral("Write the window to this PNG file and exit."),
                                               QStringLiteral("file"));
    const QCommandLineOption project_option(QStringLiteral("project"), QStringLiteral("Open this project file."),
                                            QStringLiteral("file"));
    const QCommandLineOption theme_option(QStringLiteral("theme"),
                                          QStringLiteral("Palette: 0 Graphite, 1 Ember, 2 Dark blue."),
                                          QStringLiteral("index"), QStringLiteral("2"));
    const QCommandLineOption size_option(QStringLiteral("size"), QStringLiteral("Window size, WIDTHxHEIGHT."),
                                         QStringLiteral("size"), QStringLiteral("1280x800"));
    const QCommandLineOption screen_option(QStringLiteral("screen"),
                                           QStringLiteral("Screen to show: window, gallery or dropdowns."),
                                           QStringLiteral("name"), QStringLiteral("window"));
    parser.addOptions({screenshot_option, project_option, theme_option, size_option, screen_option});
    parser.process(app);

    bool theme_ok = false;
    const int theme_index = parser.value(theme_option).toInt(&theme_ok);
    const auto size_match =
        QRegularExpression(QStringLiteral("^(\\d{2,5})x(\\d{2,5})$")).match(parser.value(size_option));
    const QMap<QString, QString> screens{
        {QStringLiteral("window"), QStringLiteral("qrc:/Morvane/AppWindow.qml")},
        {QStringLiteral("gallery"), QStringLiteral("qrc:/Morvane/gallery/Gallery.qml")},
        {QStringLiteral("dropdowns"), QStringLiteral("qrc:/Morvane/gallery/DropdownGallery.qml")}};
    const QString screen = screens.value(parser.value(screen_option));
    if (!theme_ok || !size_match.hasMatch() || screen.isEmpty()) {
        fail(QStringLiteral("bad --theme, --size or --screen"));
        return 2;
    }

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    const qt::Globals globals = qt::globals_of(engine);
    globals.app_store->set_theme_index(theme_index);
    if (parser.isSet(project_option) && !open_project(parser.value(project_option), *globals.editor_store)) return 1;

    // The window root is a window of its own; a test screen is an item shown
    // in a view that shares the engine, so both see the same globals.
    std::unique_ptr<QQuickView> screen_view;
    QQuickWindow* window = nullptr;
    QObject* root = nullptr;
    if (parser.value(screen_option) == QStringLiteral("window")) {
        engine.load(QUrl(screen));
        root = engine.rootObjects().isEmpty() ? nullptr : engine.rootObjects().front();
        window = qobject_cast<QQuickWindow*>(root);
        if (window == nullptr) {
            fail(QStringLiteral("cannot create the window"));
            return 1;
        }
    } else {
        screen_view = std::make_unique<QQuickView>(&engine, nullptr);
        screen_view->setResizeMode(QQuickView::SizeRootObjectToView);
        screen_view->setColor(globals.app_store->theme().window_background);
        screen_view->setSource(QUrl(screen));
        if (screen_view->status() != QQuickView::Ready) {
            for (const auto& error : screen_view->errors()) fail(error.toString());
            return 1;
        }
        window = screen_view.get();
        root = screen_view->rootObject();
    }
    QQuickWindow& view = *window;
    view.resize(size_match.captured(1).toInt(), size_match.captured(2).toInt());

    if (parser.isSet(screenshot_option)) {
        const QString out = parser.value(screenshot_option);
        // A presented frame shows the laid-out window; grabbing renders it
        // once more into an image. A screen that is still settling is
        // grabbed at the first frame after it reports ready.
        auto ready = [root] {
            const QVariant value = root->property("screenshot_ready");
            return !value.isValid() || value.toBool();
        };
        auto taken = std::make_shared<bool>(false);
        QObject::connect(&view, &QQuickWindow::frameSwapped, &app, [&view, out, ready, taken] {
            if (*taken || !ready()) return;
            *taken = true;
            QTimer::singleShot(0, &view, [&view, out] {
                const QImage image = view.grabWindow();
                if (image.isNull() || !image.save(out, "PNG")) {
                    fail(QStringLiteral("cannot write %1").arg(out));
                    QCoreApplication::exit(1);
                    return;
                }
                QCoreApplication::exit(0);
            });
        });
        QTimer::singleShot(10000, &app, [out] {
            fail(QStringLiteral("the screen never became ready for %1").arg(out));
            QCoreApplication::exit(1);
        });
    }
    if (screen_view) screen_view->show();
    return QGuiApplication::exec();
}
