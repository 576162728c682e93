/*
 * Exposes the speed and ramp rules of the widgets and geometry code to Qt callers, converting only
 * the argument and result types. The preset label lists are built once, in the constructor; the
 * other methods compute their result anew on each call and keep no state.
 */
#include "morvane/ui/qt/speed_rules.hpp"

#include <string_view>

#include "morvane/interface/geometry/inspector.hpp"
#include "morvane/interface/widgets/speed.hpp"

namespace morvane::ui::qt {
namespace {

// The size is passed explicitly because a string_view need not end in a null character.
QString from_view(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

SpeedLib::SpeedLib(QObject* parent) : QObject(parent) {
    // Labels keep the order of the preset table, so an index into the list is also an index into
    // the table.
    for (const widgets::SpeedPreset& preset : widgets::kSpeedPresets) rate_labels_.push_back(from_view(preset.label));
    for (const widgets::RampPreset& preset : widgets::kRampPresets) ramp_labels_.push_back(from_view(preset.label));
}

QString SpeedLib::label_of(double speed) const { return from_view(widgets::speed_preset_label(speed)); }

// Looks the label up separately from den_of, so both must be given the same label to form one
// fraction.
int SpeedLib::num_of(const QString& label) const { return widgets::speed_preset_fraction(label.toStdString()).num; }

int SpeedLib::den_of(const QString& label) const { return widgets::speed_preset_fraction(label.toStdString()).den; }

SpeedFractionRecord SpeedLib::reverse_fraction(double speed) const {
    const widgets::SpeedFraction fraction = widgets::reverse_fraction(speed);
    return {fraction.num, fraction.den};
}

QString SpeedLib::ramp_key(const QString& label) const {
    return from_view(widgets::ramp_preset_key(label.toStdString()));
}

QString SpeedLib::ramp_label_of(const ClipRow& clip) const {
    return from_view(geometry::ramp_preset_label(clip.row()));
}

double SpeedLib::speed_height(double speed) const { return widgets::ramp_speed_height(speed); }

double SpeedLib::bar_x(int index, double view_width) const { return widgets::ramp_bar(index, 0.0, view_width).x; }

// Measured on bar 0, so it fits the other bars only while ramp_bar gives them equal widths.
double SpeedLib::bar_width(double view_width) const { return widgets::ramp_bar(0, 0.0, view_width).width; }

double SpeedLib::handle_x(double tick, double view_width) const { return widgets::ramp_handle_x(tick, view_width); }

double SpeedLib::handle_y(double speed) const { return widgets::ramp_handle_y(speed); }

double SpeedLib::drag_speed(double pointer_y) const { return widgets::ramp_drag_speed(pointer_y); }

QString SpeedLib::effective_speed_text(float average) const {
    return QString::fromStdString(widgets::effective_speed_text(average));
}

}  // namespace morvane::ui::qt
