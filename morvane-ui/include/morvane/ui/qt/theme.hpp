/*
 * Carries the look from C++ into QML as plain copyable values nested three deep: text styles sit
 * inside a typography, which sits inside a theme next to the colours and measures. Each data
 * member is exposed through a property of the same name, so QML reads the fields directly. An int
 * picks the palette, and the lookup hands back a const reference to a whole theme, not single
 * entries. None of these values can signal a change, so a binding refreshes when the object
 * holding the theme announces a new one.
 */
#pragma once
// The interface's look: three palettes (0 Graphite, 1 Ember, any other index
// Dark blue) with the same typography, radii and spacing. `AppStore.theme` is
// the palette of `AppStore.theme_index`; every component binds to its members,
// so switching the index restyles the running interface.

#include <QtQmlIntegration/qqmlintegration.h>
#include <QColor>
#include <QObject>
#include <QString>

namespace morvane::ui::qt {

// One text style: size in logical pixels, CSS weight (400 regular, 500
// medium, 600 semibold) and the italic flag.
struct TypeStyle {
    // Q_GADGET gives the struct a meta-object without making it a QObject, so it stays copyable
    // but cannot have signals. The macro leaves the access private, which is why the members below
    // need an explicit public section even in a struct.
    Q_GADGET
    QML_VALUE_TYPE(type_style)
    Q_PROPERTY(float size MEMBER size)
    Q_PROPERTY(int weight MEMBER weight)
    Q_PROPERTY(bool italic MEMBER italic)

public:
    float size = 0.0f;
    // Starts at 0, outside the CSS range of 1 to 1000, so a default-constructed style carries no
    // usable weight until it is filled in.
    int weight = 0;
    bool italic = false;

    // Compares size, weight and italic in declaration order, floats exactly: 12.0f and 12.5f make
    // two styles different. A member added later joins the comparison by itself.
    friend bool operator==(const TypeStyle&, const TypeStyle&) = default;
};

// The two font families (empty: the platform's interface font) and the six
// text styles; `body` is the window's default font.
struct Typography {
    // The property types are spelled with their full namespace because moc records the type name
    // as written, and the meta-type lookup works with that name.
    Q_GADGET
    QML_VALUE_TYPE(typography)
    Q_PROPERTY(QString font_family MEMBER font_family)
    Q_PROPERTY(QString mono_family MEMBER mono_family)
    Q_PROPERTY(morvane::ui::qt::TypeStyle body MEMBER body)
    Q_PROPERTY(morvane::ui::qt::TypeStyle caption MEMBER caption)
    Q_PROPERTY(morvane::ui::qt::TypeStyle display MEMBER display)
    Q_PROPERTY(morvane::ui::qt::TypeStyle body_strong MEMBER body_strong)
    Q_PROPERTY(morvane::ui::qt::TypeStyle ui MEMBER ui)
    Q_PROPERTY(morvane::ui::qt::TypeStyle ui_regular MEMBER ui_regular)

public:
    QString font_family;
    QString mono_family;
    // Held by value, so TypeStyle has to be complete above this struct. Each style begins with
    // size 0 and weight 0.
    TypeStyle body;
    TypeStyle caption;
    TypeStyle display;
    TypeStyle body_strong;
    TypeStyle ui;
    TypeStyle ui_regular;

