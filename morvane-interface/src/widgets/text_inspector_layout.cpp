/*
 * Computes offsets and sizes for a text inspector panel and draws nothing. Rows and columns are
 * lists of cells with a minimum, maximum, preferred size and stretch; solve_box starts from the
 * preferred sizes, lets share spread the surplus or shortfall, and stacks the result into spans.
 * Widths run from line_cells through solve_line, while heights run from line_cells_across through
 * text_inspector_rows to place_column. The remaining functions map font size, effect percentages
 * and the text box's scroll offset to usable values. Nothing is kept between calls, so results
 * depend on the arguments alone.
 */
#include "morvane/interface/widgets/text_inspector_layout.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace morvane::ui::widgets {
namespace {

// Below this a surplus or shortfall counts as used up.
constexpr float kLayoutEpsilon = 1e-4f;

// The fixed sizes of the row elements.
constexpr float kCaptionWidth = 96.0f;
constexpr float kControlHeight = 28.0f;
constexpr float kChipWidth = 32.0f;
constexpr float kColorButtonWidth = 104.0f;
constexpr float kNumberBoxWidth = 92.0f;
constexpr float kSizeBoxWidth = 56.0f;
constexpr float kSwitchWidth = 42.0f;
constexpr float kSwitchHeight = 22.0f;
constexpr float kGlowTileSize = 78.0f;
constexpr float kSaveButtonWidth = 116.0f;
constexpr float kEnableBoxSize = 14.0f;
constexpr float kTabsHeight = 30.0f;
constexpr float kDividerHeight = 1.0f;
constexpr float kPresetTileSize = 50.0f;
constexpr int kPresetTileCount = 8;
constexpr float kHeaderHeight = 24.0f;
constexpr float kKnobSize = 14.0f;
// Equals (kControlHeight - kKnobSize) / 2, here (28 - 14) / 2, which centres the knob in a
// control. It is a literal of its own, so a change to either size has to be carried over by hand.
constexpr double kKnobTop = 7.0;

// Testing before adding keeps the sum from passing kUnbounded, so an unbounded part makes the
// whole exactly unbounded.
float add_bounded(float a, float b) { return a >= kUnbounded - b ? kUnbounded : a + b; }

// The minimum wins over a smaller maximum: minimum 50, maximum 20 and preferred 30 give 50.
float clamp_preferred(const BoxCell& cell) {
    return std::max(std::min(cell.preferred, std::max(cell.maximum, cell.minimum)), cell.minimum);
}

// Shares `amount` (positive: grow, negative: shrink) among the cells that
// can still move, by stretch; returns what is left.
float share(std::vector<float>& sizes, std::span<const BoxCell> cells, float amount) {
    // Works in rounds, because a cell that reaches its limit leaves part of its share for the
    // others. With 100 to add, equal stretch and room for only 20 in the first of two cells, round
    // one adds 20 and 50, and round two gives the remaining 30 to the second.
    const bool grow = amount > 0.0f;
    while (std::abs(amount) > kLayoutEpsilon) {
        const auto room = [&](std::size_t i) {
            return grow ? std::max(cells[i].maximum, cells[i].minimum) - sizes[i] : sizes[i] - cells[i].minimum;
        };
        // Counted afresh each round, so cells already at their limit no longer weigh on the
        // shares.
        float stretch_total = 0.0f;
        std::size_t movable = 0;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (room(i) > kLayoutEpsilon) {
                ++movable;
                stretch_total += std::max(cells[i].stretch, 0.0f);
            }
        }
        if (movable == 0) break;
        float moved = 0.0f;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (room(i) <= kLayoutEpsilon) continue;
            // Cells without stretch move only once no stretching cell has room left; then they
            // share equally.
            const float part = stretch_total > 0.0f ? std::max(cells[i].stretch, 0.0f) / stretch_total
                                                    : 1.0f / static_cast<float>(movable);
            const float step = std::min(std::abs(amount) * part, room(i));
            sizes[i] += grow ? step : -step;
            moved += step;
        }
        // Ends the loop when a round makes no real progress, which rounding could otherwise repeat
        // forever.
        if (moved <= kLayoutEpsilon) break;
        amount += grow ? -moved : moved;
    }
    return amount;
}

