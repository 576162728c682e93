/*
 * Holds the colours and lengths of three palettes as compile-time tables and turns them into Theme
 * objects. Each table row pairs a pointer to a Theme member with one value per palette, and build
 * walks the rows to fill a Theme for one column. theme_for_index builds all three on its first
 * call and from then on hands out references to them.
 */
#include "morvane/ui/qt/theme.hpp"

#include <array>
#include <cstdint>

namespace morvane::ui::qt {
namespace {

// Sets the number of columns in both tables and of themes built. Raising it alone still compiles:
// the new column would be zero, which is transparent black for colours, and the added theme would
// not come from build. The rows, the list in theme_for_index and palette_of_index have to change
// with it.
constexpr int palette_count = 3;

// Colours are written 0xRRGGBBAA, alpha last, and built with QColor(r, g, b,
// a): Qt's own text form puts the alpha first, which is easy to get wrong.
struct ColorRow {
    // A pointer to member names the field without an object, which lets one loop assign them all.
    QColor Theme::*member;
    std::array<std::uint32_t, palette_count> rgba;  // Graphite, Ember, Dark blue
};

// Same column order as ColorRow, since one palette number indexes both.
struct LengthRow {
    float Theme::*member;
    std::array<float, palette_count> value;
};

// The palettes, one row per member.
constexpr std::array color_rows{
    ColorRow{&Theme::accent, {0x00E5C7FF, 0xFFB454FF, 0xD4A017FF}},
    ColorRow{&Theme::accent_hover, {0x2BEFD6FF, 0xFFC878FF, 0xE6B422FF}},
    ColorRow{&Theme::accent_secondary, {0x00A3FFFF, 0xFF5E3DFF, 0x5B8DEFFF}},
    ColorRow{&Theme::on_accent, {0x0A0A0AFF, 0x221405FF, 0x0D0F14FF}},
    ColorRow{&Theme::text_primary, {0xFFFFFFFF, 0xF4EDE3FF, 0xEEF0F4FF}},
    ColorRow{&Theme::text_secondary, {0xA3A3A3FF, 0xB0A395FF, 0x9AA3B5FF}},
    ColorRow{&Theme::text_dim, {0x737373FF, 0x7C7164FF, 0x5C6578FF}},
    ColorRow{&Theme::text_error, {0xFF6B6BFF, 0xFF7A6BFF, 0xFF6B6BFF}},
    ColorRow{&Theme::scrollbar_thumb_pressed, {0x9A9A9AFF, 0xA08E7CFF, 0x9AA3B5FF}},
    ColorRow{&Theme::scrollbar_thumb_hover, {0x7A7A7AFF, 0x837567FF, 0x748099FF}},
    ColorRow{&Theme::scrollbar_thumb, {0x636363E6, 0x6B5F53E6, 0x5C6578E6}},
    ColorRow{&Theme::scrollbar_track, {0x2C2C2E99, 0x322A2399, 0x2A314299}},
    ColorRow{&Theme::panel_background, {0x262626FF, 0x241E19FF, 0x1A2030FF}},
    ColorRow{&Theme::window_background, {0x141414FF, 0x191512FF, 0x12161FFF}},
    ColorRow{&Theme::fullscreen_background, {0x262626FF, 0x241E19FF, 0x1A2030FF}},
    ColorRow{&Theme::grip_color, {0x141414FF, 0x191512FF, 0x12161FFF}},
    ColorRow{&Theme::grip_hover_color, {0x141414FF, 0x191512FF, 0x1C2230FF}},
    ColorRow{&Theme::panel_header_background, {0x303030FF, 0x2E2620FF, 0x222A3AFF}},
    ColorRow{&Theme::divider, {0x161616FF, 0x1E1915FF, 0x12161FFF}},
    ColorRow{&Theme::lane_background, {0x292929FF, 0x272019FF, 0x161C28FF}},
    ColorRow{&Theme::tile_background, {0x000000FF, 0x0B0908FF, 0x080B12FF}},
    ColorRow{&Theme::card_background, {0x1F1F1FFF, 0x2A221CFF, 0x151A26FF}},
    ColorRow{&Theme::fill_muted, {0x3A3A3AFF, 0x3D342CFF, 0x2A3142FF}},
    ColorRow{&Theme::overlay_faint, {0xFFFFFF10, 0xF4EDE310, 0xEEF0F410}},
    ColorRow{&Theme::overlay_hover, {0xFFFFFF1C, 0xF4EDE31C, 0xEEF0F41C}},
    ColorRow{&Theme::control_border, {0xFFFFFF44, 0xF4EDE344, 0xEEF0F444}},
    ColorRow{&Theme::accent_border, {0x32928545, 0xFFB45445, 0xD4A01745}},
    ColorRow{&Theme::user_bubble_background, {0x00E5C724, 0xFFB45424, 0x12161FFF}},
};

// A length that is the same everywhere still repeats its value three times, because a column left
// out would become 0. A Theme length with no row here keeps whatever a default-built Theme gives
// it.
constexpr std::array length_rows{
    LengthRow{&Theme::radius_sm, {3, 4, 3}},
    LengthRow{&Theme::radius_md, {6, 7, 6}},
    LengthRow{&Theme::radius_lg, {8, 10, 8}},
    LengthRow{&Theme::clip_radius, {4, 4, 4}},
    LengthRow{&Theme::ghost_radius, {4, 4, 4}},
    LengthRow{&Theme::space_none, {0, 0, 0}},
    LengthRow{&Theme::space_xs, {4, 4, 4}},
    LengthRow{&Theme::space_sm, {8, 8, 8}},
    LengthRow{&Theme::space_md, {10, 10, 10}},
    LengthRow{&Theme::space_lg, {16, 16, 16}},
    LengthRow{&Theme::space_xl, {24, 24, 24}},
    LengthRow{&Theme::page_margin, {30, 30, 30}},
    LengthRow{&Theme::header_height, {40, 40, 40}},
    LengthRow{&Theme::track_height, {60, 60, 60}},
    LengthRow{&Theme::clip_height, {58, 58, 58}},
    LengthRow{&Theme::hairline, {1, 1, 1}},
    LengthRow{&Theme::panel_divider_width, {2, 2, 2}},
    LengthRow{&Theme::split_grip_width, {5, 5, 5}},
    LengthRow{&Theme::panel_min_width, {350, 350, 350}},
    LengthRow{&Theme::panel_max_width, {800, 800, 800}},
    // The toolbar, the ruler and two tracks: low enough that the editor
    // fits a 1366 x 768 screen with a panel and a title bar.
    LengthRow{&Theme::timeline_min_height, {230, 230, 230}},
    LengthRow{&Theme::timeline_max_height, {800, 800, 800}},
    LengthRow{&Theme::scrollbar_width, {10, 10, 10}},
    LengthRow{&Theme::scrollbar_thumb_inset, {2, 2, 2}},
    LengthRow{&Theme::scrollbar_min_thumb, {24, 24, 24}},
    LengthRow{&Theme::scrollbar_thumb_radius, {1, 1, 1}},
};

// Weights use the usual 100 to 900 scale, where 400 is normal and 600 is semi-bold.
TypeStyle style(float size, int weight) { return TypeStyle{.size = size, .weight = weight, .italic = false}; }

// The typography is the same in every palette.
Typography typography() {
    Typography type;
    type.font_family = QString();
    type.mono_family = QStringLiteral("monospace");
    type.body = style(13, 400);
    type.caption = style(11, 400);
    type.display = style(15, 600);
    type.body_strong = style(13, 600);
    type.ui = style(12, 500);
    type.ui_regular = style(12, 400);
    return type;
}

// The palette must be from 0 to palette_count - 1, as the array lookups below are not
// bounds-checked.
Theme build(int palette) {
    Theme theme;
    theme.typography = typography();
    for (const ColorRow& row : color_rows) {
        const std::uint32_t rgba = row.rgba[static_cast<std::size_t>(palette)];
        // Each channel is shifted down to the low byte and masked; red needs no mask because the
        // shift leaves only its 8 bits. For example 0xFFB45424 gives red 255, green 180, blue 84
        // and alpha 36.
        theme.*row.member = QColor(static_cast<int>(rgba >> 24), static_cast<int>((rgba >> 16) & 0xFF),
                                   static_cast<int>((rgba >> 8) & 0xFF), static_cast<int>(rgba & 0xFF));
    }
    for (const LengthRow& row : length_rows) theme.*row.member = row.value[static_cast<std::size_t>(palette)];
    return theme;
}

}  // namespace

// Any number other than 0 or 1 selects the last palette, negative ones included: both -1 and 7
// give 2. This keeps the lookup in theme_for_index within its array.
int palette_of_index(int theme_index) { return theme_index == 0 || theme_index == 1 ? theme_index : 2; }

const Theme& theme_for_index(int theme_index) {
    // A function-local static is initialised once, even when threads race to the first call, and
    // lives until the program exits. Callers may therefore keep the reference, and equal indexes
    // yield the same object.
    static const std::array<Theme, palette_count> themes{build(0), build(1), build(2)};
    return themes[static_cast<std::size_t>(palette_of_index(theme_index))];
}

}  // namespace morvane::ui::qt
