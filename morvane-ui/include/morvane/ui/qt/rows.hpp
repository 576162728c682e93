/*
 * Gives QML read-only views of the interface's data records. Apart from the text style, which is a
 * plain editable value, each type holds one shared pointer to an immutable record and answers its
 * properties from it, so copying a row is cheap. Reading goes down from the project to its
 * sequence, tracks and clips, with getters that hand out further row values. row() dereferences
 * the pointer unchecked, so a constructor has to leave it set. Equality tests the pointer first
 * and the contents second.
 */
#pragma once
// The projection's rows as QML value types. Each wraps the plain row that the
// worker published and shares it (nested rows point into the same published
// project), so handing a row to QML or back to a handler copies no clip data;
// a handler gets the plain row back with row(). Fields are converted when QML
// reads them. Lists of rows read as variant lists of these values.

#include <QtQmlIntegration/qqmlintegration.h>
#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <memory>

#include "morvane/interface/rows/records.hpp"

namespace morvane::ui::qt {

// The track kinds for QML (`TrackKind.Audio`), in the model's order; rows and
// arguments carry them as int.
namespace track_kind {
// Q_NAMESPACE gives the namespace the meta-object in which Q_ENUM_NS registers the enum. The
// values count from 0 in the order written: Video is 0, Text is 2 and Adjustment is 6. A kind
// inserted in the middle would renumber those after it and change the meaning of the ints that
// rows carry.
Q_NAMESPACE
QML_NAMED_ELEMENT(TrackKind)
enum TrackKind { Video, Audio, Text, Sticker, Effect, Filter, Adjustment };
Q_ENUM_NS(TrackKind)
}  // namespace track_kind

// The style of a text clip; the text inspector edits a copy and passes it back.
struct TextClipStyle {
    // Q_GADGET ends in private access, even in a struct, which is why the fields need the public
    // label further down. The properties name their MEMBER directly, so QML reads and writes them
    // with no setter and no signal; an edit becomes known elsewhere once the edited copy is handed
    // on.
    Q_GADGET
    QML_VALUE_TYPE(text_clip_style)
    Q_PROPERTY(int align_h MEMBER align_h)
    Q_PROPERTY(int align_v MEMBER align_v)
    Q_PROPERTY(QColor background_color MEMBER background_color)
    Q_PROPERTY(bool background_enabled MEMBER background_enabled)
    Q_PROPERTY(float background_opacity MEMBER background_opacity)
    Q_PROPERTY(float background_radius MEMBER background_radius)
    Q_PROPERTY(bool bold MEMBER bold)
    Q_PROPERTY(int text_case MEMBER text_case)
    Q_PROPERTY(QColor fill MEMBER fill)
    Q_PROPERTY(QString font MEMBER font)
    Q_PROPERTY(bool italic MEMBER italic)
    Q_PROPERTY(float letter_spacing MEMBER letter_spacing)
    Q_PROPERTY(float line_spacing MEMBER line_spacing)
    Q_PROPERTY(float shadow_blur MEMBER shadow_blur)
    Q_PROPERTY(QColor shadow_color MEMBER shadow_color)
    Q_PROPERTY(float shadow_distance MEMBER shadow_distance)
    Q_PROPERTY(bool shadow_enabled MEMBER shadow_enabled)
    Q_PROPERTY(float shadow_opacity MEMBER shadow_opacity)
    Q_PROPERTY(float size MEMBER size)
    Q_PROPERTY(QColor stroke_color MEMBER stroke_color)
    Q_PROPERTY(bool stroke_enabled MEMBER stroke_enabled)
    Q_PROPERTY(float stroke_width MEMBER stroke_width)
    Q_PROPERTY(bool underline MEMBER underline)
    Q_PROPERTY(bool wrap MEMBER wrap)

public:
    // Both alignments pass as bare ints and start at 1, so a style filled with zeros is not the
    // default style.
    int align_h{1};
    int align_v{1};
    // The colour itself is fully opaque (alpha 255); the opacity is a number of its own, as it is
    // for the shadow.
    QColor background_color{0, 0, 0, 255};
    bool background_enabled = false;
    float background_opacity{1.0f};
    float background_radius = 0.0f;
    bool bold = false;
    int text_case = 0;
    QColor fill{255, 255, 255, 255};
    QString font;
    bool italic = false;
    float letter_spacing = 0.0f;
    float line_spacing{1.2f};
    float shadow_blur{0.15f};
    QColor shadow_color{0, 0, 0, 255};
    float shadow_distance{5.0f};
    bool shadow_enabled = false;
    // Both literals are floats, so this divides to about 0.902; the ints 230 / 255 would give 0.
    float shadow_opacity{230.0f / 255.0f};
    float size{90.0f};
    QColor stroke_color{0, 0, 0, 255};
    bool stroke_enabled = false;
    float stroke_width{6.0f};
    bool underline = false;
    bool wrap{true};

