#pragma once
// `--playback-probe SECONDS`: once the opened project's first frame is shown,
// plays it from the start in the real window for that many seconds, then
// prints the frames the worker delivered in each second, how many of them
// the window uploaded (a frame replaced before the next draw never is), how
// many the timeline stepped through without a frame (dropped), how long the
// first frame after pressing play took to arrive and to reach the screen,
// and quits.
// The playback bench (bench/preview) drives the program this way.

#include "morvane/ui/qt/globals.hpp"

class QQuickWindow;

namespace morvane::ui::app {

void start_playback_probe(const qt::Globals& globals, QQuickWindow* window, int seconds);

}  // namespace morvane::ui::app
