/*
 * Hands clip drawing sums, such as strip columns, fades and keyframe drags, to the shared geometry
 * functions, and draws one picture per item in the Qt Quick scene graph. The rule methods hold no
 * state and convert only where Qt types are involved. The item works in two steps: a setter or a
 * resize calls update(), and the scene graph later calls updatePaintNode, which reuses the node
 * through update_image_node. image_dirty_ joins the steps, so a texture is made only for a new
 * picture or a new node.
 */
#include "morvane/ui/qt/clip_decorations.hpp"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <algorithm>

#include "image_node.hpp"
#include "morvane/interface/geometry/clip_decorations.hpp"

namespace morvane::ui::qt {

namespace geometry = morvane::ui::geometry;

int ClipDecorationRules::strip_column(double offset) const { return geometry::strip_column(offset); }
float ClipDecorationRules::strip_tile_x(float x, float width, float clip_width, bool reversed) const {
    return geometry::strip_tile_x(x, width, clip_width, reversed);
}
int ClipDecorationRules::first_strip_column(double seen_from, double seen_to, double clip_width, bool reversed) const {
    return geometry::first_strip_column(seen_from, seen_to, clip_width, reversed);
}
int ClipDecorationRules::last_strip_column(double seen_from, double seen_to, double clip_width, bool reversed) const {
    return geometry::last_strip_column(seen_from, seen_to, clip_width, reversed);
}
float ClipDecorationRules::audio_band_height(float clip_height) const {
    return geometry::audio_band_height(clip_height);
}
double ClipDecorationRules::duration_secs(int duration_ticks, int rate_num, int rate_den) const {
    return geometry::clip_duration_secs(duration_ticks, rate_num, rate_den);
}
float ClipDecorationRules::fade_width(float fade_secs, double duration_secs, float width) const {
    return geometry::fade_width(fade_secs, duration_secs, width);
}
int ClipDecorationRules::fade_ticks(float fade_secs, int rate_num, int rate_den) const {
    return geometry::fade_ticks(fade_secs, rate_num, rate_den);
}
int ClipDecorationRules::fade_drag_ticks(int stored_ticks, double drag_dx, double px_per_tick,
                                         int duration_ticks) const {
    return geometry::fade_drag_ticks(stored_ticks, drag_dx, px_per_tick, duration_ticks);
}
float ClipDecorationRules::swatch_width(float width, float clip_height) const {
    return geometry::swatch_width(width, clip_height);
}
int ClipDecorationRules::keyframe_drag_target(int origin, double drag_dx, double px_per_tick, int start_ticks,
                                              int duration_ticks) const {
    return geometry::keyframe_drag_target(origin, drag_dx, px_per_tick, start_ticks, duration_ticks);
}

QList<QPointF> ClipDecorationRules::volume_curve(const QString& commands, float width, float height) const {
    // The byte array is a named local because the string_view passed to the geometry call points
    // into it and must stay valid while the points are worked out.
    const QByteArray text = commands.toLatin1();
    QList<QPointF> points;
    for (const geometry::CurvePoint& point : geometry::volume_curve_points(
             std::string_view(text.constData(), static_cast<std::size_t>(text.size())), width, height))
        points.append(QPointF(point.x, point.y));
    return points;
}

StripTileItem::StripTileItem(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

void StripTileItem::set_image(const QImage& image) {
    // Compares buffer addresses, not pixels: a shared copy of the current QImage is skipped, while
    // an equal picture in another buffer counts as new. Two null images match as well and return
    // early.
    const bool same_pixels = image.constBits() == image_.constBits() && image.size() == image_.size();
    if (same_pixels && image.isNull() == image_.isNull()) return;
    image_ = image;
    image_dirty_ = true;
    emit image_changed();
    update();
}

void StripTileItem::set_cover(bool cover) {
    if (cover == cover_) return;
    // Leaves image_dirty_ alone, since cover changes which part of the texture is sampled and not
    // the texture itself.
    cover_ = cover;
    emit cover_changed();
    update();
}

void StripTileItem::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    // The node draws in the item's own coordinates from (0, 0), so a pure move needs no repaint.
    if (new_geometry.size() != old_geometry.size()) update();
}

QSGNode* StripTileItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    // Waveforms are drawn on transparency: the scene graph blends
    // premultiplied pixels.
    const auto premultiplied = [](const QImage& image) {
        return image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    };
    bool uploaded = false;
    QSGImageNode* node = update_image_node(*this, old, image_, image_dirty_, premultiplied, uploaded);
    // Null comes back for a null image or an item without area, so the sizes divided by below are
    // above zero.
    if (node == nullptr) return nullptr;
    QRectF source(0, 0, image_.width(), image_.height());
    if (cover_) {
        // The larger ratio fills the item and crops the other direction evenly. An item of 100x50
        // with a 200x200 image gives max(0.5, 0.25) = 0.5, so 200x100 image pixels are seen and
        // the source starts at (0, 50).
        const double scale = std::max(width() / image_.width(), height() / image_.height());
        const double seen_w = width() / scale;
        const double seen_h = height() / scale;
        source = QRectF((image_.width() - seen_w) / 2, (image_.height() - seen_h) / 2, seen_w, seen_h);
    }
    node->setRect(QRectF(0, 0, width(), height()));
    node->setSourceRect(source);
    return node;
}

}  // namespace morvane::ui::qt
