#pragma once
// Pictures the interface shows from memory (media thumbnails, tinted icons),
// served to QML as "image://pictures/<kind>/<key>/<revision>". The kind picks
// a source, the key names the picture within it, and the revision only makes
// the address change when the picture does, so an Image with `cache: false`
// loads the new one. Sources run on the thread that asks: QML Images that use
// them stay synchronous (the default), which is the interface thread.

#include <QHash>
#include <QImage>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>

#include <functional>

#include "morvane/interface/rows/records.hpp"

class QQmlEngine;

namespace morvane::ui::qt {

class PictureProvider : public QQuickImageProvider {
public:
    // The picture named `key` at `revision`, drawn at `requested` when that
    // is not empty; a null image when there is none.
    using Source = std::function<QImage(const QString& key, const QString& revision, const QSize& requested)>;

    PictureProvider();

    void add_source(const QString& kind, Source source);
    QImage requestImage(const QString& id, QSize* size, const QSize& requested) override;

    // The address under which QML finds a picture.
    static QString url(const QString& kind, const QString& key, const QString& revision);

private:
    QHash<QString, Source> sources_;
};

// The provider's name in the engine: "pictures".
inline constexpr auto kPicturesProvider = "pictures";

// Adds the provider with the program's sources to the engine (which owns it):
// "thumbnail" (key: a media id) reads the thumbnail of that row of the
// project's library from the engine's EditorStore; "icon" (key: the file
// name of an SVG under qrc:/Morvane/library/icons, revision: a colour)
// draws the white icon in that colour, keeping its alpha.
void install_pictures(QQmlEngine& engine);

// The revision of a media row's thumbnail: equal pictures give equal text.
QString thumbnail_revision(const morvane::ui::Image& picture);

}  // namespace morvane::ui::qt