std::vector<Span> stack(std::span<const float> sizes, float spacing, float start) {
    std::vector<Span> spans;
    spans.reserve(sizes.size());
    float at = start;
    for (const float size : sizes) {
        spans.push_back({at, size});
        at += size + spacing;
    }
    return spans;
}

std::vector<BoxCell> chips(std::size_t count) { return std::vector<BoxCell>(count, fixed_cell(kChipWidth, 0.0f)); }

std::vector<BoxCell> caption_then(std::vector<BoxCell> rest) {
    rest.insert(rest.begin(), fixed_cell(kCaptionWidth, 0.0f));
    return rest;
}

}  // namespace

// Rounds up so that a caption is not cut by a fraction: 41.2 becomes 42. NaN and negative
// measurements become 0. The maximum is open but the stretch is 0, so a caption grows only when no
// stretching neighbour can.
BoxCell caption_cell(float measured) {
    const float size = std::isnan(measured) ? 0.0f : std::max(std::ceil(measured), 0.0f);
    return {size, kUnbounded, size, 0.0f};
}

BoxCell combine_along(std::span<const BoxCell> cells, float spacing) {
    // Returning early also keeps size() - 1 from wrapping around, since the count is unsigned.
    if (cells.empty()) return {0.0f, kUnbounded, 0.0f, 0.0f};
    const float gaps = spacing * static_cast<float>(cells.size() - 1);
    // The gaps cannot give way, so they count towards all three sizes: cells preferring 50 and 30
    // with spacing 8 prefer 88 together.
    BoxCell out{gaps, gaps, gaps, 0.0f};
    for (const BoxCell& cell : cells) {
        out.minimum += cell.minimum;
        out.preferred += clamp_preferred(cell);
        out.maximum = add_bounded(out.maximum, cell.maximum);
        out.stretch += cell.stretch;
    }
    return out;
}

// Side by side, the cells share one extent, so the largest minimum and the smallest maximum hold.
// The smallest stretch wins too, which lets a single cell with stretch 0 keep the whole row from
// stretching.
BoxCell combine_across(std::span<const BoxCell> cells) {
    BoxCell out{0.0f, kUnbounded, 0.0f, cells.empty() ? 0.0f : kUnbounded};
    for (const BoxCell& cell : cells) {
        out.minimum = std::max(out.minimum, cell.minimum);
        out.maximum = std::min(out.maximum, cell.maximum);
        out.preferred = std::max(out.preferred, cell.preferred);
        out.stretch = std::min(out.stretch, cell.stretch);
    }
    // Cells can disagree: ranges 28 to 28 and 22 to 22 give minimum 28 and maximum 22. Raising the
    // maximum to 28 keeps the range valid and cuts no cell below its minimum.
    out.maximum = std::max(out.maximum, out.minimum);
    return out;
}

std::vector<Span> solve_box(std::span<const BoxCell> cells, float spacing, float length) {
    std::vector<float> sizes;
    sizes.reserve(cells.size());
    for (const BoxCell& cell : cells) sizes.push_back(clamp_preferred(cell));
    if (!cells.empty()) {
        float used = spacing * static_cast<float>(cells.size() - 1);
        for (const float size : sizes) used += size;
        // The leftover is dropped. If even the minimums do not fit, the spans run past length; if
        // every cell is at its maximum, the end of the length stays empty.
        share(sizes, cells, length - used);
    }
    return stack(sizes, spacing, 0.0f);
}