    // Compares field by field and takes in a newly added field without being edited. Floats are
    // compared exactly, so a value that a conversion has changed slightly makes two styles
    // unequal.
    friend bool operator==(const TextClipStyle&, const TextClipStyle&) = default;
};

// Inside this namespace the bare name TextClipStyle means the QML type, so the plain record is
// written with its full namespace. A field added to the style has to be carried by both
// conversions, or it is lost on the way through.
TextClipStyle to_text_clip_style(const morvane::ui::TextClipStyle& style);
// The way back, for a style the inspector has edited; the result does not refer to the clip the
// style was read from.
morvane::ui::TextClipStyle from_text_clip_style(const TextClipStyle& style);

// A tick count with its rate.
class TimeRow {
    // CONSTANT tells QML that the value does not change within one row, so a binding does not
    // watch it. New numbers reach the screen when the property that holds the row is given another
    // row.
    Q_GADGET
    QML_VALUE_TYPE(rational_time)
    Q_PROPERTY(int den READ den CONSTANT)
    Q_PROPERTY(int num READ num CONSTANT)
    Q_PROPERTY(int value READ value CONSTANT)

public:
    using Row = morvane::ui::RationalTime;
    // QML makes value types with the default constructor, and such a row may be read before the
    // program has set anything. It therefore has to hold a record too, since row() does not test
    // for null.
    TimeRow();
    // Takes a share in a record that already exists; the pointer must not be null. Being explicit,
    // it keeps a shared pointer from turning into a row unnoticed.
    explicit TimeRow(std::shared_ptr<const Row> row);
    // For a record that is not shared yet. It is taken by value, so a caller can move it in
    // instead of copying it.
    explicit TimeRow(Row row);
    // The reference is good for as long as some owner still shares the record. To use the record
    // after a handler has returned, keep a copy of the row, which is cheap, and not the reference.
    const Row& row() const { return *row_; }

    int den() const;
    int num() const;
    // The count has a meaning only with its rate: 60 ticks last 2 seconds at 30 per second but 1
    // second at 60. Two counts can be compared directly only when their rates agree.
    int value() const;

    // The pointer test settles the case of two copies of one row without reading the record. Rows
    // from two publications have different pointers and are still equal when their records are, so
    // publishing the same data again counts as no change. The second test needs both pointers set.
    friend bool operator==(const TimeRow& a, const TimeRow& b) { return a.row_ == b.row_ || *a.row_ == *b.row_; }

private:
    // The record is const through this pointer, so copies of the row can share it without one of
    // them changing what another shows. A change is made by publishing a new record.
    std::shared_ptr<const Row> row_;
};

// A start and a duration on the timeline.
class TimeRangeRow {
    Q_GADGET
    QML_VALUE_TYPE(time_range)
    Q_PROPERTY(morvane::ui::qt::TimeRow duration READ duration CONSTANT)
    Q_PROPERTY(morvane::ui::qt::TimeRow start READ start CONSTANT)

public:
    using Row = morvane::ui::TimeRange;
    TimeRangeRow();
    explicit TimeRangeRow(std::shared_ptr<const Row> row);
    explicit TimeRangeRow(Row row);
    const Row& row() const { return *row_; }

    // The return type is spelled with its full namespace, as in the Q_PROPERTY above, because moc
    // records type names as text and QML looks the type up by that text.
    morvane::ui::qt::TimeRow duration() const;
    // No end is published, so readers add it up: a start of 30 and a duration of 60 reach tick 90,
    // provided both have the same rate.
    morvane::ui::qt::TimeRow start() const;

