/*
 * Hands the text inspector's layout and font size rules to Qt callers. Layout methods turn the
 * theme into metrics, let the widgets code solve the positions, and return them as a flat list of
 * offset and size pairs, so callers find a part by its index. No method keeps state, so a caller
 * must ask again when a width, a section's visibility or the theme changes.
 */
#include "morvane/ui/qt/text_inspector.hpp"

#include <vector>

#include "morvane/interface/widgets/text_inspector_layout.hpp"

namespace morvane::ui::qt {
namespace {

namespace w = morvane::ui::widgets;

// The enumerators are declared twice, here and in the widgets code, and cross over as plain
// integers. These checks stop the build if the row count or one of the compared values drifts; a
// swap between two rows that are not compared would still compile.
static_assert(TextInspectorLib::SavePreset + 1 == static_cast<int>(w::kTextInspectorRowCount));
static_assert(TextInspectorLib::ShadowDistance == static_cast<int>(w::TextInspectorRow::shadow_distance));
static_assert(TextInspectorLib::GlowTiles == static_cast<int>(w::TextInspectorRow::glow_tiles));
static_assert(TextInspectorLib::SavePresetLine == static_cast<int>(w::TextInspectorLine::save_preset));
static_assert(TextInspectorLib::EffectColorLine == static_cast<int>(w::TextInspectorLine::effect_color));

w::TextInspectorMetrics metrics(const Theme& theme) {
    // Filled by position with values of one type, so a changed field order in TextInspectorMetrics
    // would compile and silently mix up the spacings.
    return {theme.space_sm, theme.space_md, theme.space_lg, theme.space_none, theme.scrollbar_width};
}

// Span i lands at indexes 2i and 2i + 1: spans (0, 10) and (12, 5) become 0, 10, 12, 5.
QVariantList flat(const std::vector<w::Span>& spans) {
    QVariantList out;
    out.reserve(static_cast<qsizetype>(spans.size() * 2));
    for (const w::Span& span : spans) {
        out.push_back(static_cast<double>(span.offset));
        out.push_back(static_cast<double>(span.size));
    }
    return out;
}

}  // namespace

TextInspectorFrameValue TextInspectorLib::frame(float width, float height, const Theme& theme) const {
    const w::TextInspectorFrame f = w::text_inspector_frame(width, height, metrics(theme));
    // Also matched by position: the order must follow the fields of TextInspectorFrameValue.
    return {f.tab_height, f.body_y,    f.body_height, f.column_x,     f.column_width,
            f.row_x,      f.row_width, f.editor_x,    f.editor_width, f.editor_height};
}

QVariantList TextInspectorLib::column_slots(bool stroke, bool background, bool shadow, float preset_title_height,
                                            const Theme& theme) const {
    const auto rows = w::text_inspector_rows({stroke, background, shadow, preset_title_height});
    // The column is placed at its own preferred height, the same figure column_height returns for
    // equal arguments, so the two agree.
    const float height = w::column_constraint(rows, theme.space_lg, theme.space_lg).preferred;
    QVariantList out;
    for (const auto& slot : w::place_column(rows, theme.space_lg, theme.space_lg, height)) {
        // An absent slot still takes up its pair, as -1 and 0, so the slots after it keep their
        // indexes. Callers can test for a negative offset.
        out.push_back(slot ? static_cast<double>(slot->offset) : -1.0);
        out.push_back(slot ? static_cast<double>(slot->size) : 0.0);
    }
    return out;
}

double TextInspectorLib::column_height(bool stroke, bool background, bool shadow, float preset_title_height,
                                       const Theme& theme) const {
    const auto rows = w::text_inspector_rows({stroke, background, shadow, preset_title_height});
    return w::column_constraint(rows, theme.space_lg, theme.space_lg).preferred;
}

QVariantList TextInspectorLib::line(int line, float row_width, const Theme& theme) const {
    // The number comes from the caller unchecked, so it is bounded before the cast to the enum;
    // outside the range the list is empty.
    if (line < FontLine || line > SavePresetLine) return {};
    return flat(w::solve_line(static_cast<w::TextInspectorLine>(line), row_width, metrics(theme)));
}

QVariantList TextInspectorLib::style_tabs(const QVariantList& caption_widths, float row_width) const {
    std::vector<float> widths;
    // A value that cannot be converted counts as width 0 and keeps its place, so later tabs do not
    // shift.
    for (const QVariant& width : caption_widths) widths.push_back(width.toFloat());
    return flat(w::solve_style_tabs(widths, row_width));
}

QVariantList TextInspectorLib::section_header(float row_width, bool has_box, float title_width, float action_width,
                                              const Theme& theme) const {
    const auto h = w::solve_section_header(row_width, has_box, title_width, action_width, metrics(theme));
    // Without a box an empty span stands in, so the list has four pairs either way and the title
    // stays at indexes 2 and 3.
    const w::Span box = h.box.value_or(w::Span{});
    return flat({box, h.title, h.action, h.title_text});
}

QVariantList TextInspectorLib::preset_tiles(const Theme& theme) const {
    return flat(w::solve_preset_strip(metrics(theme)));
}

double TextInspectorLib::preset_content_width(const Theme& theme) const {
    return w::preset_strip_content_width(metrics(theme));
}

double TextInspectorLib::font_size_shown(double size) const { return w::font_size_shown(size); }

double TextInspectorLib::font_size_knob_x(double slider_width, double size) const {
    return w::font_size_knob_x(slider_width, size);
}

bool TextInspectorLib::font_size_knob_hovered(double x, double y, double knob_x) const {
    return w::font_size_knob_hovered(x, y, knob_x);
}

double TextInspectorLib::font_size_halo(bool dragging, bool hovered, bool focused) const {
    return w::font_size_halo(dragging, hovered, focused);
}

QVariant TextInspectorLib::font_size_typed(double current, const QString& text) const {
    const auto size = w::font_size_typed(current, text.toStdString());
    // When the text gives no size the result is an invalid QVariant, which QML sees as undefined,
    // so callers must check before using it as a number.
    return size ? QVariant(*size) : QVariant();
}

float TextInspectorLib::effect_fraction(double percent) const { return w::effect_fraction(percent); }

double TextInspectorLib::text_box_offset(double offset, double cursor_y, double visible, double text_height) const {
    return w::text_box_offset(offset, cursor_y, visible, text_height);
}

}  // namespace morvane::ui::qt