// Shrinks cells in the order of their turn, lowest first, instead of all together as solve_box
// does. With no spacing, a cell of 0 to 12 on turn 0 and one of 0 to 92 on turn 1, a length of 80
// takes the first to 0 and the second to 80.
std::vector<Span> solve_yielding(std::span<const YieldingCell> cells, float spacing, float length) {
    // With room nobody goes below its preferred size.
    std::vector<BoxCell> boxes;
    boxes.reserve(cells.size());
    for (const YieldingCell& c : cells) {
        const float preferred = clamp_preferred(c.box);
        boxes.push_back({preferred, std::max(c.box.maximum, preferred), preferred, c.box.stretch});
    }
    // Each box has its preferred size as minimum here, so this asks whether all the preferred
    // sizes fit. If they do, solve_box only has growth to hand out.
    if (combine_along(boxes, spacing).minimum <= length) return solve_box(boxes, spacing, length);

    std::vector<int> turns;
    for (const YieldingCell& c : cells) turns.push_back(c.turn);
    // Each distinct turn gets one pass, so turn numbers may repeat or skip values.
    std::ranges::sort(turns);
    turns.erase(std::unique(turns.begin(), turns.end()), turns.end());
    for (const int turn : turns) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const YieldingCell& c = cells[i];
            const float preferred = clamp_preferred(c.box);
            // Earlier turns are pinned at their minimum and later ones at their preferred size, so
            // only cells of the current turn can move. Their maximum is the preferred size, since
            // a short row has nothing to grow into.
            if (c.turn < turn)
                boxes[i] = fixed_cell(c.box.minimum, c.box.stretch);
            else if (c.turn == turn)
                boxes[i] = {c.box.minimum, preferred, preferred, c.box.stretch};
            else
                boxes[i] = fixed_cell(preferred, c.box.stretch);
        }
        // Stops at the first turn that frees enough. If none does, the last pass leaves everything
        // at its minimum and the spans overrun length.
        if (combine_along(boxes, spacing).minimum <= length) break;
    }
    return solve_box(boxes, spacing, length);
}

TextInspectorFrame text_inspector_frame(float width, float height, const TextInspectorMetrics& m) {
    TextInspectorFrame f;
    // The tab header keeps its 50 while the body takes whatever is left.
    const std::array<BoxCell, 2> outer{fixed_cell(kTabHeaderHeight), BoxCell{}};
    const auto spans = solve_box(outer, m.section_gap, height);
    f.tab_height = spans[0].size;
    f.body_y = spans[1].offset;
    f.body_height = spans[1].size;
    f.column_width = std::max(width - m.scrollbar_width, 0.0f);
    // Centres the column, so half of the scrollbar's width is free on each side: width 320 with a
    // scrollbar of 10 gives a column of 310 at 5.
    f.column_x = static_cast<float>((static_cast<double>(width) - f.column_width) / 2.0);
    f.row_x = m.space_lg;
    f.row_width = f.column_width - 2.0f * m.space_lg;
    f.editor_x = m.space_md;
    // The editor is inset by space_md on both sides, in width and height alike; a panel too small
    // for the insets gets 0 rather than a negative size.
    f.editor_width = std::max(f.row_width - 2.0f * m.space_md, 0.0f);
    f.editor_height = std::max(kTextBoxHeight - 2.0f * m.space_md, 0.0f);
    return f;
}

// The order matters twice. solve_line returns one span per cell in this order, and it recognises
// chips, number boxes and a trailing filler by comparing whole cells, so a cell changed here must
// be changed in those comparisons too.
std::vector<BoxCell> line_cells(TextInspectorLine line) {
    switch (line) {
        case TextInspectorLine::font: return caption_then({filler_cell()});
        case TextInspectorLine::font_size: return caption_then({filler_cell(), fixed_cell(kSizeBoxWidth)});
        case TextInspectorLine::pattern:
        case TextInspectorLine::text_case: {
            auto cells = caption_then(chips(3));
            cells.push_back(filler_cell());
            return cells;
        }
        case TextInspectorLine::color:
        case TextInspectorLine::effect_color: return caption_then({fixed_cell(kColorButtonWidth), filler_cell()});
        case TextInspectorLine::spacing:
            return caption_then({fixed_cell(kNumberBoxWidth), fixed_cell(kNumberBoxWidth), filler_cell()});
        case TextInspectorLine::alignment: {
            auto cells = caption_then(chips(6));
            cells.push_back(filler_cell());
            return cells;
        }
        case TextInspectorLine::wrap: return caption_then({fixed_cell(kChipWidth, 0.0f), filler_cell()});
        case TextInspectorLine::uniform_scale: return caption_then({filler_cell(), fixed_cell(kSwitchWidth)});
        case TextInspectorLine::anchor_chips: {
            auto cells = chips(5);
            cells.push_back(filler_cell());
            return cells;
        }
        case TextInspectorLine::glow_tiles: return {fixed_cell(kGlowTileSize, 0.0f), fixed_cell(kGlowTileSize, 0.0f)};
        case TextInspectorLine::glow_value: return caption_then({filler_cell()});
        case TextInspectorLine::save_preset: return {filler_cell(), fixed_cell(kSaveButtonWidth, 0.0f)};
    }
    return {};
}

