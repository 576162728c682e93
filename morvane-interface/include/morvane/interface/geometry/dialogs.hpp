#pragma once
// The numbers behind the export and canvas dialogs: which phase the export
// job is in, how its progress is drawn and captioned, which value each
// choice of the export form stands for, the canvas size read-out, the
// background palette and the confirm-delete question.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace morvane::ui::geometry {

// At most one job flag is set at a time; should several be, a running job
// wins over its result so the dialog never hides "Cancel export".
enum class ExportPhase { ready, exporting, done, failed };
ExportPhase export_phase(bool running, bool finished, bool failed);

// The progress bar's fill as a fraction of the track: clamped to 0..1 (a
// value that is not a number draws an empty bar).
double export_fill_fraction(double progress);
// The clamped progress in whole percent, halves away from zero.
int export_percent(double progress);
// "42%  ·  1271 / 3000 frames": counts as published, without grouping.
std::string export_progress_caption(double progress, int frames_done, int frames_total);

// The values behind the entries of the export form's lists, entry for entry.
// A height or a rate of 0 keeps the canvas size or the timeline's rate.
inline constexpr std::array<int, 6> kExportHeights{0, 2160, 1440, 1080, 720, 480};
inline constexpr std::array<int, 6> kExportFrameRates{0, 24, 25, 30, 50, 60};
inline constexpr std::array<int, 3> kExportQualityCrfs{18, 23, 28};
// The value of entry `index`; an index with no entry (no choice made) gives 0.
int export_choice(std::span<const int> values, int index);

// The colour of the status line after a failure or a cancellation, the same
// in every palette (0xRRGGBB); a success takes the palette's accent.
inline constexpr std::uint32_t kExportFailureColour = 0xFF6B6B;

// The export dialog's card in a window `window_width` wide: 480 px, or two
// fifths of a wider window up to 760 px, so a long destination path takes
// fewer lines where there is room.
inline constexpr float kExportCardWidth = 480.0f;
inline constexpr float kExportCardMaxWidth = 760.0f;
float export_card_width(float window_width);

// "Canvas size · 1920 × 1080", each side rounded to a whole pixel.
std::string canvas_size_readout(double width, double height);
// What the Auto shape gives now, with its rule: "Auto: 1920 × 1920 now, the
// largest width and the largest height of all video clips"; empty while the
// size is not known (a side not positive).
std::string auto_canvas_readout(double width, double height);

// How many clips a media item that is about to be removed takes with it:
// "1 clip", else "N clips" (0 and negative counts included).
std::string clip_count_text(int clips);
// The confirm-delete question: the name in curly quotes exactly as given,
// the count, and "that clip" or "those clips" to match it.
std::string confirm_delete_sentence(std::string_view name, int clips);

// The 24 canvas backgrounds the canvas dialog offers, three rows of eight,
// as 0xRRGGBB (all opaque).
inline constexpr std::size_t kSwatchRows = 3;
inline constexpr std::size_t kSwatchesPerRow = 8;
inline constexpr std::array<std::uint32_t, kSwatchRows * kSwatchesPerRow> kBackgroundSwatches{
    0xFFFFFF, 0xE0E0E0, 0xB0B0B0, 0x808080, 0x505050, 0x303030, 0x1A1A1A, 0x000000,  // greys
    0xFF3B3B, 0xFF7A3B, 0xFFB03B, 0xFFE23B, 0xB6FF3B, 0x3BFF6E, 0x3BFFD6, 0x3BB0FF,  // warm to cool
    0x3B6EFF, 0x6E3BFF, 0xB03BFF, 0xFF3BD6, 0xFF3B8A, 0x8B6D4B, 0x4B6D8B, 0xF5F5F5,  // cool to earth
};

}  // namespace morvane::ui::geometry
