/*
 * Gives the inspector's rows their numbers, texts and cell positions by calling the widget and
 * geometry functions and turning the results into types QML can read. Only the easing labels are
 * stored, filled once in the constructor; the rest is computed from the arguments. Results with
 * several parts leave as a record, a map with named keys or a flat list of numbers, so readers
 * depend on those keys and that order.
 */
#include "morvane/ui/qt/inspector_widgets.hpp"

#include "morvane/interface/geometry/inspector.hpp"
#include "morvane/interface/widgets/inspector_widgets.hpp"

#include <initializer_list>
#include <vector>

namespace morvane::ui::qt {

// keyframe_look passes the diamond on by number, so the build stops if hollow_muted differs
// between the two enums.
static_assert(static_cast<int>(widgets::DiamondLook::hollow_muted) == InspectorWidgetLib::HollowMuted);

InspectorWidgetLib::InspectorWidgetLib(QObject* parent) : QObject(parent) {
    for (const std::string_view label : widgets::kEasingLabels) {
        // A string_view need not end in a zero byte, so the length is passed along. The position
        // in easing_labels_ later serves as the row number in current_easing_label.
        easing_labels_.push_back(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())));
    }
}

double InspectorWidgetLib::clamp(double value, double minimum, double maximum) const {
    return widgets::slider_clamp(value, minimum, maximum);
}

bool InspectorWidgetLib::same_value(double a, double b) const { return widgets::slider_same_value(a, b); }

double InspectorWidgetLib::position(double value, double minimum, double maximum) const {
    return widgets::slider_position(value, minimum, maximum);
}

double InspectorWidgetLib::press_value(double minimum, double maximum, double x, double cell_width) const {
    return widgets::slider_press_value(minimum, maximum, x, cell_width);
}

double InspectorWidgetLib::drag_value(double press_value, double minimum, double maximum, double dx,
                                      double cell_width) const {
    return widgets::slider_drag_value(press_value, minimum, maximum, dx, cell_width);
}

double InspectorWidgetLib::accessible_step(double step, double minimum, double maximum) const {
    return widgets::slider_accessible_step(step, minimum, maximum);
}

QString InspectorWidgetLib::format_value(double value, int decimals) const {
    return QString::fromStdString(widgets::format_slider_value(value, decimals));
}

QString InspectorWidgetLib::format_whole(double value) const {
    return QString::fromStdString(widgets::format_whole_number(value));
}

QVariant InspectorWidgetLib::parse_number(const QString& text) const {
    const auto value = widgets::parse_decimal(text.toStdString());
    // An invalid QVariant, undefined in QML, marks text that did not parse, so a typed 0 stays
    // distinct from a failure.
    return value ? QVariant(*value) : QVariant();
}

QVariant InspectorWidgetLib::parse_number_float(const QString& text) const {
    const auto value = widgets::parse_decimal_float(text.toStdString());
    // Parsed in float precision and widened afterwards: 0.1 arrives as about 0.1000000015, the
    // value a float field would hold.
    return value ? QVariant(static_cast<double>(*value)) : QVariant();
}

KeyframeLookRecord InspectorWidgetLib::keyframe_look(const ParamRowState& state) const {
    const widgets::KeyframeLook look =
        widgets::keyframe_look(state.easing, state.prev_tick, state.next_tick, state.animated, state.on_keyframe);
    KeyframeLookRecord record;
    record.previous_live = look.previous_live;
    record.next_live = look.next_live;
    record.diamond = static_cast<int>(look.diamond);
    record.easing_live = look.easing_live;
    record.easing_accented = look.easing_accented;
    return record;
}

QString InspectorWidgetLib::current_easing_label(int easing) const {
    // Asks the widget rule about the rows in turn and returns the first match, so the mapping from
    // easing number to row stays in easing_row_current. No match gives an empty string.
    for (qsizetype row = 0; row < easing_labels_.size(); ++row) {
        if (widgets::easing_row_current(static_cast<int>(row), easing)) return easing_labels_[row];
    }
    return {};
}

double InspectorWidgetLib::easing_popup_height(double padding) const { return widgets::easing_popup_height(padding); }

double InspectorWidgetLib::reveal_offset(double offset, double view_width, double content_width, double start,
                                         double end, double margin) const {
    return widgets::reveal_offset(offset, view_width, content_width, start, end, margin);
}

QVariantMap InspectorWidgetLib::fit_tab_strip(const QVariantList& caption_widths, double strip_width, double edge,
                                              double spacing) const {
    std::vector<double> captions;
    // A width that cannot be converted becomes 0 and still takes its place, so the captions keep
    // their order.
    for (const QVariant& width : caption_widths) captions.push_back(width.toDouble());
    const widgets::TabStripFit fit = widgets::fit_tab_strip(captions, strip_width, edge, spacing);
    QVariantList widths;
    for (const double width : fit.widths) widths << width;
    return {{QStringLiteral("edge"), fit.edge},
            {QStringLiteral("spacing"), fit.spacing},
            {QStringLiteral("padding"), fit.padding},
            {QStringLiteral("caption_scale"), fit.caption_scale},
            {QStringLiteral("widths"), widths}};
}

namespace {

// Writes offset and size of each span in turn, so span i sits at entries 2i and 2i + 1: spans (0,
// 80) and (88, 120) become 0, 80, 88, 120.
QVariantList flat(std::initializer_list<widgets::Span> spans) {
    QVariantList out;
    for (const widgets::Span& span : spans) out << double{span.offset} << double{span.size};
    return out;
}

}  // namespace

QVariantList InspectorWidgetLib::slider_row_cells(float row_width, bool keyframes, float spacing) const {
    const auto c = widgets::slider_row_cells(row_width, keyframes, spacing);
    // Ten numbers in a fixed order: the slider's pair starts at entry 2 and the keyframes pair at
    // entry 8. Moving a cell here shifts the entries for the readers.
    return flat({c.caption, c.slider, c.value_box, c.unit, c.keyframes});
}

double InspectorWidgetLib::slider_row_minimum_width(bool keyframes, float spacing) const {
    return widgets::slider_row_minimum_width(keyframes, spacing);
}

QVariantList InspectorWidgetLib::position_row_cells(float row_width, float spacing) const {
    const auto c = widgets::position_row_cells(row_width, spacing);
    // Four cells give eight numbers, so the keyframes pair starts at entry 6 here, not at 8 as in
    // a slider row.
    return flat({c.caption, c.x_box, c.y_box, c.keyframes});
}

float InspectorWidgetLib::fade_limit(const ClipRow& clip) const { return geometry::fade_limit(clip.row()); }

bool InspectorWidgetLib::playhead_in_clip(const ClipRow& clip, int playhead) const {
    return geometry::playhead_in_clip(clip.row(), playhead);
}

}  // namespace morvane::ui::qt
