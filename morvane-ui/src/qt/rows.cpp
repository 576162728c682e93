/*
 * Wraps the plain project rows in small value types whose getters hand out Qt strings, colours,
 * images and lists. A wrapper holds a shared pointer to a read-only row, and a nested row is
 * reached by a pointer into its parent that shares the parent's count. Walking from project to
 * sequence, track and clip therefore copies no rows. Nothing is cached: text, list and image
 * getters build a new value at each call. Text styles are the exception, converted whole in both
 * directions by a pair of free functions.
 */
#include "morvane/ui/qt/rows.hpp"

#include <utility>

namespace morvane::ui::qt {
namespace {

// Stands in for a missing row, so that getters can read through row_ without a null test.
template <typename Row>
std::shared_ptr<const Row> empty_row() {
    // Each Row type gets its own instance, built once on first use even if several threads arrive
    // together, and then shared by the wrappers that have no row.
    static const auto empty = std::make_shared<const Row>();
    return empty;
}

QColor to_qcolor(const morvane::ui::Color& color) { return QColor(color.red, color.green, color.blue, color.alpha); }

morvane::ui::Color from_qcolor(const QColor& color) {
    // Converted once here, since the channel getters of a colour kept as HSV or HSL would each
    // convert it again.
    const QColor rgb = color.toRgb();
    return {static_cast<std::uint8_t>(rgb.red()), static_cast<std::uint8_t>(rgb.green()),
            static_cast<std::uint8_t>(rgb.blue()), static_cast<std::uint8_t>(rgb.alpha())};
}

// The picture without copying its pixels: the image keeps the shared
// buffer alive until it is destroyed.
QImage to_qimage(const morvane::ui::Image& image) {
    // Four bytes a pixel: 320 by 180 needs 320 * 180 * 4 = 230400 bytes, and a shorter buffer
    // gives a null image instead of reads past its end. The width is widened to size_t first so
    // that the product is not cut to a narrower type.
    if (image.empty() || image.pixels->size() < std::size_t{image.width} * image.height * 4) return {};
    // QImage's cleanup hook is a plain function with one void pointer and can capture nothing, so
    // the shared pointer is put on the heap and travels as that argument. The hook deletes it when
    // the last image using the buffer goes.
    auto* owner = new std::shared_ptr<const std::vector<std::uint8_t>>(image.pixels);
    return QImage(
        image.pixels->data(), static_cast<int>(image.width), static_cast<int>(image.height),
        static_cast<qsizetype>(image.width) * 4, QImage::Format_RGBA8888,
        [](void* held) { delete static_cast<std::shared_ptr<const std::vector<std::uint8_t>>*>(held); }, owner);
}

// Wrappers of the rows of a list that lives inside the shared root.
template <typename Wrapper, typename Root, typename Item>
QVariantList rows_of(const std::shared_ptr<const Root>& root, const std::vector<Item>& items) {
    // The items must live inside root. The wrappers share root's count, not one of their own, so
    // items from any other place could be destroyed while a wrapper still points at them.
    QVariantList list;
    list.reserve(static_cast<qsizetype>(items.size()));
    // Taken by reference because the address of item is kept; the address of a loop copy would
    // dangle after its pass.
    for (const Item& item : items)
        list.push_back(QVariant::fromValue(Wrapper(std::shared_ptr<const Item>(root, &item))));
    return list;
}

}  // namespace

// Only the colours and the font change type; the rest is assigned as it is. A new style field has
// to be added both here and in from_text_clip_style, or a round trip resets it to its default.
TextClipStyle to_text_clip_style(const morvane::ui::TextClipStyle& style) {
    TextClipStyle out;
    out.align_h = style.align_h;
    out.align_v = style.align_v;
    out.background_color = to_qcolor(style.background_color);
    out.background_enabled = style.background_enabled;
    // The opacity stays a number beside the colour and is not folded into the colour's alpha, so
    // both have to be carried.
    out.background_opacity = style.background_opacity;
    out.background_radius = style.background_radius;
    out.bold = style.bold;
    out.text_case = style.text_case;
    out.fill = to_qcolor(style.fill);
    out.font = QString::fromStdString(style.font);
    out.italic = style.italic;
    out.letter_spacing = style.letter_spacing;
    out.line_spacing = style.line_spacing;
    out.shadow_blur = style.shadow_blur;
    out.shadow_color = to_qcolor(style.shadow_color);
    out.shadow_distance = style.shadow_distance;
    out.shadow_enabled = style.shadow_enabled;
    out.shadow_opacity = style.shadow_opacity;
    out.size = style.size;
    out.stroke_color = to_qcolor(style.stroke_color);
    out.stroke_enabled = style.stroke_enabled;
    out.stroke_width = style.stroke_width;
    out.underline = style.underline;
    out.wrap = style.wrap;
    return out;
}

// Starts from a default style, not from the clip's present one, so the caller must pass a complete
// style and not just the fields it wants changed.
morvane::ui::TextClipStyle from_text_clip_style(const TextClipStyle& style) {
    morvane::ui::TextClipStyle out;
    out.align_h = style.align_h;
    out.align_v = style.align_v;
    // Colours return as 8-bit channels; finer steps or another colour model in the QColor are not
    // kept.
    out.background_color = from_qcolor(style.background_color);
    out.background_enabled = style.background_enabled;
    out.background_opacity = style.background_opacity;
    out.background_radius = style.background_radius;
    out.bold = style.bold;
    out.text_case = style.text_case;
    out.fill = from_qcolor(style.fill);
    out.font = style.font.toStdString();
    out.italic = style.italic;
    out.letter_spacing = style.letter_spacing;
    out.line_spacing = style.line_spacing;
    out.shadow_blur = style.shadow_blur;
    out.shadow_color = from_qcolor(style.shadow_color);
    out.shadow_distance = style.shadow_distance;
    out.shadow_enabled = style.shadow_enabled;
    out.shadow_opacity = style.shadow_opacity;
    out.size = style.size;
    out.stroke_color = from_qcolor(style.stroke_color);
    out.stroke_enabled = style.stroke_enabled;
    out.stroke_width = style.stroke_width;
    out.underline = style.underline;
    out.wrap = style.wrap;
    return out;
}

// The same three constructors recur in every wrapper below: no row takes the shared default, a
// null pointer is replaced by it, and a plain row is moved into a new shared one. Construction
// thus leaves row_ non-null, which the getters rely on.
TimeRow::TimeRow() : row_(empty_row<Row>()) {}
// The null test is evaluated before the move, so it still sees the caller's pointer.
TimeRow::TimeRow(std::shared_ptr<const Row> row) : row_(row ? std::move(row) : empty_row<Row>()) {}
TimeRow::TimeRow(Row row) : row_(std::make_shared<const Row>(std::move(row))) {}
// The three integers go out raw. No division is done here, so no rounding enters.
int TimeRow::den() const { return row_->den; }
int TimeRow::num() const { return row_->num; }
int TimeRow::value() const { return row_->value; }

TimeRangeRow::TimeRangeRow() : row_(empty_row<Row>()) {}
TimeRangeRow::TimeRangeRow(std::shared_ptr<const Row> row) : row_(row ? std::move(row) : empty_row<Row>()) {}
TimeRangeRow::TimeRangeRow(Row row) : row_(std::make_shared<const Row>(std::move(row))) {}
// The TimeRow points at the member inside this row and shares its count, so it stays valid after
// the range wrapper is gone.
morvane::ui::qt::TimeRow TimeRangeRow::duration() const {
    // decltype gives the member's declared type without const, which the pointer type then adds.
    return TimeRow(std::shared_ptr<const decltype(row_->duration)>(row_, &row_->duration));
}
morvane::ui::qt::TimeRow TimeRangeRow::start() const {
    return TimeRow(std::shared_ptr<const decltype(row_->start)>(row_, &row_->start));
}

KeyframeRow::KeyframeRow() : row_(empty_row<Row>()) {}
KeyframeRow::KeyframeRow(std::shared_ptr<const Row> row) : row_(row ? std::move(row) : empty_row<Row>()) {}
KeyframeRow::KeyframeRow(Row row) : row_(std::make_shared<const Row>(std::move(row))) {}
// The curve numbers are handed out whatever easing() returns; nothing here tells whether they
// apply.
float KeyframeRow::bezier_x1() const { return row_->bezier_x1; }
float KeyframeRow::bezier_x2() const { return row_->bezier_x2; }
float KeyframeRow::bezier_y1() const { return row_->bezier_y1; }
float KeyframeRow::bezier_y2() const { return row_->bezier_y2; }
int KeyframeRow::easing() const { return row_->easing; }
int KeyframeRow::tick() const { return row_->tick; }
float KeyframeRow::value() const { return row_->value; }
float KeyframeRow::value_y() const { return row_->value_y; }

EffectParamRow::EffectParamRow() : row_(empty_row<Row>()) {}
EffectParamRow::EffectParamRow(std::shared_ptr<const Row> row) : row_(row ? std::move(row) : empty_row<Row>()) {}
EffectParamRow::EffectParamRow(Row row) : row_(std::make_shared<const Row>(std::move(row))) {}
// fromStdString reads the bytes as UTF-8, here and in the other text getters.
QString EffectParamRow::label() const { return QString::fromStdString(row_->label); }
float EffectParamRow::max() const { return row_->max; }
float EffectParamRow::min() const { return row_->min; }
QString EffectParamRow::param() const { return QString::fromStdString(row_->param); }
// Returned as stored and not clamped, even if it lies outside min() and max().
float EffectParamRow::value() const { return row_->value; }

EffectRow::EffectRow() : row_(empty_row<Row>()) {}
EffectRow::EffectRow(std::shared_ptr<const Row> row) : row_(row ? std::move(row) : empty_row<Row>()) {}
EffectRow::EffectRow(Row row) : row_(std::make_shared<const Row>(std::move(row))) {}
QString EffectRow::id() const { return QString::fromStdString(row_->id); }
QString EffectRow::name() const { return QString::fromStdString(row_->name); }
// A loop that reads this by index should keep the list in a variable first, or it rebuilds all the
// wrappers at every step.
QVariantList EffectRow::params() const { return rows_of<EffectParamRow>(row_, row_->params); }

ClipRow::ClipRow() : row_(empty_row<Row>()) {}
ClipRow::ClipRow(std::shared_ptr<const Row> row) : row_(row ? std::move(row) : empty_row<Row>()) {}
ClipRow::ClipRow(Row row) : row_(std::make_shared<const Row>(std::move(row))) {}
// Plain numbers have no row to point into, so this is a real copy that does not keep the clip
// alive.
QList<int> ClipRow::beats() const { return QList<int>(row_->beats.begin(), row_->beats.end()); }
// PlacementRules::crop_edges reads these four values and turns them into insets.
float ClipRow::crop_h() const { return row_->crop_h; }
float ClipRow::crop_w() const { return row_->crop_w; }
float ClipRow::crop_x() const { return row_->crop_x; }
float ClipRow::crop_y() const { return row_->crop_y; }
bool ClipRow::denoise() const { return row_->denoise; }
QString ClipRow::duration_label() const { return QString::fromStdString(row_->duration_label); }
// The clip's row_ may itself point into a project, so holding a single effect can keep that whole
// project in memory.
QVariantList ClipRow::effects() const { return rows_of<EffectRow>(row_, row_->effects); }
float ClipRow::fade_in() const { return row_->fade_in; }
float ClipRow::fade_in_start_gain() const { return row_->fade_in_start_gain; }
float ClipRow::fade_out() const { return row_->fade_out; }
float ClipRow::fade_out_end_gain() const { return row_->fade_out_end_gain; }
QColor ClipRow::fill() const { return to_qcolor(row_->fill); }
bool ClipRow::flip_h() const { return row_->flip_h; }
bool ClipRow::flip_v() const { return row_->flip_v; }
QString ClipRow::generator_kind() const { return QString::fromStdString(row_->generator_kind); }
bool ClipRow::has_audio() const { return row_->has_audio; }
bool ClipRow::has_speed_curve() const { return row_->has_speed_curve; }
bool ClipRow::has_volume_keyframes() const { return row_->has_volume_keyframes; }
int ClipRow::head_room() const { return row_->head_room; }
QString ClipRow::id() const { return QString::fromStdString(row_->id); }
// A property without keyframes gives an empty list, so callers can take its length without a test.
QVariantList ClipRow::kf_anchor() const { return rows_of<KeyframeRow>(row_, row_->kf_anchor); }
QVariantList ClipRow::kf_opacity() const { return rows_of<KeyframeRow>(row_, row_->kf_opacity); }
QVariantList ClipRow::kf_position() const { return rows_of<KeyframeRow>(row_, row_->kf_position); }
QVariantList ClipRow::kf_rotation() const { return rows_of<KeyframeRow>(row_, row_->kf_rotation); }
QVariantList ClipRow::kf_scale() const { return rows_of<KeyframeRow>(row_, row_->kf_scale); }
QVariantList ClipRow::kf_speed() const { return rows_of<KeyframeRow>(row_, row_->kf_speed); }
QVariantList ClipRow::kf_volume() const { return rows_of<KeyframeRow>(row_, row_->kf_volume); }
QString ClipRow::link_id() const { return QString::fromStdString(row_->link_id); }
int ClipRow::media_height() const { return row_->media_height; }
QString ClipRow::media_id() const { return QString::fromStdString(row_->media_id); }
int ClipRow::media_width() const { return row_->media_width; }
QString ClipRow::name() const { return QString::fromStdString(row_->name); }
bool ClipRow::preserve_pitch() const { return row_->preserve_pitch; }
bool ClipRow::reversed() const { return row_->reversed; }
float ClipRow::shape_height() const { return row_->shape_height; }
float ClipRow::shape_width() const { return row_->shape_width; }
float ClipRow::source_start() const { return row_->source_start; }
float ClipRow::speed() const { return row_->speed; }
float ClipRow::speed_average() const { return row_->speed_average; }
// A copy in the stored order, like beats().
QList<double> ClipRow::speed_curve_points() const {
    return QList<double>(row_->speed_curve_points.begin(), row_->speed_curve_points.end());
}
QString ClipRow::speed_label() const { return QString::fromStdString(row_->speed_label); }
int ClipRow::tail_room() const { return row_->tail_room; }
QString ClipRow::text() const { return QString::fromStdString(row_->text); }
// Returned as a converted copy: changing it leaves the clip's row untouched.
morvane::ui::qt::TextClipStyle ClipRow::text_style() const { return to_text_clip_style(row_->text_style); }
// timeline().start() follows two such inner pointers, both on the one count that row_ holds.
morvane::ui::qt::TimeRangeRow ClipRow::timeline() const {
    return TimeRangeRow(std::shared_ptr<const decltype(row_->timeline)>(row_, &row_->timeline));
}
// Read from a field of its own and not derived from timeline().start(), so code that builds a clip
// row has to fill in both.
morvane::ui::qt::TimeRow ClipRow::timeline_start() const {
    return TimeRow(std::shared_ptr<const decltype(row_->timeline_start)>(row_, &row_->timeline_start));
}
// The transform getters return the stored numbers and evaluate none of the kf_ lists, so they do
// not follow an animation over time.
float ClipRow::transform_anchor_x() const { return row_->transform_anchor_x; }
float ClipRow::transform_anchor_y() const { return row_->transform_anchor_y; }
float ClipRow::transform_opacity() const { return row_->transform_opacity; }
float ClipRow::transform_position_x() const { return row_->transform_position_x; }
float ClipRow::transform_position_y() const { return row_->transform_position_y; }
float ClipRow::transform_rotation() const { return row_->transform_rotation; }
float ClipRow::transform_scale() const { return row_->transform_scale; }
float ClipRow::volume() const { return row_->volume; }
// A stored list of its own, not worked out from kf_volume here, although both use KeyframeRow.
QVariantList ClipRow::volume_dots() const { return rows_of<KeyframeRow>(row_, row_->volume_dots); }
QString ClipRow::volume_path() const { return QString::fromStdString(row_->volume_path); }

TransitionRow::TransitionRow() : row_(empty_row<Row>()) {}
TransitionRow::TransitionRow(std::shared_ptr<const Row> row) : row_(row ? std::move(row) : empty_row<Row>()) {}
TransitionRow::TransitionRow(Row row) : row_(std::make_shared<const Row>(std::move(row))) {}
int TransitionRow::cut() const { return row_->cut; }
int TransitionRow::duration() const { return row_->duration; }
QString TransitionRow::label() const { return QString::fromStdString(row_->label); }
// The clip is named by id and not given as a ClipRow, so a caller that needs the row has to look
// it up.
QString TransitionRow::left_clip_id() const { return QString::fromStdString(row_->left_clip_id); }
QString TransitionRow::transition_id() const { return QString::fromStdString(row_->transition_id); }

TrackRow::TrackRow() : row_(empty_row<Row>()) {}
TrackRow::TrackRow(std::shared_ptr<const Row> row) : row_(row ? std::move(row) : empty_row<Row>()) {}
TrackRow::TrackRow(Row row) : row_(std::make_shared<const Row>(std::move(row))) {}
// Clips already handed out go on reading this row; when a newer project replaces it, callers must
// fetch the list again to see the change.
QVariantList TrackRow::clips() const { return rows_of<ClipRow>(row_, row_->clips); }
QColor TrackRow::color() const { return to_qcolor(row_->color); }
bool TrackRow::duck_source() const { return row_->duck_source; }
bool TrackRow::enabled() const { return row_->enabled; }
QString TrackRow::id() const { return QString::fromStdString(row_->id); }
// Callers get the bare number, so reordering the kinds changes its meaning for them.
int TrackRow::kind() const { return static_cast<int>(row_->kind); }
bool TrackRow::locked() const { return row_->locked; }
bool TrackRow::muted() const { return row_->muted; }
QString TrackRow::name() const { return QString::fromStdString(row_->name); }
QVariantList TrackRow::transitions() const { return rows_of<TransitionRow>(row_, row_->transitions); }

MarkerRow::MarkerRow() : row_(empty_row<Row>()) {}
MarkerRow::MarkerRow(std::shared_ptr<const Row> row) : row_(row ? std::move(row) : empty_row<Row>()) {}
MarkerRow::MarkerRow(Row row) : row_(std::make_shared<const Row>(std::move(row))) {}
QColor MarkerRow::color() const { return to_qcolor(row_->color); }
QString MarkerRow::id() const { return QString::fromStdString(row_->id); }
QString MarkerRow::name() const { return QString::fromStdString(row_->name); }
int MarkerRow::tick() const { return row_->tick; }

MediaRow::MediaRow() : row_(empty_row<Row>()) {}
MediaRow::MediaRow(std::shared_ptr<const Row> row) : row_(row ? std::move(row) : empty_row<Row>()) {}
// A row passed as an lvalue is copied whole, strings included, but its thumbnail's pixels stay
// shared. Passing an rvalue moves the strings too.
MediaRow::MediaRow(Row row) : row_(std::make_shared<const Row>(std::move(row))) {}
int MediaRow::duration() const { return row_->duration; }
QString MediaRow::duration_label() const { return QString::fromStdString(row_->duration_label); }
bool MediaRow::has_audio() const { return row_->has_audio; }
int MediaRow::height() const { return row_->height; }
QString MediaRow::id() const { return QString::fromStdString(row_->id); }
bool MediaRow::is_audio() const { return row_->is_audio; }
bool MediaRow::is_image() const { return row_->is_image; }
// A stored flag; the disk is not looked at when this is called.
bool MediaRow::missing() const { return row_->missing; }
QString MediaRow::name() const { return QString::fromStdString(row_->name); }
QString MediaRow::path() const { return QString::fromStdString(row_->path); }
// Borrows the row's pixels, and is null when there are none or too few for the stated size.
// LibraryRules::thumbnail_source hashes the row's own picture instead and needs no QImage.
QImage MediaRow::thumbnail() const { return to_qimage(row_->thumbnail); }
int MediaRow::usage_count() const { return row_->usage_count; }
int MediaRow::width() const { return row_->width; }

SequenceRow::SequenceRow() : row_(empty_row<Row>()) {}
SequenceRow::SequenceRow(std::shared_ptr<const Row> row) : row_(row ? std::move(row) : empty_row<Row>()) {}
SequenceRow::SequenceRow(Row row) : row_(std::make_shared<const Row>(std::move(row))) {}
int SequenceRow::aspect() const { return row_->aspect; }
QColor SequenceRow::background() const { return to_qcolor(row_->background); }
// The auto_ sizes and the canvas sizes are separate stored values; no getter here picks between
// them by aspect().
float SequenceRow::auto_canvas_height() const { return row_->auto_canvas_height; }
float SequenceRow::auto_canvas_width() const { return row_->auto_canvas_width; }
float SequenceRow::canvas_height() const { return row_->canvas_height; }
float SequenceRow::canvas_width() const { return row_->canvas_width; }
bool SequenceRow::drop_frame() const { return row_->drop_frame; }
// The rate is fps_num over fps_den, so 30000 over 1001 stands for about 29.97 without rounding.
int SequenceRow::fps_den() const { return row_->fps_den; }
int SequenceRow::fps_num() const { return row_->fps_num; }
QString SequenceRow::id() const { return QString::fromStdString(row_->id); }
QVariantList SequenceRow::markers() const { return rows_of<MarkerRow>(row_, row_->markers); }
QString SequenceRow::name() const { return QString::fromStdString(row_->name); }
QVariantList SequenceRow::tracks() const { return rows_of<TrackRow>(row_, row_->tracks); }

ProjectRow::ProjectRow() : row_(empty_row<Row>()) {}
ProjectRow::ProjectRow(std::shared_ptr<const Row> row) : row_(row ? std::move(row) : empty_row<Row>()) {}
// This allocation becomes the root whose count the sequence, track, clip and media wrappers
// reached from the project share.
ProjectRow::ProjectRow(Row row) : row_(std::make_shared<const Row>(std::move(row))) {}
QString ProjectRow::id() const { return QString::fromStdString(row_->id); }
QVariantList ProjectRow::library() const { return rows_of<MediaRow>(row_, row_->library); }
// A separate list from library(). The thumbnail source searches only library(), so an id found
// just in this one gets no picture.
QVariantList ProjectRow::media() const { return rows_of<MediaRow>(row_, row_->media); }
// The sequence is a member of the project row, so even a default project returns a usable, default
// sequence.
morvane::ui::qt::SequenceRow ProjectRow::sequence() const {
    return SequenceRow(std::shared_ptr<const decltype(row_->sequence)>(row_, &row_->sequence));
}
QString ProjectRow::title() const { return QString::fromStdString(row_->title); }

RecentProjectRow::RecentProjectRow() : row_(empty_row<Row>()) {}
RecentProjectRow::RecentProjectRow(std::shared_ptr<const Row> row) : row_(row ? std::move(row) : empty_row<Row>()) {}
RecentProjectRow::RecentProjectRow(Row row) : row_(std::make_shared<const Row>(std::move(row))) {}
QString RecentProjectRow::name() const { return QString::fromStdString(row_->name); }
// Handed out as stored, without checking that the file still exists.
QString RecentProjectRow::path() const { return QString::fromStdString(row_->path); }

StripTileRow::StripTileRow() : row_(empty_row<Row>()) {}
StripTileRow::StripTileRow(std::shared_ptr<const Row> row) : row_(row ? std::move(row) : empty_row<Row>()) {}
StripTileRow::StripTileRow(Row row) : row_(std::make_shared<const Row>(std::move(row))) {}
// The image holds the pixel buffer itself, so it may outlive this tile and its row.
QImage StripTileRow::image() const { return to_qimage(row_->image); }
float StripTileRow::width() const { return row_->width; }
float StripTileRow::x() const { return row_->x; }

}  // namespace morvane::ui::qt
