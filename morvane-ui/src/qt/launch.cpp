/*
 * Gives Qt callers the launch layout rules as const methods that keep no state. Each call passes
 * its arguments straight to the function of the same name in the launch namespace, so a change to
 * a rule belongs there.
 */
#include "morvane/ui/qt/launch.hpp"

#include "morvane/interface/launch/launch_layout.hpp"

namespace morvane::ui::qt {

LaunchLib::LaunchLib(QObject* parent) : QObject(parent) {}

int LaunchLib::shown_recent_rows(int count) const { return launch::shown_recent_rows(count); }

// The text is decoded as Latin-1, one byte to one character, so a multi-byte UTF-8 character in it
// would come out garbled.
QString LaunchLib::recent_badge_text(int count) const { return QString::fromLatin1(launch::recent_badge_text(count)); }

float LaunchLib::recent_list_content_height(int count) const { return launch::recent_list_content_height(count); }

float LaunchLib::recent_list_min_height(int count) const { return launch::recent_list_min_height(count); }

float LaunchLib::recent_list_scrolled(float offset, float pixels, float content_height, float view_height) const {
    return launch::recent_list_scrolled(offset, pixels, content_height, view_height);
}

bool LaunchLib::starts_window_drag(float dx, float dy) const { return launch::starts_window_drag(dx, dy); }

float LaunchLib::first_card_width(float content_width, float first_card_min_width) const {
    return launch::first_card_width(content_width, first_card_min_width);
}

}  // namespace morvane::ui::qt
