/*
 * Translates between the values Qt callers hold for a clip's crop and transform and the plain
 * structs of the widgets functions, which do the arithmetic and the comparisons. held_transform is
 * the exception and fills its result here. No state is kept between calls.
 */
#include "morvane/ui/qt/placement_rules.hpp"

#include "morvane/interface/widgets/clip_placement.hpp"

namespace morvane::ui::qt {

CropEdgesValue PlacementRules::crop_edges(const ClipRow& clip) const {
    // The clip holds its crop as a corner and a size, while callers work with four edge insets;
    // crop_rect goes the other way.
    const widgets::CropInsets insets =
        widgets::crop_insets({clip.crop_x(), clip.crop_y(), clip.crop_w(), clip.crop_h()});
    return {insets.left, insets.top, insets.right, insets.bottom};
}

CropRectValue PlacementRules::crop_rect(float left, float top, float right, float bottom) const {
    const widgets::CropBox box = widgets::crop_box({left, top, right, bottom});
    return {box.x, box.y, box.w, box.h};
}

float PlacementRules::crop_edge(double percent) const { return widgets::crop_edge_from_percent(percent); }

bool PlacementRules::crop_unchanged(float left, float top, float right, float bottom,
                                    const CropEdgesValue& current) const {
    // Both sides are filled by position as left, top, right, bottom. They are all floats, so a
    // swapped pair would still compile.
    return widgets::crop_unchanged({left, top, right, bottom},
                                   {current.left, current.top, current.right, current.bottom});
}

float PlacementRules::scale_factor(double percent) const { return widgets::scale_from_percent(percent); }

float PlacementRules::opacity_fraction(double percent) const { return widgets::opacity_from_percent(percent); }

bool PlacementRules::transform_unchanged(float position_x, float position_y, float anchor_x, float anchor_y,
                                         float scale, float rotation, float opacity,
                                         const TransformSample& sample) const {
    // The two lists must name the seven values in the same order, or unlike values are compared.
    return widgets::transform_unchanged({position_x, position_y, anchor_x, anchor_y, scale, rotation, opacity},
                                        {sample.position_x, sample.position_y, sample.anchor_x, sample.anchor_y,
                                         sample.scale, sample.rotation, sample.opacity});
}

PreviewDragResolution PlacementRules::held_transform(float position_x, float position_y, float anchor_x, float anchor_y,
                                                     float scale, float rotation, float opacity) const {
    PreviewDragResolution held;
    held.position_x = position_x;
    held.position_y = position_y;
    held.anchor_x = anchor_x;
    held.anchor_y = anchor_y;
    held.scale = scale;
    held.rotation = rotation;
    held.opacity = opacity;
    // Set without comparing anything, so the result counts as a change even when its values equal
    // the current ones.
    held.changed = true;
    held.valid = true;
    return held;
}

}  // namespace morvane::ui::qt