// Feeds only the row height through combine_across, so the list need not match line_cells cell for
// cell: the six alignment chips stand here as one control.
std::vector<BoxCell> line_cells_across(TextInspectorLine line) {
    const BoxCell control = fixed_cell(kControlHeight, 0.0f);
    switch (line) {
        case TextInspectorLine::font:
        case TextInspectorLine::font_size:
        case TextInspectorLine::glow_value: return {control, control};
        case TextInspectorLine::pattern:
        case TextInspectorLine::text_case:
        case TextInspectorLine::color:
        case TextInspectorLine::effect_color:
        case TextInspectorLine::spacing:
        case TextInspectorLine::alignment:
        case TextInspectorLine::wrap:
        case TextInspectorLine::anchor_chips: return {control, control, filler_cell()};
        case TextInspectorLine::uniform_scale: return {control, filler_cell(), fixed_cell(kSwitchHeight, 0.0f)};
        case TextInspectorLine::glow_tiles: return {fixed_cell(kGlowTileSize, 0.0f), fixed_cell(kGlowTileSize, 0.0f)};
        case TextInspectorLine::save_preset: return {filler_cell(), control};
    }
    return {};
}

float line_spacing(TextInspectorLine line, const TextInspectorMetrics& m) {
    switch (line) {
        case TextInspectorLine::anchor_chips: return m.space_sm;
        case TextInspectorLine::save_preset: return 0.0f;
        default: return m.space_md;
    }
}

// Lays out one row so that the least important widths go first when it is too narrow. Gaps and
// cells go into one list for solve_yielding, and the gaps are dropped again from the result.
std::vector<Span> solve_line(TextInspectorLine line, float row_width, const TextInspectorMetrics& m) {
    // The order in which a short row gives up width.
    enum Turn { filler_gap, value_boxes, chip_gaps, caption };
    const bool chip_line = line == TextInspectorLine::pattern || line == TextInspectorLine::text_case ||
                           line == TextInspectorLine::alignment || line == TextInspectorLine::wrap ||
                           line == TextInspectorLine::anchor_chips;
    // The first cell of these three lines is not a caption, so it must not be made to yield as
    // one.
    const bool captioned = line != TextInspectorLine::anchor_chips && line != TextInspectorLine::glow_tiles &&
                           line != TextInspectorLine::save_preset;
    const auto is_chip = [](const BoxCell& cell) { return cell == fixed_cell(kChipWidth, 0.0f); };
    const auto cells = line_cells(line);
    const float spacing = line_spacing(line, m);

    // The gaps become cells of their own, so that they can give way too.
    std::vector<YieldingCell> parts;
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const BoxCell& cell = cells[i];
        if (i > 0) {
            YieldingCell gap{{spacing, spacing, spacing, 0.0f}, filler_gap};
            // The gap before a trailing filler separates nothing visible and may vanish first.
            // Gaps between two chips shrink later, down to kMinChipGap, or not at all if the
            // spacing is already smaller. Other gaps have equal minimum and preferred sizes, so
            // they keep their width on any turn.
            if (i + 1 == cells.size() && cell == filler_cell())
                gap.box.minimum = 0.0f;
            else if (chip_line && is_chip(cells[i - 1]) && is_chip(cell))
                gap = {{std::min(kMinChipGap, spacing), spacing, spacing, 1.0f}, chip_gaps};
            parts.push_back(gap);
        }
        YieldingCell part{cell, filler_gap};
        // Number boxes may shrink to 0, and so may the caption of a chip line, but the caption
        // goes last. Chips never yield and keep their 32.
        if (line == TextInspectorLine::spacing && cell == fixed_cell(kNumberBoxWidth))
            part = {{0.0f, kNumberBoxWidth, kNumberBoxWidth, 1.0f}, value_boxes};
        else if (chip_line && captioned && i == 0)
            part = {{0.0f, kCaptionWidth, kCaptionWidth, 0.0f}, caption};
        // Remembers where the cell lands among the gaps, so that its span can be found after
        // solving.
        shown.push_back(parts.size());
        parts.push_back(part);
    }
    // The spacing is 0 because the gaps are already cells; passing it here would count them twice.
    const auto spans = solve_yielding(parts, 0.0f, row_width);
    std::vector<Span> out;
    out.reserve(shown.size());
    for (const std::size_t at : shown) out.push_back(spans[at]);
    return out;
}

