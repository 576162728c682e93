#pragma once
// The transform and crop sections' decisions with numbers in them, asked
// from QML (see widgets/clip_placement.hpp): what a row's percent stands for
// in model units, when a release changes nothing, the crop's insets against
// the model's rectangle, and the transform an inspector drag holds.

#include <QtQmlIntegration/qqmlintegration.h>
#include <QObject>

#include "morvane/ui/qt/records.hpp"
#include "morvane/ui/qt/rows.hpp"

namespace morvane::ui::qt {

// How far each crop edge lies inside the frame, as fractions of the frame.
struct CropEdgesValue {
    Q_GADGET
    QML_VALUE_TYPE(crop_edges)
    Q_PROPERTY(float left MEMBER left)
    Q_PROPERTY(float top MEMBER top)
    Q_PROPERTY(float right MEMBER right)
    Q_PROPERTY(float bottom MEMBER bottom)

public:
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;

    friend bool operator==(const CropEdgesValue&, const CropEdgesValue&) = default;
};

// The model's crop rectangle, fractions of the frame.
struct CropRectValue {
    Q_GADGET
    QML_VALUE_TYPE(crop_rect)
    Q_PROPERTY(float x MEMBER x)
    Q_PROPERTY(float y MEMBER y)
    Q_PROPERTY(float w MEMBER w)
    Q_PROPERTY(float h MEMBER h)

public:
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;

    friend bool operator==(const CropRectValue&, const CropRectValue&) = default;
};

class PlacementRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The insets the clip's stored crop rectangle shows.
    Q_INVOKABLE morvane::ui::qt::CropEdgesValue crop_edges(const morvane::ui::qt::ClipRow& clip) const;
    // The rectangle the model is sent for these insets.
    Q_INVOKABLE morvane::ui::qt::CropRectValue crop_rect(float left, float top, float right, float bottom) const;
    // The edge a crop row's percent stands for (0 to 49 %).
    Q_INVOKABLE float crop_edge(double percent) const;
    Q_INVOKABLE bool crop_unchanged(float left, float top, float right, float bottom,
                                    const morvane::ui::qt::CropEdgesValue& current) const;

    Q_INVOKABLE float scale_factor(double percent) const;
    Q_INVOKABLE float opacity_fraction(double percent) const;
    // Whether the seven values all match the sampled transform.
    Q_INVOKABLE bool transform_unchanged(float position_x, float position_y, float anchor_x, float anchor_y,
                                         float scale, float rotation, float opacity,
                                         const morvane::ui::qt::TransformSample& sample) const;
    // The record an inspector drag holds for the preview: the seven values,
    // no box centre, and usable.
    Q_INVOKABLE morvane::ui::qt::PreviewDragResolution held_transform(float position_x, float position_y,
                                                                      float anchor_x, float anchor_y, float scale,
                                                                      float rotation, float opacity) const;
};

}  // namespace morvane::ui::qt
