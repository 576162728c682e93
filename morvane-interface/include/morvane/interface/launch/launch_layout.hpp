#pragma once
// The launch screen's numbers, free of Qt: how many recent projects it lists
// and how high its list is, when a press on its header starts moving the
// window, and how wide its two start cards are.

namespace morvane::ui::launch {

// The list shows at most as many projects as the program remembers.
inline constexpr int max_recent_rows = 10;
// A recent row's height and the gap below it.
inline constexpr float recent_row_height = 52.0f;
inline constexpr float recent_row_gap = 2.0f;

// How far (in logical pixels, on either axis) the pointer may stray from its
// press on the header before the window starts to move; a double click
// needs the pointer to stay put.
inline constexpr float drag_slop = 2.0f;

// The start cards: the first takes what the fixed-width second one leaves,
// up to a cap, so wide windows keep the pair readable.
inline constexpr float second_card_width = 320.0f;
inline constexpr float first_card_max_width = 700.0f;
inline constexpr float card_spacing = 10.0f;

// The recent rows shown for a model of `count` rows (a negative count is an
// empty model).
int shown_recent_rows(int count);

// The text of the count badge beside the section heading: the shown rows as
// decimal digits.
const char* recent_badge_text(int count);

// The rows the recent list keeps in view however short the window: with
// ten projects listed the screen (and the editor) still fits a 1366 x 768
// screen with a panel and a title bar; the rest scroll.
inline constexpr int least_recent_rows = 3;

// The height of all shown rows of `count` model rows, each with the gap
// below it: what the list scrolls through.
float recent_list_content_height(int count);

// The least height the recent list needs for `count` model rows: the shown
// rows up to `least_recent_rows`, each with the gap below it.
float recent_list_min_height(int count);

// The list's scroll offset (0 at the top) after a wheel turn of `pixels`
// logical pixels (positive towards the end), kept between the top and the
// offset that shows the last row's bottom.
float recent_list_scrolled(float offset, float pixels, float content_height, float view_height);

// Whether the pointer, (dx, dy) away from where it was pressed, has left the
// slop: more than `drag_slop` on either axis. Exactly the slop does not.
bool starts_window_drag(float dx, float dy);

// The first card's width in a card row `content_width` wide: what the second
// card and the gap leave, at most the cap and never below the card's own
// minimum (the row then overflows to the right rather than squeeze the text).
float first_card_width(float content_width, float first_card_min_width);

}  // namespace morvane::ui::launch