    friend bool operator==(const TimeRangeRow& a, const TimeRangeRow& b) {
        return a.row_ == b.row_ || *a.row_ == *b.row_;
    }

private:
    std::shared_ptr<const Row> row_;
};

// One keyframe of one clip parameter.
class KeyframeRow {
    Q_GADGET
    QML_VALUE_TYPE(keyframe_row)
    Q_PROPERTY(float bezier_x1 READ bezier_x1 CONSTANT)
    Q_PROPERTY(float bezier_x2 READ bezier_x2 CONSTANT)
    Q_PROPERTY(float bezier_y1 READ bezier_y1 CONSTANT)
    Q_PROPERTY(float bezier_y2 READ bezier_y2 CONSTANT)
    Q_PROPERTY(int easing READ easing CONSTANT)
    Q_PROPERTY(int tick READ tick CONSTANT)
    Q_PROPERTY(float value READ value CONSTANT)
    Q_PROPERTY(float value_y READ value_y CONSTANT)

public:
    using Row = morvane::ui::ParamKeyframe;
    KeyframeRow();
    explicit KeyframeRow(std::shared_ptr<const Row> row);
    explicit KeyframeRow(Row row);
    const Row& row() const { return *row_; }

    // The four curve numbers are declared in alphabetical order, x1, x2, y1, y2. Code that wants
    // them as points has to pair them as (x1, y1) and (x2, y2) and must not pass them on in the
    // order they stand here.
    float bezier_x1() const;
    float bezier_x2() const;
    float bezier_y1() const;
    float bezier_y2() const;
    int easing() const;
    int tick() const;
    float value() const;
    // A second number at the same tick, beside value; both share the one easing and the one curve.
    float value_y() const;

    friend bool operator==(const KeyframeRow& a, const KeyframeRow& b) {
        return a.row_ == b.row_ || *a.row_ == *b.row_;
    }

private:
    std::shared_ptr<const Row> row_;
};

// One parameter of an effect on a clip.
class EffectParamRow {
    Q_GADGET
    QML_VALUE_TYPE(effect_param_row)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(float max READ max CONSTANT)
    Q_PROPERTY(float min READ min CONSTANT)
    Q_PROPERTY(QString param READ param CONSTANT)
    Q_PROPERTY(float value READ value CONSTANT)

public:
    using Row = morvane::ui::EffectParamView;
    EffectParamRow();
    explicit EffectParamRow(std::shared_ptr<const Row> row);
    explicit EffectParamRow(Row row);
    const Row& row() const { return *row_; }

    QString label() const;
    float max() const;
    // The bounds travel in the same record as the value, so a control can take its range and its
    // position from one row.
    float min() const;
    QString param() const;
    float value() const;

    friend bool operator==(const EffectParamRow& a, const EffectParamRow& b) {
        return a.row_ == b.row_ || *a.row_ == *b.row_;
    }

private:
    std::shared_ptr<const Row> row_;
};

// One effect on a clip.
class EffectRow {
    Q_GADGET
    QML_VALUE_TYPE(effect_row)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QVariantList params READ params CONSTANT)

public:
    using Row = morvane::ui::EffectView;
    EffectRow();
    explicit EffectRow(std::shared_ptr<const Row> row);
    explicit EffectRow(Row row);
    const Row& row() const { return *row_; }

    QString id() const;
    QString name() const;
    // The class keeps no converted list, so a read makes the rows anew from the nested records.
    // QML that loops over them should read the list once into a variable and not write params[i]
    // at each step.
    QVariantList params() const;

    friend bool operator==(const EffectRow& a, const EffectRow& b) { return a.row_ == b.row_ || *a.row_ == *b.row_; }

private:
    std::shared_ptr<const Row> row_;
};

