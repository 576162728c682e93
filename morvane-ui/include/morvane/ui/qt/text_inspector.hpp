#pragma once
// The text inspector's layout asked from QML (see
// widgets/text_inspector_layout.hpp): its frame, where each row of its column
// stands, the cells of its rows and headers, and the font-size slider's knob
// and halo. Lists of places come back flat: offset, size, offset, size ...

#include <QtQmlIntegration/qqmlintegration.h>
#include <QObject>
#include <QVariant>
#include <QVariantList>

#include "morvane/ui/qt/theme.hpp"

namespace morvane::ui::qt {

struct TextInspectorFrameValue {
    Q_GADGET
    QML_VALUE_TYPE(text_inspector_frame)
    Q_PROPERTY(float tab_height MEMBER tab_height)
    Q_PROPERTY(float body_y MEMBER body_y)
    Q_PROPERTY(float body_height MEMBER body_height)
    Q_PROPERTY(float column_x MEMBER column_x)
    Q_PROPERTY(float column_width MEMBER column_width)
    Q_PROPERTY(float row_x MEMBER row_x)
    Q_PROPERTY(float row_width MEMBER row_width)
    Q_PROPERTY(float editor_x MEMBER editor_x)
    Q_PROPERTY(float editor_width MEMBER editor_width)
    Q_PROPERTY(float editor_height MEMBER editor_height)

public:
    float tab_height = 0;
    float body_y = 0;
    float body_height = 0;
    float column_x = 0;
    float column_width = 0;
    float row_x = 0;
    float row_width = 0;
    float editor_x = 0;
    float editor_width = 0;
    float editor_height = 0;

    friend bool operator==(const TextInspectorFrameValue&, const TextInspectorFrameValue&) = default;
};

class TextInspectorLib : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // The column's rows, top to bottom.
    enum Row {
        StyleTabs,
        DividerTabs,
        TextBox,
        FontRow,
        FontSizeRow,
        PatternRow,
        CaseRow,
        ColorRow,
        SpacingRow,
        AlignmentRow,
        WrapRow,
        DividerPreset,
        PresetTitle,
        PresetStrip,
        DividerTransform,
        TransformHeader,
        ScaleRow,
        UniformScaleRow,
        PositionRow,
        AnchorRow,
        RotationRow,
        AnchorChips,
        DividerBlend,
        BlendHeader,
        OpacityRow,
        DividerStroke,
        StrokeHeader,
        StrokeColor,
        StrokeWidth,
        DividerBackground,
        BackgroundHeader,
        BackgroundColor,
        BackgroundOpacity,
        BackgroundRadius,
        DividerGlow,
        GlowHeader,
        GlowTiles,
        GlowIntensity,
        GlowRange,
        DividerShadow,
        ShadowHeader,
        ShadowColor,
        ShadowOpacity,
        ShadowBlur,
        ShadowDistance,
        SavePreset,
    };
    Q_ENUM(Row)

    // The rows with a horizontal layout of their own.
    enum Line {
        FontLine,
        FontSizeLine,
        PatternLine,
        CaseLine,
        ColorLine,
        SpacingLine,
        AlignmentLine,
        WrapLine,
        UniformScaleLine,
        AnchorChipsLine,
        GlowTilesLine,
        GlowValueLine,
        EffectColorLine,
        SavePresetLine,
    };
    Q_ENUM(Line)

    using QObject::QObject;

    Q_INVOKABLE morvane::ui::qt::TextInspectorFrameValue frame(float width, float height,
                                                               const morvane::ui::qt::Theme& theme) const;
    // y and height of every row, 46 pairs; a row that does not exist has
    // height 0 and y -1.
    Q_INVOKABLE QVariantList column_slots(bool stroke, bool background, bool shadow, float preset_title_height,
                                          const morvane::ui::qt::Theme& theme) const;
    // The column's preferred height: the scroll content's height.
    Q_INVOKABLE double column_height(bool stroke, bool background, bool shadow, float preset_title_height,
                                     const morvane::ui::qt::Theme& theme) const;
    // The cells of one row `row_width` wide.
    Q_INVOKABLE QVariantList line(int line, float row_width, const morvane::ui::qt::Theme& theme) const;
    Q_INVOKABLE QVariantList style_tabs(const QVariantList& caption_widths, float row_width) const;
    // Enable box (size 0 when the section has none), title area, action area
    // and the title text within its area.
    Q_INVOKABLE QVariantList section_header(float row_width, bool has_box, float title_width, float action_width,
                                            const morvane::ui::qt::Theme& theme) const;
    Q_INVOKABLE QVariantList preset_tiles(const morvane::ui::qt::Theme& theme) const;
    Q_INVOKABLE double preset_content_width(const morvane::ui::qt::Theme& theme) const;

    Q_INVOKABLE double font_size_shown(double size) const;
    Q_INVOKABLE double font_size_knob_x(double slider_width, double size) const;
    Q_INVOKABLE bool font_size_knob_hovered(double x, double y, double knob_x) const;
    Q_INVOKABLE double font_size_halo(bool dragging, bool hovered, bool focused) const;
    // The size a typed value sets, or undefined when it sets none.
    Q_INVOKABLE QVariant font_size_typed(double current, const QString& text) const;
    Q_INVOKABLE float effect_fraction(double percent) const;
    // The text box's scroll offset that keeps the cursor line in sight.
    Q_INVOKABLE double text_box_offset(double offset, double cursor_y, double visible, double text_height) const;
};

}  // namespace morvane::ui::qt