    // Relies on the equality of TypeStyle: if only the caption's weight goes from 400 to 500, the
    // two typographies are unequal.
    friend bool operator==(const Typography&, const Typography&) = default;
};

// An entry takes two lines, the member and its Q_PROPERTY. With the member alone, C++ can still
// read the value but QML cannot see it.
struct Theme {
    Q_GADGET
    QML_VALUE_TYPE(theme)
    Q_PROPERTY(morvane::ui::qt::Typography typography MEMBER typography)
    Q_PROPERTY(QColor accent MEMBER accent)
    Q_PROPERTY(QColor accent_hover MEMBER accent_hover)
    Q_PROPERTY(QColor accent_secondary MEMBER accent_secondary)
    Q_PROPERTY(QColor on_accent MEMBER on_accent)
    Q_PROPERTY(QColor text_primary MEMBER text_primary)
    Q_PROPERTY(QColor text_secondary MEMBER text_secondary)
    Q_PROPERTY(QColor text_dim MEMBER text_dim)
    Q_PROPERTY(QColor text_error MEMBER text_error)
    Q_PROPERTY(QColor scrollbar_thumb_pressed MEMBER scrollbar_thumb_pressed)
    Q_PROPERTY(QColor scrollbar_thumb_hover MEMBER scrollbar_thumb_hover)
    Q_PROPERTY(QColor scrollbar_thumb MEMBER scrollbar_thumb)
    Q_PROPERTY(QColor scrollbar_track MEMBER scrollbar_track)
    Q_PROPERTY(QColor panel_background MEMBER panel_background)
    Q_PROPERTY(QColor window_background MEMBER window_background)
    Q_PROPERTY(QColor fullscreen_background MEMBER fullscreen_background)
    Q_PROPERTY(QColor grip_color MEMBER grip_color)
    Q_PROPERTY(QColor grip_hover_color MEMBER grip_hover_color)
    Q_PROPERTY(QColor panel_header_background MEMBER panel_header_background)
    Q_PROPERTY(QColor divider MEMBER divider)
    Q_PROPERTY(QColor lane_background MEMBER lane_background)
    Q_PROPERTY(QColor tile_background MEMBER tile_background)
    Q_PROPERTY(QColor card_background MEMBER card_background)
    Q_PROPERTY(QColor fill_muted MEMBER fill_muted)
    Q_PROPERTY(QColor overlay_faint MEMBER overlay_faint)
    Q_PROPERTY(QColor overlay_hover MEMBER overlay_hover)
    Q_PROPERTY(QColor control_border MEMBER control_border)
    Q_PROPERTY(QColor accent_border MEMBER accent_border)
    Q_PROPERTY(QColor user_bubble_background MEMBER user_bubble_background)
    Q_PROPERTY(float radius_sm MEMBER radius_sm)
    Q_PROPERTY(float radius_md MEMBER radius_md)
    Q_PROPERTY(float radius_lg MEMBER radius_lg)
    Q_PROPERTY(float clip_radius MEMBER clip_radius)
    Q_PROPERTY(float ghost_radius MEMBER ghost_radius)
    Q_PROPERTY(float space_none MEMBER space_none)
    Q_PROPERTY(float space_xs MEMBER space_xs)
    Q_PROPERTY(float space_sm MEMBER space_sm)
    Q_PROPERTY(float space_md MEMBER space_md)
    Q_PROPERTY(float space_lg MEMBER space_lg)
    Q_PROPERTY(float space_xl MEMBER space_xl)
    Q_PROPERTY(float page_margin MEMBER page_margin)
    Q_PROPERTY(float header_height MEMBER header_height)
    Q_PROPERTY(float track_height MEMBER track_height)
    Q_PROPERTY(float clip_height MEMBER clip_height)
    Q_PROPERTY(float hairline MEMBER hairline)
    Q_PROPERTY(float panel_divider_width MEMBER panel_divider_width)
    Q_PROPERTY(float split_grip_width MEMBER split_grip_width)
    Q_PROPERTY(float panel_min_width MEMBER panel_min_width)
    Q_PROPERTY(float panel_max_width MEMBER panel_max_width)
    Q_PROPERTY(float timeline_min_height MEMBER timeline_min_height)
    Q_PROPERTY(float timeline_max_height MEMBER timeline_max_height)
    Q_PROPERTY(float scrollbar_width MEMBER scrollbar_width)
    Q_PROPERTY(float scrollbar_thumb_inset MEMBER scrollbar_thumb_inset)
    Q_PROPERTY(float scrollbar_min_thumb MEMBER scrollbar_min_thumb)
    Q_PROPERTY(float scrollbar_thumb_radius MEMBER scrollbar_thumb_radius)

public:
    // QML reaches a single number through the nested values, as in theme.typography.body.size.
    Typography typography;

    // A default QColor is invalid rather than black, so a colour that a palette leaves out still
    // compiles and shows up as isValid() being false.
    QColor accent;
    QColor accent_hover;
    QColor accent_secondary;
    QColor on_accent;
    QColor text_primary;
    QColor text_secondary;
    QColor text_dim;
    QColor text_error;
    QColor scrollbar_thumb_pressed;
    QColor scrollbar_thumb_hover;
    QColor scrollbar_thumb;
    QColor scrollbar_track;
    QColor panel_background;
    QColor window_background;
    QColor fullscreen_background;
    QColor grip_color;
    QColor grip_hover_color;
    QColor panel_header_background;
    QColor divider;
    QColor lane_background;
    QColor tile_background;
    QColor card_background;
    QColor fill_muted;
    QColor overlay_faint;
    QColor overlay_hover;
    QColor control_border;
    QColor accent_border;
    QColor user_bubble_background;

    // The explicit zeros matter because a plain float member without an initialiser would hold an
    // indeterminate value in a default-constructed theme.
    float radius_sm = 0.0f;
    float radius_md = 0.0f;
    float radius_lg = 0.0f;
    float clip_radius = 0.0f;
    float ghost_radius = 0.0f;
    float space_none = 0.0f;
    float space_xs = 0.0f;
    float space_sm = 0.0f;
    float space_md = 0.0f;
    float space_lg = 0.0f;
    float space_xl = 0.0f;
    float page_margin = 0.0f;
    float header_height = 0.0f;
    float track_height = 0.0f;
    float clip_height = 0.0f;
    float hairline = 0.0f;
    float panel_divider_width = 0.0f;
    float split_grip_width = 0.0f;
    // The struct does not check the order of a minimum and its maximum, here or for the timeline
    // heights; whoever fills in a palette keeps the first at or below the second.
    float panel_min_width = 0.0f;
    float panel_max_width = 0.0f;
    float timeline_min_height = 0.0f;
    float timeline_max_height = 0.0f;
    float scrollbar_width = 0.0f;
    float scrollbar_thumb_inset = 0.0f;
    // ScrollBarLib::thumb takes its minimum length as an argument and no theme, so a caller
    // wanting this value has to pass it in.
    float scrollbar_min_thumb = 0.0f;
    float scrollbar_thumb_radius = 0.0f;

    // Goes through the typography, then the colours, then the measures, and stops at the first
    // difference. QColor equality also looks at the colour model, so the same shade stored once as
    // RGB and once as HSV counts as different.
    friend bool operator==(const Theme&, const Theme&) = default;
};

// Which palette an index selects: 0 Graphite, 1 Ember, 2 Dark blue for
// every other value.
int palette_of_index(int theme_index);

// The theme of a palette index (any int; see palette_of_index).
const Theme& theme_for_index(int theme_index);

}  // namespace morvane::ui::qt