std::vector<Span> solve_style_tabs(std::span<const float> caption_widths, float row_width) {
    std::vector<BoxCell> cells;
    for (const float width : caption_widths) {
        BoxCell cell = caption_cell(width);
        // Equal stretch shares out the surplus equally but does not make the tabs equally wide:
        // captions of 40 and 60 in a row of 121 lose 1 to the gap and become 50 and 70.
        cell.stretch = 1.0f;
        cells.push_back(cell);
    }
    return solve_box(cells, 1.0f, row_width);
}

SectionHeaderLayout solve_section_header(float row_width, bool has_box, float title_width, float action_width,
                                         const TextInspectorMetrics& m) {
    const BoxCell title = caption_cell(title_width);
    // The title area takes the surplus, which pushes the action to the row's right end.
    const BoxCell title_area{title.minimum, kUnbounded, title.preferred, 1.0f};
    const BoxCell action = fixed_cell(caption_cell(action_width).preferred + m.space_sm, 0.0f);
    std::vector<BoxCell> cells;
    if (has_box) cells.push_back(fixed_cell(kEnableBoxSize));
    cells.push_back(title_area);
    cells.push_back(action);
    const auto spans = solve_box(cells, m.space_sm, row_width);
    SectionHeaderLayout out;
    // Advances past the box only if there is one, so title and action are read from the right
    // spans either way.
    std::size_t at = 0;
    if (has_box) out.box = spans[at++];
    out.title = spans[at++];
    out.action = spans[at];
    const std::array<BoxCell, 2> title_row{title, filler_cell()};
    // Solved inside the title area, so this offset counts from the start of out.title, not from
    // the row.
    out.title_text = solve_box(title_row, 0.0f, out.title.size)[0];
    return out;
}

std::vector<Span> solve_preset_strip(const TextInspectorMetrics& m) {
    const std::vector<BoxCell> tiles(kPresetTileCount, fixed_cell(kPresetTileSize));
    // The length is the strip's own preferred width, so nothing is left to share and the tiles
    // stay at 50. With space_md at 8 that is 8 * 50 + 7 * 8 = 456.
    return solve_box(tiles, m.space_md, preset_strip_content_width(m));
}

float preset_strip_content_width(const TextInspectorMetrics& m) {
    const std::vector<BoxCell> tiles(kPresetTileCount, fixed_cell(kPresetTileSize));
    return combine_along(tiles, m.space_md).preferred;
}

