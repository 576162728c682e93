#pragma once

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

namespace morvane::ui::qt {

// The scene-graph node an item shows one picture with: made on first use,
// given a new texture from `prepare(image)` only while `dirty`, and deleted
// (null returned) while there is nothing to show. `uploaded` tells the
// caller a texture was made this time.
template <typename Prepare>
QSGImageNode* update_image_node(QQuickItem& item, QSGNode* old, const QImage& image, bool& dirty, Prepare prepare,
                                bool& uploaded) {
    uploaded = false;
    auto* node = static_cast<QSGImageNode*>(old);
    if (image.isNull() || item.width() <= 0 || item.height() <= 0) {
        delete node;
        return nullptr;
    }
    if (node == nullptr) {
        node = item.window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        dirty = true;
    }
    if (dirty) {
        QSGTexture* texture = item.window()->createTextureFromImage(prepare(image));
        if (texture == nullptr) {
            delete node;
            return nullptr;
        }
        node->setTexture(texture);
        dirty = false;
        uploaded = true;
    }
    return node;
}

}  // namespace morvane::ui::qt
