#pragma once
// The inspector rows' numbers for QML: the slider's clamp and pointer
// mapping, the value boxes' texts and which typed texts are numbers, and the
// keyframe control's look for a parameter's keyframe state. The answers come
// straight from the Qt-free functions.

#include <QtQmlIntegration/qqmlintegration.h>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include "morvane/ui/qt/records.hpp"

namespace morvane::ui::qt {

// What a keyframe control draws; `diamond` is an InspectorWidgetLib::Diamond.
struct KeyframeLookRecord {
    Q_GADGET
    QML_VALUE_TYPE(keyframe_look)
    Q_PROPERTY(bool previous_live MEMBER previous_live)
    Q_PROPERTY(bool next_live MEMBER next_live)
    Q_PROPERTY(int diamond MEMBER diamond)
    Q_PROPERTY(bool easing_live MEMBER easing_live)
    Q_PROPERTY(bool easing_accented MEMBER easing_accented)

public:
    bool previous_live = false;
    bool next_live = false;
    int diamond = 0;
    bool easing_live = false;
    bool easing_accented = false;

    friend bool operator==(const KeyframeLookRecord&, const KeyframeLookRecord&) = default;
};

class InspectorWidgetLib : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList easing_labels READ easing_labels CONSTANT)

public:
    // In the order of widgets::DiamondLook.
    enum Diamond { FilledAccent, HollowAccent, HollowMuted };
    Q_ENUM(Diamond)

    explicit InspectorWidgetLib(QObject* parent = nullptr);

    Q_INVOKABLE double clamp(double value, double minimum, double maximum) const;
    Q_INVOKABLE bool same_value(double a, double b) const;
    Q_INVOKABLE double position(double value, double minimum, double maximum) const;
    Q_INVOKABLE double press_value(double minimum, double maximum, double x, double cell_width) const;
    Q_INVOKABLE double drag_value(double press_value, double minimum, double maximum, double dx,
                                  double cell_width) const;
    Q_INVOKABLE double accessible_step(double step, double minimum, double maximum) const;
    Q_INVOKABLE QString format_value(double value, int decimals) const;
    Q_INVOKABLE QString format_whole(double value) const;
    // The typed number, or undefined for a text that is not one.
    Q_INVOKABLE QVariant parse_number(const QString& text) const;
    // The same in single precision (a number box's report).
    Q_INVOKABLE QVariant parse_number_float(const QString& text) const;

    Q_INVOKABLE morvane::ui::qt::KeyframeLookRecord keyframe_look(const morvane::ui::qt::ParamRowState& state) const;
    // The label of the easing list's row for `easing`; empty when no row offers it.
    Q_INVOKABLE QString current_easing_label(int easing) const;
    Q_INVOKABLE double easing_popup_height(double padding) const;
    // The tab strip's offset that shows a clicked tab whole.
    Q_INVOKABLE double reveal_offset(double offset, double view_width, double content_width, double start, double end,
                                     double margin) const;
    // The tabs fitted to the strip (caption widths at full size): a map of
    // "edge", "spacing", "padding", "caption_scale" and the tabs' "widths".
    Q_INVOKABLE QVariantMap fit_tab_strip(const QVariantList& caption_widths, double strip_width, double edge,
                                          double spacing) const;

    // Where the cells of the shared rows stand, flat as offset, size, ...:
    // a slider row's caption, slider, value box, unit and keyframe control;
    // a position row's caption, "X" box, "Y" box and keyframe control.
    Q_INVOKABLE QVariantList slider_row_cells(float row_width, bool keyframes, float spacing) const;
    Q_INVOKABLE double slider_row_minimum_width(bool keyframes, float spacing) const;
    Q_INVOKABLE QVariantList position_row_cells(float row_width, float spacing) const;

    // An audio clip's longest fade in seconds, and whether the playhead stands on it.
    Q_INVOKABLE float fade_limit(const morvane::ui::qt::ClipRow& clip) const;
    Q_INVOKABLE bool playhead_in_clip(const morvane::ui::qt::ClipRow& clip, int playhead) const;

    QStringList easing_labels() const { return easing_labels_; }

private:
    QStringList easing_labels_;
};

}  // namespace morvane::ui::qt
