// A media tile of the library panel, with the real thumbnail worker and the
// shell's thumbnail sink behind it: the picture made from a generated still
// appears in the tile already on screen.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "morvane/tiles/thumbnails.hpp"
#include "morvane/ui/qt/pictures.hpp"
#include "morvane/ui/shell/sinks.hpp"
#include "shell_test_support.hpp"
#include "window_items.hpp"

Q_IMPORT_QML_PLUGIN(MorvanePlugin)

namespace morvane::ui::shell {
namespace {

using test::find_item;

std::filesystem::path fixture(const std::string& name) {
    const char* root = std::getenv("MORVANE_FIXTURES");
    return std::filesystem::path(root ? root : "fixtures") / "tiles" / name;
}

TEST(LibraryThumbnail, WorkerPictureAppearsInTheShownTile) {
    // Pixels are read back from the window, which every renderer can do.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    test::application();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    const qt::Globals globals = qt::globals_of(engine);
    qt::install_pictures(engine);

    Project project;
    Media still;
    still.id = "7";
    still.name = "Blue still";
    still.is_image = true;
    project.library.push_back(still);
    project.media.push_back(still);
    globals.editor_store->set_project(qt::ProjectRow(std::move(project)));

    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Morvane
        Window {
            width: 400
            height: 400
            visible: true
            LibraryPanel {
                anchors.fill: parent
                tabs: [{ label: "Media", key: "media" }]
            }
        })",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(test::wait_until([&] { return window->isExposed(); }));

    QQuickItem* picture = find_item(window->contentItem(), "thumbnail");
    ASSERT_NE(picture, nullptr);
    QQuickItem* tile = picture->parentItem();
    EXPECT_FALSE(picture->isVisible());

    auto gate = std::make_shared<PostGate>();
    auto cache = std::make_shared<tiles::ThumbnailCache>();
    auto worker = tiles::ThumbnailWorker::spawn(std::make_shared<QtThumbnailSink>(gate, globals.editor_store, cache));
    ASSERT_TRUE(worker.has_value()) << (worker ? "" : worker.error());
    worker->handle().request({fixture("still.png"), 7, tiles::ThumbKind::Image});

    ASSERT_TRUE(test::wait_until([&] { return picture->isVisible() && picture->property("status").toInt() == 1; }));
    // The same tile shows it: nothing was rebuilt for the picture.
    EXPECT_EQ(find_item(window->contentItem(), "thumbnail"), picture);
    EXPECT_EQ(picture->parentItem(), tile);
    EXPECT_EQ(picture->property("sourceSize").toSize(), QSize(256, 128));

    // The still is 0x3366cc; decoding it through the video path shifts each
    // channel by a few steps.
    QImage shown;
    const QPoint at = picture->mapToScene(QPointF(50, 40)).toPoint();
    ASSERT_TRUE(test::wait_until([&] {
        shown = window->grabWindow();
        const QColor colour = shown.pixelColor(at * shown.devicePixelRatio());
        return std::abs(colour.red() - 0x33) <= 6 && std::abs(colour.green() - 0x66) <= 6 &&
               std::abs(colour.blue() - 0xcc) <= 6;
    })) << shown.pixelColor(at).name().toStdString();
    gate->close();
}

}  // namespace
}  // namespace morvane::ui::shell