// One clip of a track.
class ClipRow {
    // The properties stand in alphabetical order and the getters below follow it, so related
    // numbers are found by their prefix, such as crop_, fade_ or transform_. A property added here
    // needs a getter of the same name, or the code moc generates does not compile.
    Q_GADGET
    QML_VALUE_TYPE(clip_row)
    Q_PROPERTY(QList<int> beats READ beats CONSTANT)
    Q_PROPERTY(float crop_h READ crop_h CONSTANT)
    Q_PROPERTY(float crop_w READ crop_w CONSTANT)
    Q_PROPERTY(float crop_x READ crop_x CONSTANT)
    Q_PROPERTY(float crop_y READ crop_y CONSTANT)
    Q_PROPERTY(bool denoise READ denoise CONSTANT)
    Q_PROPERTY(QString duration_label READ duration_label CONSTANT)
    Q_PROPERTY(QVariantList effects READ effects CONSTANT)
    Q_PROPERTY(float fade_in READ fade_in CONSTANT)
    Q_PROPERTY(float fade_in_start_gain READ fade_in_start_gain CONSTANT)
    Q_PROPERTY(float fade_out READ fade_out CONSTANT)
    Q_PROPERTY(float fade_out_end_gain READ fade_out_end_gain CONSTANT)
    Q_PROPERTY(QColor fill READ fill CONSTANT)
    Q_PROPERTY(bool flip_h READ flip_h CONSTANT)
    Q_PROPERTY(bool flip_v READ flip_v CONSTANT)
    Q_PROPERTY(QString generator_kind READ generator_kind CONSTANT)
    Q_PROPERTY(bool has_audio READ has_audio CONSTANT)
    Q_PROPERTY(bool has_speed_curve READ has_speed_curve CONSTANT)
    Q_PROPERTY(bool has_volume_keyframes READ has_volume_keyframes CONSTANT)
    Q_PROPERTY(int head_room READ head_room CONSTANT)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QVariantList kf_anchor READ kf_anchor CONSTANT)
    Q_PROPERTY(QVariantList kf_opacity READ kf_opacity CONSTANT)
    Q_PROPERTY(QVariantList kf_position READ kf_position CONSTANT)
    Q_PROPERTY(QVariantList kf_rotation READ kf_rotation CONSTANT)
    Q_PROPERTY(QVariantList kf_scale READ kf_scale CONSTANT)
    Q_PROPERTY(QVariantList kf_speed READ kf_speed CONSTANT)
    Q_PROPERTY(QVariantList kf_volume READ kf_volume CONSTANT)
    Q_PROPERTY(QString link_id READ link_id CONSTANT)
    Q_PROPERTY(int media_height READ media_height CONSTANT)
    Q_PROPERTY(QString media_id READ media_id CONSTANT)
    Q_PROPERTY(int media_width READ media_width CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(bool preserve_pitch READ preserve_pitch CONSTANT)
    Q_PROPERTY(bool reversed READ reversed CONSTANT)
    Q_PROPERTY(float shape_height READ shape_height CONSTANT)
    Q_PROPERTY(float shape_width READ shape_width CONSTANT)
    Q_PROPERTY(float source_start READ source_start CONSTANT)
    Q_PROPERTY(float speed READ speed CONSTANT)
    Q_PROPERTY(float speed_average READ speed_average CONSTANT)
    Q_PROPERTY(QList<double> speed_curve_points READ speed_curve_points CONSTANT)
    Q_PROPERTY(QString speed_label READ speed_label CONSTANT)
    Q_PROPERTY(int tail_room READ tail_room CONSTANT)
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(morvane::ui::qt::TextClipStyle text_style READ text_style CONSTANT)
    Q_PROPERTY(morvane::ui::qt::TimeRangeRow timeline READ timeline CONSTANT)
    Q_PROPERTY(morvane::ui::qt::TimeRow timeline_start READ timeline_start CONSTANT)
    Q_PROPERTY(float transform_anchor_x READ transform_anchor_x CONSTANT)
    Q_PROPERTY(float transform_anchor_y READ transform_anchor_y CONSTANT)
    Q_PROPERTY(float transform_opacity READ transform_opacity CONSTANT)
    Q_PROPERTY(float transform_position_x READ transform_position_x CONSTANT)
    Q_PROPERTY(float transform_position_y READ transform_position_y CONSTANT)
    Q_PROPERTY(float transform_rotation READ transform_rotation CONSTANT)
    Q_PROPERTY(float transform_scale READ transform_scale CONSTANT)
    Q_PROPERTY(float volume READ volume CONSTANT)
    Q_PROPERTY(QVariantList volume_dots READ volume_dots CONSTANT)
    Q_PROPERTY(QString volume_path READ volume_path CONSTANT)

public:
    using Row = morvane::ui::Clip;
    ClipRow();
    explicit ClipRow(std::shared_ptr<const Row> row);
    explicit ClipRow(Row row);
    const Row& row() const { return *row_; }

    // Typed as a list of ints, which QML reads as a sequence of numbers without unwrapping
    // variants.
    QList<int> beats() const;
    float crop_h() const;
    float crop_w() const;
    float crop_x() const;
    float crop_y() const;
    bool denoise() const;
    QString duration_label() const;
    QVariantList effects() const;
    float fade_in() const;
    float fade_in_start_gain() const;
    float fade_out() const;
    float fade_out_end_gain() const;
    QColor fill() const;
    bool flip_h() const;
    bool flip_v() const;
    QString generator_kind() const;
    bool has_audio() const;
    // A bool costs less than a list: a view that asks only whether there is a curve need not have
    // speed_curve_points built for it. The same goes for has_volume_keyframes and kf_volume.
    bool has_speed_curve() const;
    bool has_volume_keyframes() const;
    int head_room() const;
    QString id() const;
    // Keyframes come as one list per parameter, so a view that draws one parameter does not have
    // to sort its points out of a mixed list.
    QVariantList kf_anchor() const;
    QVariantList kf_opacity() const;
    QVariantList kf_position() const;
    QVariantList kf_rotation() const;
    QVariantList kf_scale() const;
    QVariantList kf_speed() const;
    QVariantList kf_volume() const;
    QString link_id() const;
    int media_height() const;
    QString media_id() const;
    int media_width() const;
    QString name() const;
    bool preserve_pitch() const;
    bool reversed() const;
    float shape_height() const;
    float shape_width() const;
    float source_start() const;
    // A plain factor, while an edit takes a speed as a fraction; SpeedLib::reverse_fraction makes
    // a SpeedFractionRecord from such a factor.
    float speed() const;
    float speed_average() const;
    QList<double> speed_curve_points() const;
    QString speed_label() const;
    int tail_room() const;
    QString text() const;
    // Returned by value, so what an inspector changes in it leaves the clip as it was until the
    // style is passed to a handler.
    morvane::ui::qt::TextClipStyle text_style() const;
    morvane::ui::qt::TimeRangeRow timeline() const;
    // Lets QML read the start alone without going through a TimeRangeRow.
    morvane::ui::qt::TimeRow timeline_start() const;
    float transform_anchor_x() const;
    float transform_anchor_y() const;
    float transform_opacity() const;
    float transform_position_x() const;
    float transform_position_y() const;
    float transform_rotation() const;
    float transform_scale() const;
    float volume() const;
    QVariantList volume_dots() const;
    QString volume_path() const;

    friend bool operator==(const ClipRow& a, const ClipRow& b) { return a.row_ == b.row_ || *a.row_ == *b.row_; }

private:
    std::shared_ptr<const Row> row_;
};

