#pragma once
// The text inspector's layout, free of Qt: a one-dimensional box solver for
// its rows and its column, the cells of each of its rows, the order and
// height rules of the column's 46 rows, the frame around them, and the
// font-size slider's knob and halo.

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace morvane::ui::widgets {

// No limit on a cell's size.
inline constexpr float kUnbounded = std::numeric_limits<float>::max();

// One cell's size rule along one axis.
struct BoxCell {
    float minimum = 0.0f;
    float maximum = kUnbounded;
    float preferred = 0.0f;
    float stretch = 1.0f;

    friend bool operator==(const BoxCell&, const BoxCell&) = default;
};

// A cell that always gets exactly `size`; it keeps `stretch` for the sums.
constexpr BoxCell fixed_cell(float size, float stretch = 1.0f) { return {size, size, 0.0f, stretch}; }
// A cell that takes whatever its row leaves.
constexpr BoxCell filler_cell() { return {0.0f, kUnbounded, 0.0f, 1.0f}; }
// A caption's cell: at least and preferably its measured size, rounded up
// to whole pixels, never stretching by itself.
BoxCell caption_cell(float measured);

struct Span {
    float offset = 0.0f;
    float size = 0.0f;

    friend bool operator==(const Span&, const Span&) = default;
};

// Cells placed one after another with `spacing` between them: the sums of
// their minima and preferred sizes (each preferred size first kept between
// its cell's bounds) plus the spacings, the sum of the maxima (unbounded once
// any is) and of the stretches.
BoxCell combine_along(std::span<const BoxCell> cells, float spacing);
// Cells side by side across: the largest minimum, the smallest maximum but not
// below that minimum, the largest preferred size and the smallest stretch.
BoxCell combine_across(std::span<const BoxCell> cells);

// Places the cells along `length` from 0. Each starts at its preferred size
// within its bounds; a surplus is shared among the cells that can still grow
// in proportion to their stretch (equally when none of those stretches), a
// shortfall taken back the same way, until it is used up or no cell can move.
// Width that no cell can take stays after the last cell; cells that cannot
// shrink further run past `length`.
std::vector<Span> solve_box(std::span<const BoxCell> cells, float spacing, float length);

// A cell of a row that may give up width when the row is too short for the
// design's sizes. While the row has room every cell keeps at least its
// preferred size and the surplus goes to the cells that can grow, as in
// solve_box. When it has not, cells give up width from their preferred size
// down to their minimum in turns: every cell of the lowest turn first (the
// shortfall shared by stretch), the next turn only once those are at their
// minima, and so on; cells that cannot shrink further run past `length`. A
// cell whose minimum is its preferred size never gives any.
struct YieldingCell {
    BoxCell box;
    int turn = 0;

    friend bool operator==(const YieldingCell&, const YieldingCell&) = default;
};
std::vector<Span> solve_yielding(std::span<const YieldingCell> cells, float spacing, float length);

// The theme's lengths that the inspector's layout reads.
struct TextInspectorMetrics {
    float space_sm = 8.0f;          // section headers, the anchor chips
    float space_md = 10.0f;         // labelled rows, preset tiles, text box inset
    float space_lg = 16.0f;         // row inset, column padding and spacing
    float section_gap = 0.0f;       // between the tab header and the body
    float scrollbar_width = 10.0f;  // kept free beside the column
};

inline constexpr float kTabHeaderHeight = 50.0f;
inline constexpr float kTextBoxHeight = 96.0f;

// The inspector's frame for its width and height: the tab header on top,
// the scrolling body under it, the column of rows centred in the body with
// room for the vertical scroll bar, and the rows inset in the column.
struct TextInspectorFrame {
    float tab_height = 0.0f;
    float body_y = 0.0f;
    float body_height = 0.0f;
    float column_x = 0.0f;
    float column_width = 0.0f;
    float row_x = 0.0f;      // within the column
    float row_width = 0.0f;  // not clamped: narrow panels run rows past the edge
    float editor_x = 0.0f;   // the text box's inner area, within the box
    float editor_width = 0.0f;
    float editor_height = 0.0f;

    friend bool operator==(const TextInspectorFrame&, const TextInspectorFrame&) = default;
};
TextInspectorFrame text_inspector_frame(float width, float height, const TextInspectorMetrics& metrics);

// The rows of the column, top to bottom. The stroke, background and shadow
// rows exist only while their effect is on in the clip's stored style.
enum class TextInspectorRow : std::size_t {
    style_tabs,
    divider_tabs,
    text_box,
    font,
    font_size,
    pattern,
    text_case,
    color,
    spacing,
    alignment,
    wrap,
    divider_preset,
    preset_title,
    preset_strip,
    divider_transform,
    transform_header,
    scale,
    uniform_scale,
    position,
    anchor,
    rotation,
    anchor_chips,
    divider_blend,
    blend_header,
    opacity,
    divider_stroke,
    stroke_header,
    stroke_color,
    stroke_width,
    divider_background,
    background_header,
    background_color,
    background_opacity,
    background_radius,
    divider_glow,
    glow_header,
    glow_tiles,
    glow_intensity,
    glow_range,
    divider_shadow,
    shadow_header,
    shadow_color,
    shadow_opacity,
    shadow_blur,
    shadow_distance,
    save_preset,
};
inline constexpr std::size_t kTextInspectorRowCount = 46;

// The rows with their own horizontal layout, and the cells of each.
enum class TextInspectorLine {
    font,           // caption, drop-down
    font_size,      // caption, slider, size box
    pattern,        // caption, three chips, filler
    text_case,      // caption, three chips, filler
    color,          // caption, colour button, filler
    spacing,        // caption, two number boxes, filler
    alignment,      // caption, six chips, filler
    wrap,           // caption, one chip, filler
    uniform_scale,  // caption, filler, switch
    anchor_chips,   // five chips, filler
    glow_tiles,     // two tiles
    glow_value,     // caption, value box ("Intensity", "Range")
    effect_color,   // caption, colour button, filler (stroke, background, shadow)
    save_preset,    // filler, button
};
// The cells at the design's sizes, `line_spacing` apart.
std::vector<BoxCell> line_cells(TextInspectorLine line);
std::vector<BoxCell> line_cells_across(TextInspectorLine line);
float line_spacing(TextInspectorLine line, const TextInspectorMetrics& metrics);
// Each cell's place in a row `row_width` wide. A row too short for the
// design's sizes first drops the gap before its trailing filler; then the
// number boxes of "Spacing" give up width, and in the chip rows the gaps
// between the chips shrink to kMinChipGap before the caption gives up width.
// Chips, buttons and switches always keep their size.
std::vector<Span> solve_line(TextInspectorLine line, float row_width, const TextInspectorMetrics& metrics);
inline constexpr float kMinChipGap = 2.0f;

// The three sub-tabs share the row by their captions' measured widths, 1 apart.
std::vector<Span> solve_style_tabs(std::span<const float> caption_widths, float row_width);

// A section header: the enable box when the section has one, the title area
// taking the rest, and the action area as wide as its caption plus space_sm.
struct SectionHeaderLayout {
    std::optional<Span> box;
    Span title;
    Span action;
    Span title_text;  // within the title area

    friend bool operator==(const SectionHeaderLayout&, const SectionHeaderLayout&) = default;
};
SectionHeaderLayout solve_section_header(float row_width, bool has_box, float title_width, float action_width,
                                         const TextInspectorMetrics& metrics);

// The preset strip's eight 50-wide tiles and its content width.
std::vector<Span> solve_preset_strip(const TextInspectorMetrics& metrics);
float preset_strip_content_width(const TextInspectorMetrics& metrics);

// What the column needs besides the fixed rules: which effect sections are
// on and the "Preset style" title's measured height.
struct TextInspectorColumnInputs {
    bool stroke = false;
    bool background = false;
    bool shadow = false;
    float preset_title_height = 0.0f;
};
// Each row's height rule; an absent conditional row has none.
std::array<std::optional<BoxCell>, kTextInspectorRowCount> text_inspector_rows(const TextInspectorColumnInputs& in);

// The column's height rule: the present rows, space_lg between them and above
// and below them; no maximum, since the rows stand at the top.
BoxCell column_constraint(std::span<const std::optional<BoxCell>> rows, float padding, float spacing);
// Each present row's y and height in a column `height` high; absent rows have
// none. Height beyond what the rows ask for stays below the last row.
std::vector<std::optional<Span>> place_column(std::span<const std::optional<BoxCell>> rows, float padding,
                                              float spacing, float height);

// The font-size slider: sizes 8 to 240 along a track 14 shorter than the
// slider; a size that is not a number shows as 240.
inline constexpr double kFontSizeMin = 8.0;
inline constexpr double kFontSizeMax = 240.0;
double font_size_shown(double size);
double font_size_knob_x(double slider_width, double size);
// The pointer is over the 14 x 14 knob (bounds included); false for a
// position that is not a number.
bool font_size_knob_hovered(double x, double y, double knob_x);
// The ring's target side: 26 while dragging, else 22 while hovered or
// focused, else 0.
double font_size_halo(bool dragging, bool hovered, bool focused);
// The size that an assistive technology's typed value sets, or none when the
// text is not a number (digits with an optional sign, fraction and exponent,
// or inf, infinity or nan in any case; nothing around them) or when it is
// within 1e-6 of `current`. The value is read in single precision and held
// to 8..240.
std::optional<double> font_size_typed(double current, std::string_view text);
// What an effect's percent row stores: the percent held to at most 100, then
// to at least 0, as a fraction; a value that is not a number stores 1.
float effect_fraction(double percent);
// The text box's scroll offset (0 or below: how far its text is moved up)
// that keeps the cursor line in sight: the cursor's top `cursor_y` stays at
// least 8 below the top of the `visible` height and 24 above its bottom,
// without scrolling past the text, `text_height` high.
double text_box_offset(double offset, double cursor_y, double visible, double text_height);

}  // namespace morvane::ui::widgets
