#pragma once
// The preview frame as a scene-graph texture. The item follows
// PreviewStore.frame of its engine: the worker's frame arrives as a QImage
// that borrows the rendered pixels, and this item uploads those pixels as
// they are, letterboxed inside its own bounds, without converting them
// through another QImage first. It tells the store when the window has put
// each frame on screen, so playback can judge and pace what was drawn.

#include <QtQmlIntegration/qqmlintegration.h>
#include <QImage>
#include <QQuickItem>

#include <cstdint>
#include <optional>

namespace morvane::ui::qt {

class PreviewFrameItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage frame READ frame NOTIFY frame_changed)
    // Frames handed to the scene graph since the item was made; a frame
    // replaced before the next render is never uploaded.
    Q_PROPERTY(int uploads READ uploads NOTIFY uploads_changed)

public:
    explicit PreviewFrameItem(QQuickItem* parent = nullptr);

    QImage frame() const { return frame_; }
    int uploads() const { return uploads_; }

signals:
    void frame_changed();
    void uploads_changed();

protected:
    void componentComplete() override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;

    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void set_frame(const QImage& frame, std::optional<std::int64_t> tick);
    void watch_swaps(QQuickWindow* window);

    QImage frame_;
    bool frame_dirty_ = false;
    int uploads_ = 0;
    // The tick of the frame held, and of the frame uploaded for the next
    // swap (set and read where the scene graph renders).
    std::optional<std::int64_t> frame_tick_;
    std::optional<std::int64_t> uploaded_tick_;
    QMetaObject::Connection swaps_;
};

}  // namespace morvane::ui::qt