// A transition at the junction after its left clip.
class TransitionRow {
    Q_GADGET
    QML_VALUE_TYPE(transition_row)
    Q_PROPERTY(int cut READ cut CONSTANT)
    Q_PROPERTY(int duration READ duration CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString left_clip_id READ left_clip_id CONSTANT)
    Q_PROPERTY(QString transition_id READ transition_id CONSTANT)

public:
    using Row = morvane::ui::TransitionView;
    TransitionRow();
    explicit TransitionRow(std::shared_ptr<const Row> row);
    explicit TransitionRow(Row row);
    const Row& row() const { return *row_; }

    // The cut and the duration are bare ints with no rate beside them, unlike a clip's timeline,
    // which carries its rate in each TimeRow.
    int cut() const;
    int duration() const;
    QString label() const;
    // Just the left clip is named. The right one has to be found in the track's clips as the one
    // that follows it at the cut.
    QString left_clip_id() const;
    QString transition_id() const;

    friend bool operator==(const TransitionRow& a, const TransitionRow& b) {
        return a.row_ == b.row_ || *a.row_ == *b.row_;
    }

private:
    std::shared_ptr<const Row> row_;
};

// One track with its clips, top track first in a sequence.
class TrackRow {
    Q_GADGET
    QML_VALUE_TYPE(track_row)
    Q_PROPERTY(QVariantList clips READ clips CONSTANT)
    Q_PROPERTY(QColor color READ color CONSTANT)
    Q_PROPERTY(bool duck_source READ duck_source CONSTANT)
    Q_PROPERTY(bool enabled READ enabled CONSTANT)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(int kind READ kind CONSTANT)
    Q_PROPERTY(bool locked READ locked CONSTANT)
    Q_PROPERTY(bool muted READ muted CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QVariantList transitions READ transitions CONSTANT)

public:
    using Row = morvane::ui::Track;
    TrackRow();
    explicit TrackRow(std::shared_ptr<const Row> row);
    explicit TrackRow(Row row);
    const Row& row() const { return *row_; }

