#pragma once
// The export and canvas dialogs' numbers for QML: the job's phase, the
// progress bar and caption, the values behind the export form's entries,
// the status colour, the canvas size read-out, the background palette and
// the confirm-delete question.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

namespace morvane::ui::qt {

class DialogRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList swatch_rows READ swatch_rows CONSTANT)
    Q_PROPERTY(QVariantList swatches READ swatches CONSTANT)

public:
    // In the order of geometry::ExportPhase.
    enum ExportPhase { Ready, Exporting, Done, Failed };
    Q_ENUM(ExportPhase)

    explicit DialogRules(QObject* parent = nullptr);

    Q_INVOKABLE int export_phase(bool running, bool finished, bool failed) const;
    Q_INVOKABLE double fill_fraction(double progress) const;
    Q_INVOKABLE QString progress_caption(double progress, int frames_done, int frames_total) const;
    // The value behind entry `index` of each export list; 0 for no entry.
    Q_INVOKABLE int export_height(int index) const;
    Q_INVOKABLE int export_frame_rate(int index) const;
    Q_INVOKABLE int export_quality(int index) const;
    // The status line's colour: fixed red after a failure, else the accent.
    Q_INVOKABLE QColor status_color(bool failed, const QColor& accent) const;
    Q_INVOKABLE QString canvas_readout(double width, double height) const;
    Q_INVOKABLE QString auto_canvas_readout(double width, double height) const;
    Q_INVOKABLE float export_card_width(float window_width) const;
    Q_INVOKABLE QString clip_count_text(int clips) const;
    Q_INVOKABLE QString confirm_delete_sentence(const QString& name, int clips) const;

    // Three lists of eight opaque colours.
    QVariantList swatch_rows() const { return swatch_rows_; }
    // The same 24 colours row after row.
    QVariantList swatches() const { return swatches_; }

private:
    QVariantList swatch_rows_;
    QVariantList swatches_;
};

}  // namespace morvane::ui::qt
