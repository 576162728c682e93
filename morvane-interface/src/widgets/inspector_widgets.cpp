/*
 * Holds the arithmetic behind the inspector's controls, apart from any drawing: slider values and
 * positions, the widths of row cells, number text in both directions, keyframe looks, scrolling
 * and tab fitting. The functions keep no state, so each result follows from the arguments alone.
 * Press and drag results are not limited to the slider's range here; slider_clamp does that.
 */
#include "morvane/interface/widgets/inspector_widgets.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

namespace morvane::ui::widgets {

double slider_clamp(double value, double minimum, double maximum) {
    // fmin and fmax prefer the number over a NaN, which gives the maximum
    // for a value that is not a number.
    return std::fmax(std::fmin(value, maximum), minimum);
}

bool slider_same_value(double a, double b) { return std::fabs(a - b) < kSliderValueTolerance; }

double slider_position(double value, double minimum, double maximum) {
    // An empty, reversed or NaN range has no position to show and would otherwise divide by zero
    // or worse, so the thumb rests at the start.
    if (!(maximum > minimum)) return 0.0;
    const double position = (value - minimum) / (maximum - minimum);
    return std::clamp(std::isnan(position) ? 0.0 : position, 0.0, 1.0);
}

// The fraction is taken over the full cell width: x 50 in a cell of 200 on a range of 0 to 80
// gives 20. An x outside the cell gives a value outside the range.
double slider_press_value(double minimum, double maximum, double x, double cell_width) {
    const double fraction = cell_width > 0.0 ? x / cell_width : 0.0;
    return minimum + (maximum - minimum) * fraction;
}

double slider_drag_value(double press_value, double minimum, double maximum, double dx, double cell_width) {
    // The thumb can travel only the cell's width less its own, so dividing by that distance keeps
    // it under the pointer during a drag. A cell no wider than the thumb leaves the value where it
    // was pressed.
    const double travel = cell_width - kSliderThumbSize;
    const double fraction = travel > 0.0 ? dx / travel : 0.0;
    return press_value + (maximum - minimum) * fraction;
}

double slider_accessible_step(double step, double minimum, double maximum) {
    // A step of 5 on a range of 0 to 100 is cut to 1, so at least a hundred steps cross the range.
    return std::min(step, (maximum - minimum) / 100.0);
}

// The spans are read back by index, so the order of the cells must match the order of the fields
// in the result. The optional keyframe cell comes last to leave the other indexes alone.
SliderRowCells slider_row_cells(float row_width, bool keyframes, float spacing) {
    enum Turn { value_box, slider };
    std::vector<YieldingCell> cells{
        {fixed_cell(kRowCaptionWidth, 0.0f), value_box},
        {{0.0f, kUnbounded, kSliderUsableWidth, 1.0f}, slider},
        {{kValueBoxMinWidth, kValueBoxWidth, kValueBoxWidth, 0.0f}, value_box},
        {fixed_cell(kUnitWidth, 0.0f), value_box},
    };
    if (keyframes) cells.push_back({fixed_cell(kKeyframeControlWidth, 0.0f), value_box});
    const auto spans = solve_yielding(cells, spacing, row_width);
    SliderRowCells out{spans[0], spans[1], spans[2], spans[3], {}};
    // Without the control its span is empty and sits at the end of the unit cell, so the offset
    // stays meaningful.
    out.keyframes = keyframes ? spans[4] : Span{spans[3].offset + spans[3].size, 0.0f};
    return out;
}

float slider_row_minimum_width(bool keyframes, float spacing) {
    // The slider may shrink to nothing and adds no width, but the three gaps between the four
    // cells still count. The keyframe control brings a fourth gap.
    const float fixed = kRowCaptionWidth + kValueBoxMinWidth + kUnitWidth + 3.0f * spacing;
    return fixed + (keyframes ? spacing + kKeyframeControlWidth : 0.0f);
}

PositionRowCells position_row_cells(float row_width, float spacing) {
    enum Turn { filler_gap, boxes };
    const BoxCell box{0.0f, kNumberBoxWidth, kNumberBoxWidth, 1.0f};
    const BoxCell gap = fixed_cell(spacing, 0.0f);
    // The gaps are cells, so that the filler's can go first.
    const std::array<YieldingCell, 9> cells{{
        {fixed_cell(kRowCaptionWidth, 0.0f), boxes},
        {gap, boxes},
        {box, boxes},
        {gap, boxes},
        {box, boxes},
        {gap, boxes},
        {filler_cell(), filler_gap},
        {{0.0f, spacing, spacing, 0.0f}, filler_gap},
        {fixed_cell(kKeyframeControlWidth, 0.0f), boxes},
    }};
    // Spacing is passed as 0 because the gaps are already cells; passing it again would count it
    // twice. Indexes 0, 2, 4 and 8 pick out the caption, the two boxes and the keyframe control.
    const auto spans = solve_yielding(cells, 0.0f, row_width);
    return {spans[0], spans[2], spans[4], spans[8]};
}

namespace {

// The shortest text that reads back as `value`, never with an exponent.
std::string shortest_fixed(double value) {
    if (value == 0.0) value = 0.0;  // no "-0"
    // Fixed notation can be long: the largest double has 309 whole digits, and the smallest ones
    // take over 320 characters.
    std::array<char, 400> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    if (error != std::errc{}) return {};
    return std::string(buffer.data(), end);
}

}  // namespace

std::string format_slider_value(double value, int decimals) {
    double rounded = 0.0;
    if (decimals == 0) {
        rounded = std::round(value);
    } else if (decimals == 1) {
        rounded = std::round(value * 10.0) / 10.0;
    } else {
        rounded = std::round(value * 100.0) / 100.0;
    }
    return shortest_fixed(rounded);
}

std::string format_whole_number(double value) { return shortest_fixed(std::round(value)); }

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The length of the run of digits at `at`.
std::size_t digits_at(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && is_digit(text[end])) ++end;
    return end - at;
}