    // Each clip in the list is a row that shares its record, so the list costs one small value per
    // clip however much a clip holds.
    QVariantList clips() const;
    QColor color() const;
    bool duck_source() const;
    bool enabled() const;
    QString id() const;
    // An int and not the enum, so QML compares it with TrackKind.Audio and the like: a text track
    // answers 2.
    int kind() const;
    bool locked() const;
    bool muted() const;
    QString name() const;
    QVariantList transitions() const;

    friend bool operator==(const TrackRow& a, const TrackRow& b) { return a.row_ == b.row_ || *a.row_ == *b.row_; }

private:
    std::shared_ptr<const Row> row_;
};

// A marker on the timeline.
class MarkerRow {
    Q_GADGET
    QML_VALUE_TYPE(marker_row)
    Q_PROPERTY(QColor color READ color CONSTANT)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(int tick READ tick CONSTANT)

public:
    using Row = morvane::ui::TimelineMarker;
    MarkerRow();
    explicit MarkerRow(std::shared_ptr<const Row> row);
    explicit MarkerRow(Row row);
    const Row& row() const { return *row_; }

    QColor color() const;
    QString id() const;
    QString name() const;
    // A bare tick without a rate, so it has to be read at the timeline's own rate.
    int tick() const;

    friend bool operator==(const MarkerRow& a, const MarkerRow& b) { return a.row_ == b.row_ || *a.row_ == *b.row_; }

private:
    std::shared_ptr<const Row> row_;
};

// One media source of the project's pool.
class MediaRow {
    Q_GADGET
    QML_VALUE_TYPE(media_row)
    Q_PROPERTY(int duration READ duration CONSTANT)
    Q_PROPERTY(QString duration_label READ duration_label CONSTANT)
    Q_PROPERTY(bool has_audio READ has_audio CONSTANT)
    Q_PROPERTY(int height READ height CONSTANT)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(bool is_audio READ is_audio CONSTANT)
    Q_PROPERTY(bool is_image READ is_image CONSTANT)
    Q_PROPERTY(bool missing READ missing CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString path READ path CONSTANT)
    Q_PROPERTY(QImage thumbnail READ thumbnail CONSTANT)
    Q_PROPERTY(int usage_count READ usage_count CONSTANT)
    Q_PROPERTY(int width READ width CONSTANT)

public:
    using Row = morvane::ui::Media;
    MediaRow();
    explicit MediaRow(std::shared_ptr<const Row> row);
    explicit MediaRow(Row row);
    const Row& row() const { return *row_; }

    int duration() const;
    QString duration_label() const;
    bool has_audio() const;
    int height() const;
    QString id() const;
    // The source's nature is told by separate flags and not by one kind, and has_audio is a flag
    // apart from is_audio. A view has to decide in which order it tests them.
    bool is_audio() const;
    bool is_image() const;
    bool missing() const;
    QString name() const;
    QString path() const;
    // QImage shares its pixels between copies, so returning it by value does not copy the picture.
    QImage thumbnail() const;
    int usage_count() const;
    int width() const;

    friend bool operator==(const MediaRow& a, const MediaRow& b) { return a.row_ == b.row_ || *a.row_ == *b.row_; }

private:
    std::shared_ptr<const Row> row_;
};

// The timeline with its canvas.
class SequenceRow {
    Q_GADGET
    QML_VALUE_TYPE(sequence_row)
    Q_PROPERTY(int aspect READ aspect CONSTANT)
    Q_PROPERTY(float auto_canvas_height READ auto_canvas_height CONSTANT)
    Q_PROPERTY(float auto_canvas_width READ auto_canvas_width CONSTANT)
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(float canvas_height READ canvas_height CONSTANT)
    Q_PROPERTY(float canvas_width READ canvas_width CONSTANT)
    Q_PROPERTY(bool drop_frame READ drop_frame CONSTANT)
    Q_PROPERTY(int fps_den READ fps_den CONSTANT)
    Q_PROPERTY(int fps_num READ fps_num CONSTANT)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QVariantList markers READ markers CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QVariantList tracks READ tracks CONSTANT)

