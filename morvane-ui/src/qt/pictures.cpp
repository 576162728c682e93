#include "morvane/ui/qt/pictures.hpp"

#include <QColor>
#include <QHashFunctions>
#include <QImageReader>
#include <QPointer>
#include <QQmlEngine>
#include <QThread>

#include "morvane/ui/qt/globals.hpp"
#include "morvane/ui/qt/rows.hpp"
#include "morvane/ui/qt/stores.hpp"

namespace morvane::ui::qt {

PictureProvider::PictureProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

void PictureProvider::add_source(const QString& kind, Source source) { sources_.insert(kind, std::move(source)); }

QImage PictureProvider::requestImage(const QString& id, QSize* size, const QSize& requested) {
    // "<kind>/<key>/<revision>": the key may hold slashes of its own.
    const qsizetype kind_end = id.indexOf(QLatin1Char('/'));
    // In "thumbnail/a/b/3f" the key is "a/b" and the revision "3f", so a revision must hold no
    // slash itself.
    const qsizetype revision_start = id.lastIndexOf(QLatin1Char('/'));
    QImage picture;
    if (kind_end > 0 && revision_start > kind_end) {
        const auto source = sources_.constFind(id.left(kind_end));
        if (source != sources_.constEnd())
            picture =
                (*source)(id.mid(kind_end + 1, revision_start - kind_end - 1), id.mid(revision_start + 1), requested);
    }
    // An unknown kind or a malformed id ends here with a null image and a size of 0 by 0.
    if (size) *size = picture.size();
    return picture;
}

QString PictureProvider::url(const QString& kind, const QString& key, const QString& revision) {
    return QStringLiteral("image://%1/%2/%3/%4").arg(QLatin1String(kPicturesProvider), kind, key, revision);
}

QString thumbnail_revision(const morvane::ui::Image& picture) {
    if (picture.empty()) return QStringLiteral("0");
    // Width and height seed the hash, so the same bytes laid out as 2 by 8 and as 4 by 4 get
    // different revisions.
    const size_t seed = qHashMulti(0, picture.width, picture.height);
    return QString::number(qHashBits(picture.pixels->data(), picture.pixels->size(), seed), 16);
}

namespace {

QImage thumbnail_of(const QPointer<EditorStore>& editor, const QString& media_id) {
    // The project lives on the interface thread; nothing else may read it.
    if (editor.isNull() || editor->thread() != QThread::currentThread()) return {};
    const ProjectRow project = editor->project();
    const std::string id = media_id.toStdString();
    for (const morvane::ui::Media& media : project.row().library) {
        // copy() gives the image pixels of its own, apart from the project's shared buffer.
        if (media.id == id) return MediaRow(media).thumbnail().copy();
    }
    return {};
}

// The icon's white shapes in `colour`, their alpha kept.
QImage tinted_icon(const QString& name, const QString& colour, const QSize& requested) {
    // The colour comes without its "#", which would end the address.
    const QColor tint(QLatin1Char('#') + colour);
    if (!tint.isValid() || name.contains(QLatin1Char('/'))) return {};
    QImageReader reader(QStringLiteral(":/Morvane/library/icons/%1").arg(name));
    if (requested.isValid() && !requested.isEmpty()) reader.setScaledSize(requested);
    // ARGB32 is not premultiplied, so the loop can replace the colour without scaling it by the
    // alpha.
    QImage picture = reader.read().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            // The two alphas multiply: 128 under a tint of 128 gives 128 * 128 / 255 = 64.
            line[x] = qRgba(tint.red(), tint.green(), tint.blue(), qAlpha(line[x]) * tint.alpha() / 255);
        }
    }
    return picture;
}

}  // namespace

void install_pictures(QQmlEngine& engine) {
    auto* provider = new PictureProvider();
    QPointer<EditorStore> editor = globals_of(engine).editor_store;
    provider->add_source(QStringLiteral("thumbnail"), [editor](const QString& key, const QString&, const QSize&) {
        return thumbnail_of(editor, key);
    });
    // For icons the revision part of the address carries the tint colour.
    provider->add_source(QStringLiteral("icon"), tinted_icon);
    // The engine takes ownership of the provider, so nothing here deletes it.
    engine.addImageProvider(QLatin1String(kPicturesProvider), provider);
}

}  // namespace morvane::ui::qt
