#pragma once
// The preview frame as a scene-graph texture. The item follows
// PreviewStore.frame of its engine: the worker's frame arrives as a QImage
// that borrows the rendered pixels, and this item uploads those pixels as
// they are, letterboxed inside its own bounds, without converting them
// through another QImage first.

#include <QtQmlIntegration/qqmlintegration.h>
#include <QImage>
#include <QQuickItem>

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

private:
    void set_frame(const QImage& frame);

    QImage frame_;
    bool frame_dirty_ = false;
    int uploads_ = 0;
};

}  // namespace morvane::ui::qt