public:
    using Row = morvane::ui::Sequence;
    SequenceRow();
    explicit SequenceRow(std::shared_ptr<const Row> row);
    explicit SequenceRow(Row row);
    const Row& row() const { return *row_; }

    int aspect() const;
    // Two canvas sizes are published side by side. Take width and height from the same pair,
    // canvas_ or auto_canvas_, or the aspect ratio comes out mixed.
    float auto_canvas_height() const;
    float auto_canvas_width() const;
    QColor background() const;
    float canvas_height() const;
    float canvas_width() const;
    bool drop_frame() const;
    int fps_den() const;
    // The frame rate is a fraction so that it stays exact: 30000 over 1001 is about 29.97, which a
    // rounded number would drift away from over a long timeline.
    int fps_num() const;
    QString id() const;
    QVariantList markers() const;
    QString name() const;
    QVariantList tracks() const;

    friend bool operator==(const SequenceRow& a, const SequenceRow& b) {
        return a.row_ == b.row_ || *a.row_ == *b.row_;
    }

private:
    std::shared_ptr<const Row> row_;
};

// The whole project as the interface sees it.
class ProjectRow {
    Q_GADGET
    QML_VALUE_TYPE(project_row)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QVariantList library READ library CONSTANT)
    Q_PROPERTY(QVariantList media READ media CONSTANT)
    Q_PROPERTY(morvane::ui::qt::SequenceRow sequence READ sequence CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)

public:
    using Row = morvane::ui::Project;
    // EditorStore holds a row made here until its first set_project, and bindings can read it in
    // the meantime, so an empty project has to be a complete record as well.
    ProjectRow();
    explicit ProjectRow(std::shared_ptr<const Row> row);
    explicit ProjectRow(Row row);
    const Row& row() const { return *row_; }

    QString id() const;
    QVariantList library() const;
    QVariantList media() const;
    // Returns a single row, not a list, so QML can go straight on to sequence.tracks.
    morvane::ui::qt::SequenceRow sequence() const;
    QString title() const;

    // For a project this is the dearest comparison here, since two separate publications are
    // compared by contents. Handing the same published pointer on is what keeps it at one pointer
    // test.
    friend bool operator==(const ProjectRow& a, const ProjectRow& b) { return a.row_ == b.row_ || *a.row_ == *b.row_; }

private:
    std::shared_ptr<const Row> row_;
};

// One entry of the recent-projects list.
class RecentProjectRow {
    Q_GADGET
    QML_VALUE_TYPE(recent_project)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString path READ path CONSTANT)

public:
    using Row = morvane::ui::RecentProject;
    RecentProjectRow();
    explicit RecentProjectRow(std::shared_ptr<const Row> row);
    explicit RecentProjectRow(Row row);
    const Row& row() const { return *row_; }

    QString name() const;
    QString path() const;

    friend bool operator==(const RecentProjectRow& a, const RecentProjectRow& b) {
        return a.row_ == b.row_ || *a.row_ == *b.row_;
    }

private:
    std::shared_ptr<const Row> row_;
};

// One filmstrip or waveform tile of a clip.
class StripTileRow {
    Q_GADGET
    QML_VALUE_TYPE(strip_tile)
    Q_PROPERTY(QImage image READ image CONSTANT)
    Q_PROPERTY(float width READ width CONSTANT)
    Q_PROPERTY(float x READ x CONSTANT)

public:
    using Row = morvane::ui::StripTile;
    StripTileRow();
    explicit StripTileRow(std::shared_ptr<const Row> row);
    explicit StripTileRow(Row row);
    const Row& row() const { return *row_; }

    QImage image() const;
    float width() const;
    // x and width are floats, so tiles can meet at fractions of a pixel; rounding each on its own
    // could open gaps between neighbours.
    float x() const;

    friend bool operator==(const StripTileRow& a, const StripTileRow& b) {
        return a.row_ == b.row_ || *a.row_ == *b.row_;
    }

private:
    // Holding the record keeps the tile's contents valid while a view still shows it, even after
    // the program has published newer tiles.
    std::shared_ptr<const Row> row_;
};

}  // namespace morvane::ui::qt