// Gives each row's height cell, indexed by TextInspectorRow. A row left empty is not shown;
// place_column stacks by index, so the enum's order is the order on screen.
std::array<std::optional<BoxCell>, kTextInspectorRowCount> text_inspector_rows(const TextInspectorColumnInputs& in) {
    using Row = TextInspectorRow;
    std::array<std::optional<BoxCell>, kTextInspectorRowCount> rows;
    const auto set = [&rows](Row row, BoxCell cell) { rows[static_cast<std::size_t>(row)] = cell; };
    const auto own = [&set](Row row, TextInspectorLine line) { set(row, combine_across(line_cells_across(line))); };
    const BoxCell divider = fixed_cell(kDividerHeight);
    const BoxCell header = fixed_cell(kHeaderHeight, 0.0f);
    const BoxCell slider = fixed_cell(kControlHeight);

    set(Row::style_tabs, fixed_cell(kTabsHeight));
    set(Row::divider_tabs, divider);
    set(Row::text_box, fixed_cell(kTextBoxHeight));
    own(Row::font, TextInspectorLine::font);
    own(Row::font_size, TextInspectorLine::font_size);
    own(Row::pattern, TextInspectorLine::pattern);
    own(Row::text_case, TextInspectorLine::text_case);
    own(Row::color, TextInspectorLine::color);
    own(Row::spacing, TextInspectorLine::spacing);
    own(Row::alignment, TextInspectorLine::alignment);
    own(Row::wrap, TextInspectorLine::wrap);
    set(Row::divider_preset, divider);
    set(Row::preset_title, caption_cell(in.preset_title_height));
    set(Row::preset_strip, fixed_cell(kPresetTileSize));
    set(Row::divider_transform, divider);
    set(Row::transform_header, header);
    set(Row::scale, slider);
    own(Row::uniform_scale, TextInspectorLine::uniform_scale);
    set(Row::position, slider);
    set(Row::anchor, slider);
    set(Row::rotation, slider);
    own(Row::anchor_chips, TextInspectorLine::anchor_chips);
    set(Row::divider_blend, divider);
    set(Row::blend_header, header);
    set(Row::opacity, slider);
    set(Row::divider_stroke, divider);
    set(Row::stroke_header, header);
    // Switching an effect off removes only its controls. The divider and header are set above
    // regardless, so the section can still be seen.
    if (in.stroke) {
        own(Row::stroke_color, TextInspectorLine::effect_color);
        set(Row::stroke_width, slider);
    }
    set(Row::divider_background, divider);
    set(Row::background_header, header);
    if (in.background) {
        own(Row::background_color, TextInspectorLine::effect_color);
        set(Row::background_opacity, slider);
        set(Row::background_radius, slider);
    }
    set(Row::divider_glow, divider);
    set(Row::glow_header, header);
    own(Row::glow_tiles, TextInspectorLine::glow_tiles);
    set(Row::glow_intensity, slider);
    set(Row::glow_range, slider);
    set(Row::divider_shadow, divider);
    set(Row::shadow_header, header);
    if (in.shadow) {
        own(Row::shadow_color, TextInspectorLine::effect_color);
        set(Row::shadow_opacity, slider);
        set(Row::shadow_blur, slider);
        set(Row::shadow_distance, slider);
    }
    own(Row::save_preset, TextInspectorLine::save_preset);
    return rows;
}

// Absent rows are dropped before combining, so they take up neither height nor a gap. Rows of 30
// and 50 with spacing 8 and padding 12 prefer 88 + 24 = 112.
BoxCell column_constraint(std::span<const std::optional<BoxCell>> rows, float padding, float spacing) {
    std::vector<BoxCell> present;
    for (const auto& row : rows) {
        if (row) present.push_back(*row);
    }
    BoxCell out = combine_along(present, spacing);
    out.minimum += 2.0f * padding;
    out.preferred += 2.0f * padding;
    out.maximum = kUnbounded;
    return out;
}

std::vector<std::optional<Span>> place_column(std::span<const std::optional<BoxCell>> rows, float padding,
                                              float spacing, float height) {
    std::vector<BoxCell> present;
    for (const auto& row : rows) {
        if (row) present.push_back(*row);
    }
    const float needed = column_constraint(rows, padding, spacing).preferred;
    std::vector<Span> spans;
    // With enough height the rows keep their preferred sizes and the surplus stays empty below
    // them; stretch plays no part. Otherwise solve_box shrinks them within the height less both
    // paddings, and the offsets are then moved down by the top padding.
    if (height >= needed) {
        std::vector<float> sizes;
        for (const BoxCell& cell : present) sizes.push_back(clamp_preferred(cell));
        spans = stack(sizes, spacing, padding);
    } else {
        spans = solve_box(present, spacing, height - 2.0f * padding);
        for (Span& span : spans) span.offset += padding;
    }
    std::vector<std::optional<Span>> out;
    out.reserve(rows.size());
    std::size_t at = 0;
    // The result has one entry per input row. The index moves on only for rows that are present,
    // which keeps spans and rows in step.
    for (const auto& row : rows) out.push_back(row ? std::optional<Span>(spans[at++]) : std::nullopt);
    return out;
}

