#pragma once
// The numbers of the inspector rows, free of Qt: the slider's clamp, thumb
// position and pointer mapping, how a value is written in a value box, which
// typed texts count as numbers, where the cells of the slider and position
// rows stand, and how the keyframe control looks for a parameter's keyframe
// state at the playhead.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morvane/interface/widgets/text_inspector_layout.hpp"

namespace morvane::ui::widgets {

// Two slider values closer than this are the same value: setting it again
// reports nothing.
inline constexpr double kSliderValueTolerance = 1e-6;
// The thumb's diameter; the track leaves half of it free at either end.
inline constexpr double kSliderThumbSize = 14.0;

// Limits `value` to `maximum`, then raises it to `minimum`. A value that is
// not a number gives `maximum`; with `maximum` below `minimum` every value
// gives `minimum`.
double slider_clamp(double value, double minimum, double maximum);
// Whether `a` and `b` are the same slider value.
bool slider_same_value(double a, double b);
// Where the thumb sits along the track, 0..1; 0 for an empty or inverted range.
double slider_position(double value, double minimum, double maximum);
// The value a press at `x` in a slider cell `cell_width` wide jumps to.
double slider_press_value(double minimum, double maximum, double x, double cell_width);
// The value a drag reaches `dx` pixels from its press, the thumb's travel
// being the cell less the thumb.
double slider_drag_value(double press_value, double minimum, double maximum, double dx, double cell_width);
// The step assistive tools are told: the row's step, or a hundredth of the
// range when that is finer.
double slider_accessible_step(double step, double minimum, double maximum);

// The value box's text: `value` rounded to 0, 1 or (for any other count) 2
// decimals, halves away from zero, in its shortest form ("1.5", "3", "-3").
std::string format_slider_value(double value, int decimals);
// A number box's text: `value` rounded to a whole number, halves away from zero.
std::string format_whole_number(double value);

// The number a typed text stands for: optional sign, digits with an optional
// decimal point (a leading or trailing point allowed) and an optional
// exponent, with spaces or tabs around it and nothing else (no blanks
// inside, separators or words). Texts whose value is not finite give
// nothing.
std::optional<double> parse_decimal(std::string_view text);
// The same in single precision: a text beyond its range gives nothing rather
// than an infinite value.
std::optional<float> parse_decimal_float(std::string_view text);

// The shared rows' fixed cells.
inline constexpr float kRowCaptionWidth = 96.0f;
inline constexpr float kValueBoxWidth = 62.0f;
inline constexpr float kUnitWidth = 20.0f;
inline constexpr float kKeyframeControlWidth = 62.0f;
inline constexpr float kNumberBoxWidth = 92.0f;
// Below this the slider's thumb has too little travel to be dragged to a
// value; a row too short to give it this much takes it from the value box.
inline constexpr float kSliderUsableWidth = 64.0f;
// The value box still shows "-1920" whole at this width.
inline constexpr float kValueBoxMinWidth = 48.0f;

// A slider row's cells, `spacing` apart: caption, slider, value box, unit
// and, when shown, the keyframe control (none: size 0 at the row's end).
// The caption, unit and keyframe control keep their sizes; the slider takes
// the surplus. A row too short for a usable slider first narrows the value
// box to kValueBoxMinWidth, then the slider gives up the rest.
struct SliderRowCells {
    Span caption, slider, value_box, unit, keyframes;

    friend bool operator==(const SliderRowCells&, const SliderRowCells&) = default;
};
SliderRowCells slider_row_cells(float row_width, bool keyframes, float spacing);
// The narrowest such row before cells run past its end.
float slider_row_minimum_width(bool keyframes, float spacing);

// A position row's cells: caption, "X" box, "Y" box and the keyframe control
// flush with the row's right edge, `spacing` apart; an empty filler before
// the control takes any surplus. A row too short for the boxes' 92 first
// drops the filler's gap, then narrows both boxes alike, so the keyframe
// control stays inside the row.
struct PositionRowCells {
    Span caption, x_box, y_box, keyframes;

    friend bool operator==(const PositionRowCells&, const PositionRowCells&) = default;
};
PositionRowCells position_row_cells(float row_width, float spacing);

// The diamond of a keyframe control.
enum class DiamondLook {
    filled_accent,  // a keyframe lies at the playhead
    hollow_accent,  // the parameter has keyframes, none at the playhead
    hollow_muted,   // the parameter has no keyframes
};

// What a keyframe control shows for a parameter's keyframe state.
struct KeyframeLook {
    bool previous_live = false;  // the left arrow can jump
    bool next_live = false;      // the right arrow can jump
    DiamondLook diamond = DiamondLook::hollow_muted;
    bool easing_live = false;      // the "~" shows and opens the easing list
    bool easing_accented = false;  // the keyframe's easing is not linear

    friend bool operator==(const KeyframeLook&, const KeyframeLook&) = default;
};

KeyframeLook keyframe_look(std::int32_t easing, std::int32_t prev_tick, std::int32_t next_tick, bool animated,
                           bool on_keyframe);
// Whether the easing list's row `row` is the keyframe's easing; a curve the
// list does not offer (bezier) matches no row.
bool easing_row_current(int row, std::int32_t easing);

// The easing list: its labels in easing-code order, and its size.
inline constexpr std::string_view kEasingLabels[] = {"Linear", "Ease in", "Ease out", "Ease in & out"};
inline constexpr double kEasingPopupWidth = 120.0;
inline constexpr double kEasingRowHeight = 26.0;
// The easing popup's height: its list (the rows and their padding) with the
// padding added once more, 136 for the theme's 8 px.
double easing_popup_height(double padding);

// The offset of a sideways strip (a tab header) that shows the span from
// `start` to `end` of its content whole, with `margin` beside it where the
// content has room, moving as little as possible from `offset`; always
// within 0 .. content_width - view_width. A span wider than the view shows
// its start.
double reveal_offset(double offset, double view_width, double content_width, double start, double end, double margin);

// A tab strip's tabs fitted to its width: each tab is its caption with
// kTabPadding beside it, `spacing` between tabs and `edge` at each end of the
// strip, while the strip has room. A shorter strip first takes padding away
// evenly, down to kTabMinPadding a tab; then the gaps between tabs go and the
// margins halve; then every caption shrinks by one factor, so every tab stays
// whole. Captions shrink no further than kTabMinCaptionScale, still
// readable; a strip too short even then overflows (and scrolls).
inline constexpr double kTabPadding = 28.0;
inline constexpr double kTabMinPadding = 12.0;
inline constexpr double kTabMinCaptionScale = 0.5;
struct TabStripFit {
    double edge = 0.0;             // at each end of the strip
    double spacing = 0.0;          // between tabs
    double padding = kTabPadding;  // beside each caption, both sides together
    double caption_scale = 1.0;    // at most 1
    std::vector<double> widths;    // of each tab, padding included

    friend bool operator==(const TabStripFit&, const TabStripFit&) = default;
};
TabStripFit fit_tab_strip(std::span<const double> caption_widths, double strip_width, double edge, double spacing);

}  // namespace morvane::ui::widgets
