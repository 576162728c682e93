#pragma once
// What the clip views ask while drawing their decorations (see
// geometry/clip_decorations.hpp), and the item that draws one filmstrip or
// waveform tile.

#include <QtQmlIntegration/qqmlintegration.h>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QQuickItem>
#include <QString>
#include <QVariant>

namespace morvane::ui::qt {

class ClipDecorationRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE int strip_column(double offset) const;
    Q_INVOKABLE float strip_tile_x(float x, float width, float clip_width, bool reversed) const;
    Q_INVOKABLE int first_strip_column(double seen_from, double seen_to, double clip_width, bool reversed) const;
    Q_INVOKABLE int last_strip_column(double seen_from, double seen_to, double clip_width, bool reversed) const;
    Q_INVOKABLE float audio_band_height(float clip_height) const;
    Q_INVOKABLE double duration_secs(int duration_ticks, int rate_num, int rate_den) const;
    Q_INVOKABLE float fade_width(float fade_secs, double duration_secs, float width) const;
    Q_INVOKABLE int fade_ticks(float fade_secs, int rate_num, int rate_den) const;
    Q_INVOKABLE int fade_drag_ticks(int stored_ticks, double drag_dx, double px_per_tick, int duration_ticks) const;
    Q_INVOKABLE float swatch_width(float width, float clip_height) const;
    Q_INVOKABLE int keyframe_drag_target(int origin, double drag_dx, double px_per_tick, int start_ticks,
                                         int duration_ticks) const;
    Q_INVOKABLE QList<QPointF> volume_curve(const QString& commands, float width, float height) const;
};

// One tile of a clip's filmstrip or waveform: the delivered picture as a
// texture, stretched to the item or, with `cover`, scaled to cover it with
// the overflow cut. An empty picture draws nothing. Tile lists are asked
// again on every delivery; a tile whose picture still shares its pixels
// with the uploaded one is not uploaded again.
class StripTileItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // A QImage; declared as a variant because QML has no image value type
    // and the linter would refuse the property.
    Q_PROPERTY(QVariant image READ image_value WRITE set_image_value NOTIFY image_changed)
    Q_PROPERTY(bool cover READ cover WRITE set_cover NOTIFY cover_changed)

public:
    explicit StripTileItem(QQuickItem* parent = nullptr);

    QImage image() const { return image_; }
    void set_image(const QImage& image);
    QVariant image_value() const { return QVariant::fromValue(image_); }
    void set_image_value(const QVariant& value) { set_image(value.value<QImage>()); }
    bool cover() const { return cover_; }
    void set_cover(bool cover);

signals:
    void image_changed();
    void cover_changed();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;

private:
    QImage image_;
    bool cover_ = false;
    bool image_dirty_ = false;
};

}  // namespace morvane::ui::qt
