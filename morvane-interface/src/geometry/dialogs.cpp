/*
 * Works out the phase, numbers and wording that the export, canvas size and delete dialogs show.
 * Progress passes through one clamp to 0..1 before it becomes a percentage, so the bar and the
 * caption agree. Values that can't be shown, such as a NaN progress or an infinite canvas side,
 * are replaced before rounding.
 */
#include "morvane/interface/geometry/dialogs.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>

namespace morvane::ui::geometry {

ExportPhase export_phase(bool running, bool finished, bool failed) {
    // Running is tested first, so a finished or failed flag still set from an earlier export
    // doesn't hide the one in progress.
    if (running) return ExportPhase::exporting;
    if (finished) return ExportPhase::done;
    if (failed) return ExportPhase::failed;
    return ExportPhase::ready;
}

double export_fill_fraction(double progress) {
    // NaN compares false with both bounds, so clamp would return it unchanged.
    if (std::isnan(progress)) return 0.0;
    return std::clamp(progress, 0.0, 1.0);
}

int export_percent(double progress) {
    // std::round takes halves away from zero; the clamped value is never
    // negative, so this is the rounding the caption promises.
    return static_cast<int>(std::round(export_fill_fraction(progress) * 100.0));
}

std::string export_progress_caption(double progress, int frames_done, int frames_total) {
    return fmt::format("{}%  \u00B7  {} / {} frames", export_percent(progress), frames_done, frames_total);
}

int export_choice(std::span<const int> values, int index) {
    // The negative test must precede the cast, which would turn -1 into a huge unsigned index. A
    // result of 0 can also be a real entry of the list.
    if (index < 0 || static_cast<std::size_t>(index) >= values.size()) return 0;
    return values[static_cast<std::size_t>(index)];
}

float export_card_width(float window_width) {
    if (!std::isfinite(window_width)) return kExportCardWidth;
    return std::clamp(window_width * 0.4f, kExportCardWidth, kExportCardMaxWidth);
}

std::string canvas_size_readout(double width, double height) {
    // llround has no defined result for infinity or NaN, so such a side reads as 0.
    const auto whole = [](double side) -> long long { return std::isfinite(side) ? std::llround(side) : 0; };
    return fmt::format("Canvas size \u00B7 {} \u00D7 {}", whole(width), whole(height));
}

std::string auto_canvas_readout(double width, double height) {
    // An empty string means there is no size to report; the negated comparisons also catch NaN.
    if (!(width > 0.0) || !(height > 0.0) || !std::isfinite(width) || !std::isfinite(height)) return {};
    return fmt::format("Auto: {} \u00D7 {} now, the largest width and the largest height of all video clips",
                       std::llround(width), std::llround(height));
}

std::string clip_count_text(int clips) { return clips == 1 ? std::string("1 clip") : fmt::format("{} clips", clips); }

std::string confirm_delete_sentence(std::string_view name, int clips) {
    return fmt::format(
        "\u201C{}\u201D is used by {} on the timeline. Removing it from the library deletes {} too. You can undo "
        "this.",
        name, clip_count_text(clips), clips == 1 ? "that clip" : "those clips");
}

}  // namespace morvane::ui::geometry