double font_size_shown(double size) {
    // NaN counts as the largest size, in line with font_size_knob_x, which puts the knob at the
    // track's end.
    if (std::isnan(size)) return kFontSizeMax;
    return std::max(std::min(size, kFontSizeMax), kFontSizeMin);
}

double font_size_knob_x(double slider_width, double size) {
    const auto fraction = static_cast<float>((size - kFontSizeMin) / (kFontSizeMax - kFontSizeMin));
    // A fraction that is not a number stays at the track's end.
    const float clamped = std::max(std::min(fraction, 1.0f), 0.0f);
    // The result is the knob's left edge. Its travel is the width less the knob, so it stays on
    // the track: a width of 214 at half way gives 100.
    return (slider_width - kKnobSize) * static_cast<double>(std::isnan(fraction) ? 1.0f : clamped);
}

bool font_size_knob_hovered(double x, double y, double knob_x) {
    if (std::isnan(x) || std::isnan(y)) return false;
    return y >= kKnobTop && y <= kKnobTop + kKnobSize && x >= knob_x && x <= knob_x + kKnobSize;
}

double font_size_halo(bool dragging, bool hovered, bool focused) {
    // Tested first, because a dragged knob is usually hovered as well and would otherwise get the
    // smaller halo.
    if (dragging) return 26.0;
    if (hovered || focused) return 22.0;
    return 0.0;
}

std::optional<double> font_size_typed(double current, std::string_view text) {
    // from_chars takes no plus sign and reads "nan(...)", which is not offered.
    const bool plus = !text.empty() && text.front() == '+';
    const std::string_view digits = plus ? text.substr(1) : text;
    // A second sign after the plus is refused here, since from_chars would read the rest of "+-5"
    // as -5. A lone "+" leaves nothing to read.
    if (digits.empty() || (plus && (digits.front() == '+' || digits.front() == '-')) ||
        digits.find('(') != std::string_view::npos)
        return std::nullopt;
    double value = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be a number, so "12pt" is refused. A number out of range still passes,
    // as from_chars then points past all its digits.
    if (end != digits.data() + digits.size()) return std::nullopt;
    // Beyond a double: read it as the C library does, as infinity or zero.
    if (error == std::errc::result_out_of_range)
        value = std::strtod(std::string(digits).c_str(), nullptr);
    else if (error != std::errc{})
        return std::nullopt;
    // Goes through float so that a typed 12.1 equals a current size that was held as a float, and
    // counts as no change. The comparison comes before the limits are applied.
    const auto typed = static_cast<double>(static_cast<float>(value));
    if (std::fabs(current - typed) < 1e-6) return std::nullopt;
    return font_size_shown(typed);
}

float effect_fraction(double percent) {
    // Written so that NaN fails the first comparison and takes its bound.
    const double at_most = percent < 100.0 ? percent : 100.0;
    const double held = at_most > 0.0 ? at_most : 0.0;
    return static_cast<float>(held / 100.0);
}

// The offset is 0 or negative, and lowest is where the text's end meets the box's end, or 0 if the
// text fits. With visible 100, text height 300 and offset 0, a cursor at 150 gives -74, which
// shows it at 76, just 24 above the bottom. A cursor already between the margins leaves the offset
// alone.
double text_box_offset(double offset, double cursor_y, double visible, double text_height) {
    const double lowest = visible - std::max(visible, text_height);
    if (cursor_y + offset < 8.0) return std::min(std::max(lowest, 8.0 - cursor_y), 0.0);
    if (cursor_y + offset > visible - 24.0) return std::min(std::max(lowest, visible - cursor_y - 24.0), 0.0);
    return offset;
}

}  // namespace morvane::ui::widgets
