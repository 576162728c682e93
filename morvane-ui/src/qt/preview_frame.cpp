#include "morvane/ui/qt/preview_frame.hpp"

#include "image_node.hpp"
#include "morvane/interface/geometry/preview_panel.hpp"
#include "morvane/support/log.hpp"
#include "morvane/ui/qt/globals.hpp"
#include "morvane/ui/qt/stores.hpp"

#include <QMetaObject>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <chrono>
#include <utility>

namespace morvane::ui::qt {

namespace {

namespace log = morvane::support::log;

constexpr std::string_view kTarget = "morvane_ui::playback";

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
    const auto tick_of = [store]() -> std::optional<std::int64_t> {
        if (const auto rendered_for = store->frame_rendered_for()) return rendered_for->tick;
        return std::nullopt;
    };
    connect(store, &PreviewStore::frame_changed, this,
            [this, store, tick_of] { set_frame(store->frame(), tick_of()); });
    set_frame(store->frame(), tick_of());
    watch_swaps(window());
}

void PreviewFrameItem::set_frame(const QImage& frame, std::optional<std::int64_t> tick) {
    // A frame that came faster than the window draws is never seen.
    if (frame_dirty_ && frame_tick_ && frame_tick_ != tick) {
        log::debug(kTarget, "preview frame replaced before drawn", {log::field("tick", *frame_tick_)});
    }
    // Each delivery is a new frame even when it compares equal to the last.
    frame_ = frame;
    frame_tick_ = tick;
    frame_dirty_ = true;
    emit frame_changed();
    update();
}

void PreviewFrameItem::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) watch_swaps(value.window);
}

void PreviewFrameItem::watch_swaps(QQuickWindow* window) {
    disconnect(swaps_);
    if (window == nullptr) return;
    // Runs where the window swaps, right after it: the moment the uploaded
    // frame reached the screen. updatePaintNode runs on that same thread.
    swaps_ = connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] {
            const std::optional<std::int64_t> tick = std::exchange(uploaded_tick_, std::nullopt);
            if (!tick) return;
            const auto at_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count();
            QMetaObject::invokeMethod(
                this,
                [this, tick = *tick, at_ns] {
                    QQmlEngine* engine = qmlEngine(this);
                    if (engine != nullptr) globals_of(*engine).preview_store->note_presented(tick, at_ns);
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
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
        uploaded_tick_ = frame_tick_;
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