// Whether the whole text follows the number grammar.
bool reads_as_decimal(std::string_view text) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t whole = digits_at(text, at);
    at += whole;
    std::size_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        fraction = digits_at(text, at);
        at += fraction;
    }
    // Digits may be missing on one side of the point but not on both: "5." and ".5" pass, "." and
    // "-" do not.
    if (whole + fraction == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        const std::size_t exponent = digits_at(text, at);
        // An exponent mark must be followed by digits, so "1e" and "1e+" are refused.
        if (exponent == 0) return false;
        at += exponent;
    }
    return at == text.size();
}

}  // namespace

std::optional<double> parse_decimal(std::string_view text) {
    // A space typed before or after the number (a Space meant for the
    // player while the box held the keys) leaves it the same number.
    const std::size_t first = text.find_first_not_of(" \t");
    text = first == std::string_view::npos ? std::string_view()
                                           : text.substr(first, text.find_last_not_of(" \t") - first + 1);
    // The grammar is checked first because from_chars would also take "inf" and "nan". It also
    // refuses empty text, which makes the calls to front() below valid, and "+-5", which would
    // read as -5 once its plus is gone.
    if (!reads_as_decimal(text)) return std::nullopt;
    // from_chars takes no plus sign.
    if (text.front() == '+') text.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out of range means beyond a double; underflow reads as zero.
    if (error == std::errc::result_out_of_range) {
        // from_chars reports overflow and underflow with the same error, so the sign of the
        // exponent decides: "1e-400" gives 0 and "1e400" gives nothing. The grammar guarantees a
        // character after the e.
        const std::size_t e = text.find_first_of("eE");
        if (e == std::string_view::npos || text.substr(e + 1).front() != '-') return std::nullopt;
        return text.front() == '-' ? -0.0 : 0.0;
    }
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<float> parse_decimal_float(std::string_view text) {
    const std::optional<double> value = parse_decimal(text);
    // The range is checked before the cast, since converting a double beyond float's range is
    // undefined. "1e39" is a fine double but is refused here.
    if (!value || std::fabs(*value) > static_cast<double>(std::numeric_limits<float>::max())) return std::nullopt;
    return static_cast<float>(*value);
}

KeyframeLook keyframe_look(std::int32_t easing, std::int32_t prev_tick, std::int32_t next_tick, bool animated,
                           bool on_keyframe) {
    KeyframeLook look;
    // A negative tick stands for no keyframe on that side; tick 0 is a real one.
    look.previous_live = prev_tick >= 0;
    look.next_live = next_tick >= 0;
    // Being on a keyframe outranks being animated, so the filled diamond is chosen first.
    look.diamond = on_keyframe ? DiamondLook::filled_accent
                   : animated  ? DiamondLook::hollow_accent
                               : DiamondLook::hollow_muted;
    look.easing_live = on_keyframe;
    look.easing_accented = easing != 0;
    return look;
}

bool easing_row_current(int row, std::int32_t easing) { return row == easing; }

double easing_popup_height(double padding) {
    // The list's preferred height carries its own padding, and the popup adds
    // the same again around it; the space left over stays below the rows.
    const double list = static_cast<double>(std::size(kEasingLabels)) * kEasingRowHeight + 2.0 * padding;
    return list + 2.0 * padding;
}

// Moves the offset only as far as needed to bring the item and its margin into view. With a view
// of 100, content of 300, offset 0, an item from 120 to 160 and margin 10, the result is 170 - 100
// = 70.
double reveal_offset(double offset, double view_width, double content_width, double start, double end, double margin) {
    const double last = std::max(content_width - view_width, 0.0);
    double wanted = std::clamp(offset, 0.0, last);
    if (end + margin > wanted + view_width) wanted = end + margin - view_width;
    // The start is tested last, so it wins when the item is wider than the view.
    if (start - margin < wanted) wanted = start - margin;
    return std::clamp(wanted, 0.0, last);
}

// Shares the strip among the tabs by giving way in stages: first the padding shrinks, then the
// spacing goes and the edge halves, and last the captions are scaled down. No captions give no
// widths.
TabStripFit fit_tab_strip(std::span<const double> caption_widths, double strip_width, double edge, double spacing) {
    TabStripFit fit{.edge = edge, .spacing = spacing};
    if (caption_widths.empty()) return fit;
    const auto count = static_cast<double>(caption_widths.size());
    double captions = 0.0;
    for (const double width : caption_widths) captions += std::max(width, 0.0);
    // What the captions and their padding may take.
    const auto room = [&] { return std::max(strip_width - 2.0 * fit.edge - (count - 1.0) * fit.spacing, 0.0); };
    // Captions of 40 and 60 in a strip of 200 with edge 10 and spacing 5 have a room of 175, which
    // leaves 37.5 of padding each before the limits apply.
    fit.padding = std::clamp((room() - captions) / count, kTabMinPadding, kTabPadding);
    if (captions + count * fit.padding > room()) {
        fit.spacing = 0.0;
        fit.edge = edge / 2.0;
        if (captions > 0.0) {
            // The padding is already at its minimum on this path. The scale has a lower limit, so
            // the tabs can still be wider than a very narrow strip.
            fit.caption_scale = std::clamp((room() - count * kTabMinPadding) / captions, kTabMinCaptionScale, 1.0);
        }
    }
    for (const double width : caption_widths) {
        fit.widths.push_back(std::max(width, 0.0) * fit.caption_scale + fit.padding);
    }
    return fit;
}

}  // namespace morvane::ui::widgets
