#include "morvane/ui/qt/preview_frame.hpp"

#include "image_node.hpp"
#include "morvane/interface/geometry/preview_panel.hpp"
#include "morvane/ui/qt/globals.hpp"
#include "morvane/ui/qt/stores.hpp"

#include <QMetaObject>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

namespace morvane::ui::qt {

namespace {

// The scene graph uploads premultiplied and opaque RGBA as it is and
// converts every other layout into a new image first. The worker's frames
// are straight RGBA composited over an opaque canvas, so reading the same
// bytes as RGBX draws the same picture without that conversion. The view
// keeps the delivered image (and with it the worker's buffer) alive.
QImage uploadable(const QImage& frame) {
    if (frame.format() != QImage::Format_RGBA8888) return frame;
    auto* held = new QImage(frame);
    return QImage(
        held->constBits(), held->width(), held->height(), held->bytesPerLine(), QImage::Format_RGBX8888,
        [](void* image) { delete static_cast<QImage*>(image); }, held);
}

}  // namespace

PreviewFrameItem::PreviewFrameItem(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

void PreviewFrameItem::componentComplete() {
    QQuickItem::componentComplete();
    QQmlEngine* engine = qmlEngine(this);
    if (engine == nullptr) return;
    PreviewStore* store = globals_of(*engine).preview_store;
    connect(store, &PreviewStore::frame_changed, this, [this, store] { set_frame(store->frame()); });
    set_frame(store->frame());
}

void PreviewFrameItem::set_frame(const QImage& frame) {
    // Each delivery is a new frame even when it compares equal to the last.
    frame_ = frame;
    frame_dirty_ = true;
    emit frame_changed();
    update();
}

void PreviewFrameItem::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    if (new_geometry.size() != old_geometry.size()) update();
}

QSGNode* PreviewFrameItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    bool uploaded = false;
    QSGImageNode* node = update_image_node(*this, old, frame_, frame_dirty_, uploadable, uploaded);
    if (node == nullptr) return nullptr;
    if (uploaded) {
        ++uploads_;
        // The render thread may run this; the count is read on the item's.
        QMetaObject::invokeMethod(this, &PreviewFrameItem::uploads_changed, Qt::QueuedConnection);
    }
    const geometry::FrameRect rect =
        geometry::contain_rect(static_cast<float>(width()), static_cast<float>(height()),
                               static_cast<float>(frame_.width()), static_cast<float>(frame_.height()));
    node->setRect(QRectF(rect.x, rect.y, rect.width, rect.height));
    node->setSourceRect(QRectF(0, 0, frame_.width(), frame_.height()));
    return node;
}

}  // namespace morvane::ui::qt
