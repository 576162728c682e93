/*
 * Supplies dialogs with export choices, progress texts, card sizes and background colours, taken
 * from the geometry tables and functions. The swatch lists are built once in the constructor; the
 * other methods compute from their arguments and keep nothing. Text crosses as UTF-8 between
 * QString and std::string.
 */
#include "morvane/ui/qt/dialog_rules.hpp"

#include "morvane/interface/geometry/dialogs.hpp"

namespace morvane::ui::qt {

namespace geometry = morvane::ui::geometry;

// export_phase passes the phase on by number, so the build stops if the failed phase no longer has
// the same value in both enums.
static_assert(static_cast<int>(geometry::ExportPhase::failed) == DialogRules::Failed);

namespace {

// Takes 0xRRGGBB and gives an opaque colour: 0x336699 becomes 0xFF336699.
QColor rgb(std::uint32_t value) { return QColor::fromRgb(QRgb(0xFF000000u | value)); }

}  // namespace

DialogRules::DialogRules(QObject* parent) : QObject(parent) {
    for (std::size_t row = 0; row < geometry::kSwatchRows; ++row) {
        QVariantList colours;
        for (std::size_t column = 0; column < geometry::kSwatchesPerRow; ++column) {
            // The table is flat and read row by row: with 6 swatches a row, row 1 column 2 would
            // be entry 1 * 6 + 2 = 8. swatches_ keeps the same order without the row breaks.
            colours.push_back(rgb(geometry::kBackgroundSwatches[row * geometry::kSwatchesPerRow + column]));
            swatches_.push_back(colours.back());
        }
        swatch_rows_.push_back(colours);
    }
}

int DialogRules::export_phase(bool running, bool finished, bool failed) const {
    return static_cast<int>(geometry::export_phase(running, finished, failed));
}

double DialogRules::fill_fraction(double progress) const { return geometry::export_fill_fraction(progress); }

QString DialogRules::progress_caption(double progress, int frames_done, int frames_total) const {
    return QString::fromStdString(geometry::export_progress_caption(progress, frames_done, frames_total));
}

float DialogRules::export_card_width(float window_width) const { return geometry::export_card_width(window_width); }

// Heights, frame rates and CRF values share export_choice, so an index outside a table is treated
// alike for the three.
int DialogRules::export_height(int index) const { return geometry::export_choice(geometry::kExportHeights, index); }

int DialogRules::export_frame_rate(int index) const {
    return geometry::export_choice(geometry::kExportFrameRates, index);
}

int DialogRules::export_quality(int index) const {
    return geometry::export_choice(geometry::kExportQualityCrfs, index);
}

QColor DialogRules::status_color(bool failed, const QColor& accent) const {
    return failed ? rgb(geometry::kExportFailureColour) : accent;
}

QString DialogRules::canvas_readout(double width, double height) const {
    return QString::fromStdString(geometry::canvas_size_readout(width, height));
}

QString DialogRules::auto_canvas_readout(double width, double height) const {
    return QString::fromStdString(geometry::auto_canvas_readout(width, height));
}

QString DialogRules::clip_count_text(int clips) const {
    return QString::fromStdString(geometry::clip_count_text(clips));
}

QString DialogRules::confirm_delete_sentence(const QString& name, int clips) const {
    return QString::fromStdString(geometry::confirm_delete_sentence(name.toStdString(), clips));
}

}  // namespace morvane::ui::qt
