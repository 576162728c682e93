// The geometry questions invoked the way the interface invokes them: each
// answer, read back field by field, is what the Qt-free function gives for
// the same rows, so no argument is dropped, swapped or narrowed on the way.

#include <gtest/gtest.h>

#include "geometry_rows.hpp"
#include "morvane/interface/geometry/drag_snap.hpp"
#include "morvane/interface/geometry/gestures.hpp"
#include "morvane/interface/geometry/inspector.hpp"
#include "morvane/interface/geometry/preview_view.hpp"
#include "morvane/interface/geometry/ruler.hpp"
#include "morvane/interface/geometry/sampling.hpp"
#include "morvane/interface/geometry/selection.hpp"
#include "morvane/interface/geometry/timecode.hpp"
#include "morvane/interface/geometry/trim.hpp"
#include "morvane/ui/shell/handlers.hpp"
#include "shell_test_support.hpp"

#include <string>
#include <vector>

namespace morvane::ui::shell {
namespace {

namespace geo = geometry;

using ui::test::keyframe;
using ui::test::media_clip;
using ui::test::track_of;

// QString holds UTF-16 and the plain records hold std::string, so ids and labels cross to UTF-8
// here before they are compared.
std::string text(const QString& value) { return value.toStdString(); }

// Keeps the order and any duplicates of the list. The records compare their ids as vectors, so an
// answer with the right ids in another order still fails.
std::vector<std::string> ids(const QStringList& list) {
    std::vector<std::string> out;
    for (const QString& value : list) out.push_back(text(value));
    return out;
}

// The way in for id lists, the inverse of ids(). The same std::string list goes to the geometry
// function directly and to the backend through here, so both sides start from one source.
QStringList qids(const std::vector<std::string>& list) {
    QStringList out;
    for (const std::string& value : list) out.push_back(QString::fromStdString(value));
    return out;
}

// The answers read back into the plain records, written independently of
// the handlers' own conversion.
Color color_of(const QColor& c) {
    // QColor's channel getters return int, and an int variable inside braces does not convert to
    // uint8_t by itself, hence the casts. The channels are in the range 0 to 255, so nothing is
    // cut off.
    return {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
            static_cast<std::uint8_t>(c.blue()), static_cast<std::uint8_t>(c.alpha())};
}
// The back() overloads fill the plain record by position, so their order has to follow the
// record's own field order. Braces reject a narrowing conversion at compile time, but two
// neighbouring fields of the same type can trade places unnoticed by the compiler. Check the order
// here whenever a record gains or moves a field.
SnapResult back(const qt::SnapResult& r) { return {r.snap_tick, r.start, r.has_snap}; }
ClipDragResolution back(const qt::ClipDragResolution& r) {
    return {text(r.track_id), r.insert_at, r.length,    r.new_start, r.snap_tick, r.track_index,
            r.has_snap,       r.insert,    r.new_track, r.unchanged, r.valid};
}
LibraryDropResolution back(const qt::LibraryDropResolution& r) {
    return {text(r.track_id), r.insert_at, r.new_start, r.snap_tick, r.track_index, r.has_snap, r.insert};
}
// Ghosts are compared as a list, so their order counts as well as their fields. The colour needs
// color_of because the Qt record carries a QColor.
std::vector<GroupGhost> back_ghosts(const QList<qt::GroupGhost>& list) {
    std::vector<GroupGhost> out;
    for (const qt::GroupGhost& g : list) out.push_back({color_of(g.color), g.duration, g.row, g.start});
    return out;
}
// The ghosts travel inside the Qt record as a generic list. records_of turns it back into typed
// records before they can be converted one by one.
ClipTrimResolution back(const qt::ClipTrimResolution& r) {
    return {back_ghosts(qt::records_of<qt::GroupGhost>(r.ghosts)),
            r.length,
            r.new_start,
            r.snap_tick,
            r.has_snap,
            r.unchanged,
            r.valid};
}
// Carries two nested lists, the moves and the ghosts. Both are unpacked in order, so a move paired
// with the wrong track or start shows up as a difference.
GroupDragResolution back(const qt::GroupDragResolution& r) {
    std::vector<ClipMove> moves;
    for (const qt::ClipMove& m : qt::records_of<qt::ClipMove>(r.moves))
        moves.push_back({text(m.clip_id), text(m.track_id), m.start});
    return {back_ghosts(qt::records_of<qt::GroupGhost>(r.ghosts)),
            moves,
            r.delta,
            r.row_delta,
            r.snap_tick,
            r.has_snap,
            r.unchanged,
            r.valid};
}
SelectionUpdate back(const qt::SelectionUpdate& r) { return {ids(r.ids), text(r.primary), text(r.primary_track)}; }
PreviewView back(const qt::PreviewView& r) { return {r.pan_x, r.pan_y, r.zoom}; }
PreviewHit back(const qt::PreviewHit& r) { return {text(r.clip_id), text(r.track_id)}; }
// The corners go by axis, x1 to x4 and then y1 to y4, not as x,y pairs.
PreviewSelectionBox back(const qt::PreviewSelectionBox& r) {
    return {r.anchor_x, r.anchor_y, r.handle_x, r.handle_y, r.x1, r.x2, r.x3, r.x4, r.y1, r.y2, r.y3, r.y4, r.valid};
}
PreviewDragResolution back(const qt::PreviewDragResolution& r) {
    return {r.anchor_x, r.anchor_y, r.center_x, r.center_y, r.opacity, r.position_x, r.position_y,
            r.rotation, r.scale,    r.changed,  r.snap_h,   r.snap_v,  r.valid};
}
// The opposite direction of back() for the same record. selection_box takes a drag result as an
// argument, so the plain result has to be turned into the Qt one before it can be passed in. The
// field order must stay the same as in back() above.
qt::PreviewDragResolution forward(const PreviewDragResolution& r) {
    return {r.anchor_x, r.anchor_y, r.center_x, r.center_y, r.opacity, r.position_x, r.position_y,
            r.rotation, r.scale,    r.changed,  r.snap_h,   r.snap_v,  r.valid};
}
ParamRowState back(const qt::ParamRowState& r) {
    return {r.easing, r.next_tick, r.prev_tick, r.animated, r.on_keyframe};
}
// The sampled values come first and the keyframe row states after them, both in the order anchor,
// opacity, position, rotation, scale. Each row goes through the ParamRowState overload.
TransformSample back(const qt::TransformSample& r) {
    return {r.anchor_x,           r.anchor_y,       r.opacity,          r.position_x,        r.position_y,
            r.rotation,           r.scale,          back(r.anchor_row), back(r.opacity_row), back(r.position_row),
            back(r.rotation_row), back(r.scale_row)};
}
AudioSample back(const qt::AudioSample& r) { return {r.volume, back(r.volume_row)}; }
// The track kind is a plain number in the Qt record and is cast back to the enum, the reverse of
// the cast the library drop cases make on the way in.
SelectedClipInfo back(const qt::SelectedClipInfo& r) {
    return {r.clip.row(), static_cast<TrackKind>(r.track_kind), r.valid};
}
// The denominator stands before the numerator here, while the ruler and timecode calls below take
// the numerator first.
SequenceDuration back(const qt::SequenceDuration& r) { return {r.rate_den, r.rate_num, r.ticks}; }

// Row 0 "v1" (video): a [0,100) linked, animated, b [200,300). Row 1 "v2"
// (video, locked): c [40,100) half size. Row 2 "au" (audio, ducking):
// d [0,100) linked with a volume ramp, e [150,250). Row 3 "vo" (audio, voice).
Sequence fixture() {
    // The shared link id "L1" ties a to d across two tracks, which is what the linkage cases below
    // depend on. Position keys at 10 and 60 with a rotation key at 30 between them make the merged
    // tick list 10, 30, 60 rather than a copy of one parameter's list.
    Clip a = media_clip("a", 0, 100);
    a.link_id = "L1";
    a.kf_position = {keyframe(10, 0.1f, -0.1f), keyframe(60, -0.2f, 0.2f, 2)};
    a.kf_rotation = {keyframe(30, 45.0f)};
    Clip c = media_clip("c", 40, 60, 640, 360);
    c.transform_scale = 0.5f;
    c.transform_position_x = 0.25f;
    Clip d = media_clip("d", 0, 100);
    d.link_id = "L1";
    d.kf_volume = {keyframe(0, 0.0f), keyframe(50, 1.0f)};
    d.has_volume_keyframes = true;
    Track v1 = track_of("v1", TrackKind::Video, {a, media_clip("b", 200, 100)});
    Track v2 = track_of("v2", TrackKind::Video, {c}, true, true);
    Track au = track_of("au", TrackKind::Audio, {d, media_clip("e", 150, 100)});
    Track vo = track_of("vo", TrackKind::Audio, {});
    vo.duck_source = true;
    // A colour per lane, so a ghost shows which lane's colour it carries.
    v1.color = {10, 20, 200, 255};
    // The channels differ within each colour too, so swapped channels would show. The audio lane's
    // alpha of 200 would also reveal an alpha that was dropped and came back as 255.
    v2.color = {99, 21, 201, 255};
    au.color = {12, 150, 30, 200};
    vo.color = {13, 23, 33, 255};
    // The position in this list is the row number the drag, drop and marquee cases use, and tests
    // also index tracks[0] and tracks[2]. Adding a track in front would shift them all.
    return ui::test::sequence_of({v1, v2, au, vo});
}

// Holds the same timeline twice: `sequence` for the direct calls and `seq`, the wrapped row, for
// the backends. Both come from fixture(), so a change to the timeline reaches both sides of each
// comparison.
class GeometryHandlersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application comes first, then the pointers, then the handlers that are installed
        // through them. `globals` points into `owned`, which is declared before it and so outlives
        // it.
        test::application();
        globals = owned.pointers();
        install_geometry_handlers(globals);
    }

    test::OwnedGlobals owned;
    qt::Globals globals;
    const Sequence sequence = fixture();
    const qt::SequenceRow seq{fixture()};
};

// Each case goes once through the backend and once straight to the geometry function, and the two
// answers must be equal. The expected value is therefore whatever the geometry gives; the two
// checks at the end make sure that it gives something.
TEST_F(GeometryHandlersTest, DragAndTrimAnswersAreTheGeometrys) {
    qt::DragBackend& drag = *globals.drag_backend;
    struct Snap {
        const char* track;
        const char* clip;
        int start, duration, distance, playhead;
    };
    // The first case starts 4 ticks past a's end at 100, within the distance of 8. The second ends
    // at 170 + 100 = 270, 2 ticks from the playhead at 268. The third starts at 400, far beyond
    // the last clip end at 300 and the playhead at 0.
    for (const Snap& c : std::vector<Snap>{{"v1", "b", 104, 100, 8, 500},   // onto a's end
                                           {"v1", "b", 170, 100, 5, 268},   // end onto the playhead
                                           {"au", "e", 400, 100, 5, 0}}) {  // nothing near
        EXPECT_EQ(back(drag.snap_clip_start(seq, c.track, c.clip, c.start, c.duration, c.distance, c.playhead)),
                  geo::compute_drag_snap(sequence, c.track, c.clip, c.start, c.duration, c.distance, c.playhead))
            << c.clip << " at " << c.start;
    }

    struct Move {
        const char* track;
        const char* clip;
        int delta, row, playhead, distance;
        bool magnet;
    };
    // In order: b moves to 250; b moves to 50, on top of a's [0,100), with the magnet on; e goes
    // to row 3, the empty voice track; a goes to row 1, which is locked and holds c; and an id
    // that is in no track, for which both sides must give the same answer.
    for (const Move& c : std::vector<Move>{{"v1", "b", 50, 0, 0, 5, false},
                                           {"v1", "b", -150, 0, 0, 5, true},
                                           {"au", "e", 20, 3, 0, 5, false},
                                           {"v1", "a", 0, 1, 0, 5, false},
                                           {"v1", "zz", 10, 0, 0, 5, false}}) {
        EXPECT_EQ(back(drag.resolve_clip_drag(seq, c.track, c.clip, c.delta, c.row, c.playhead, c.distance, c.magnet)),
                  geo::resolve_clip_drag(sequence, c.track, c.clip, c.delta, c.row, c.playhead, c.distance,
                                         c.magnet ? geo::Magnet::On : geo::Magnet::Off))
            << c.clip << " by " << c.delta << " to row " << c.row;
    }

    struct Drop {
        int kind, duration, start, row;
        bool magnet;
    };
    // The video item covers [120,170), inside the gap between a and b. The audio item covers
    // [90,140) and overlaps d's end at 100. The text item is aimed at a video row, at a spot a
    // already occupies. The kind crosses as an int, so it is cast here and cast back for the
    // direct call.
    for (const Drop& c : std::vector<Drop>{{static_cast<int>(TrackKind::Video), 50, 120, 0, false},
                                           {static_cast<int>(TrackKind::Audio), 50, 90, 2, true},
                                           {static_cast<int>(TrackKind::Text), 30, 10, 0, false}}) {
        EXPECT_EQ(back(drag.resolve_library_drop(seq, c.kind, c.duration, c.start, c.row, 0, 5, c.magnet)),
                  geo::resolve_library_drop(sequence, static_cast<TrackKind>(c.kind), c.duration, c.start, c.row, 0, 5,
                                            c.magnet ? geo::Magnet::On : geo::Magnet::Off))
            << "kind " << c.kind << " at " << c.start;
    }

    struct Trim {
        const char* track;
        const char* clip;
        bool start_edge;
        int delta;
        bool linkage;
    };
    // The first case pulls a's end from 100 to 70 with its partner d linked. The second asks for
    // b's start at 50, past a's end at 100. The third lengthens e from 250 to 270 with free space
    // behind it.
    for (const Trim& c : std::vector<Trim>{{"v1", "a", false, -30, true},   // linked partner follows as a ghost
                                           {"v1", "b", true, -150, false},  // bounded by a
                                           {"au", "e", false, 20, false}}) {
        EXPECT_EQ(
            back(drag.resolve_clip_trim(seq, c.track, c.clip, c.start_edge, c.delta, 0, 5, c.linkage, false)),
            geo::resolve_clip_trim(sequence, c.track, c.clip, c.start_edge ? geo::TrimEdge::Start : geo::TrimEdge::End,
                                   c.delta, 0, 5, c.linkage ? geo::Linkage::On : geo::Linkage::Off, geo::Magnet::Off))
            << c.clip << " trimmed by " << c.delta;
    }

    // The ids are deliberately out of timeline order, with the audio clip between the two video
    // clips, so the comparison also covers how the order of the list carries through.
    const std::vector<std::string> group = {"a", "d", "b"};
    EXPECT_EQ(back_ghosts(qt::records_of<qt::GroupGhost>(drag.group_floaters(seq, qids(group)))),
              geo::group_floaters(sequence, group));
    // A delta of 0 covers a drag that has not moved. With 40, a, d and b would start at 40, 40 and
    // 240, and with 300 at 300, 300 and 500.
    for (int delta : {0, 40, 300}) {
        EXPECT_EQ(back(drag.resolve_group_drag(seq, qids(group), "v1", "a", delta, 0, 0, 5)),
                  geo::resolve_group_drag(sequence, group, "v1", "a", delta, 0, 0, 5))
            << "group by " << delta;
    }
    // The answers above are only worth comparing if the fixture gives real ones.
    EXPECT_TRUE(
        geo::resolve_clip_trim(sequence, "v1", "a", geo::TrimEdge::End, -30, 0, 5, geo::Linkage::On, geo::Magnet::Off)
            .ghosts.size() == 1);
    EXPECT_TRUE(geo::resolve_group_drag(sequence, group, "v1", "a", 40, 0, 0, 5).valid);
}

// The first three questions run with linkage off and on, since the backend takes a bool where the
// geometry takes an enum. An inverted flag would show for d, whose partner a sits on another
// track.
TEST_F(GeometryHandlersTest, SelectionAnswersAreTheGeometrys) {
    qt::SelectionBackend& selection = *globals.selection_backend;
    for (bool linkage : {false, true}) {
        const auto link = linkage ? geo::Linkage::On : geo::Linkage::Off;
        EXPECT_EQ(back(selection.select_clip(seq, "au", "d", linkage)), geo::select_clip(sequence, "au", "d", link));
        const std::vector<std::string> held = {"b", "a", "d"};
        EXPECT_EQ(back(selection.toggle_clip(seq, qids(held), "v1", "a", linkage)),
                  geo::toggle_clip(sequence, held, "v1", "a", link));
        // Ticks 90 to 210 touch a and c before 100, d as well, all of the gap, e from 150 and b
        // from 200. The rows run from the middle of row 0 to the middle of row 2, so a row value
        // cut to an integer would describe a different marquee.
        EXPECT_EQ(back(selection.resolve_marquee(seq, 90, 210, 0.5f, 2.5f, linkage)),
                  geo::resolve_marquee(sequence, 90, 210, 0.5f, 2.5f, link));
    }
    // "gone" is in no track. It is tried as a stale entry beside a primary that still exists, and
    // then as the primary itself.
    const std::vector<std::string> stale = {"b", "gone", "e"};
    EXPECT_EQ(back(selection.prune(seq, qids(stale), "e")), geo::prune_selection(sequence, stale, "e"));
    EXPECT_EQ(back(selection.prune(seq, qids(stale), "gone")), geo::prune_selection(sequence, stale, "gone"));
    // contains looks at the list and not at the sequence: "gone" counts although no such clip
    // exists, and a does not although it is on the timeline.
    EXPECT_TRUE(selection.contains(qids(stale), "gone"));
    EXPECT_FALSE(selection.contains(qids(stale), "a"));
    // d alone is enough for a link, even though its partner a is not in the list. Neither b nor e
    // has a link id.
    EXPECT_TRUE(selection.has_link(seq, qids({"b", "d"})));
    EXPECT_FALSE(selection.has_link(seq, qids({"b", "e"})));
}

TEST_F(GeometryHandlersTest, RulerTimecodeAndKeyframeTicksAreTheGeometrys) {
    struct Ruler {
        float origin, width, px_per_tick;
        int num, den;
    };
    // The second case combines a negative origin, less than one pixel per tick and a fractional
    // frame rate, so a float or a denominator lost on the way changes the ticks.
    for (const Ruler& c : std::vector<Ruler>{{0.0f, 800.0f, 2.0f, 30, 1}, {-350.0f, 600.0f, 0.25f, 30000, 1001}}) {
        std::vector<RulerTick> got;
        for (const qt::RulerTick& t : qt::records_of<qt::RulerTick>(
                 globals.ruler_backend->ticks(c.origin, c.width, c.px_per_tick, c.num, c.den)))
            got.push_back({text(t.label), t.x, t.major});
        const std::vector<RulerTick> want = geo::ticks_model(c.origin, c.width, c.px_per_tick, c.num, c.den);
        // Two empty lists would compare equal, so the expected one must hold ticks before the
        // comparison means anything.
        EXPECT_FALSE(want.empty());
        EXPECT_EQ(got, want) << "origin " << c.origin;
    }

    struct Timecode {
        int ticks, num, den;
        bool drop;
    };
    // 107892 is exactly one hour in 29.97 drop-frame counting: 17982 frames per ten minutes, times
    // 6. Counted without dropping it is 107892 / 30 = 3596.4 seconds, or 59:56 and 12 frames. The
    // pair therefore tells whether the drop flag arrives. The last case has a negative tick.
    for (const Timecode& c : std::vector<Timecode>{
             {0, 30, 1, false}, {107892, 30000, 1001, true}, {107892, 30000, 1001, false}, {-45, 25, 1, false}}) {
        EXPECT_EQ(text(globals.timeline_lib->format_timecode(c.ticks, c.num, c.den, c.drop)),
                  geo::format_timecode(c.ticks, c.num, c.den, c.drop))
            << c.ticks;
    }
    EXPECT_EQ(back(globals.timeline_lib->sequence_duration(seq)), geo::sequence_duration(sequence));
    // b's end at 200 + 100 is the latest on any track. The literal ties the answer to the fixture
    // and not just to the geometry function.
    EXPECT_EQ(globals.timeline_lib->sequence_duration(seq).ticks, 300);

    const Clip& a = sequence.tracks[0].clips[0];
    const QList<int> ticks = globals.keyframe_backend->ticks(qt::ClipRow(a));
    EXPECT_EQ(std::vector<int>(ticks.begin(), ticks.end()), geo::merged_keyframe_ticks(a));
    EXPECT_EQ(ticks, (QList<int>{10, 30, 60}));
}

// The backend takes the viewport as five loose floats where the geometry takes one Viewport, so an
// argument in the wrong place is the main risk here.
TEST_F(GeometryHandlersTest, PreviewAnswersAreTheGeometrys) {
    qt::PreviewBackend& preview = *globals.preview_backend;
    struct View {
        float width, height, zoom, pan_x, pan_y;
    };
    // The second view is the one that tells pan_x from pan_y, since the others have equal values
    // for both. Its size also has another shape than the 1920 by 1080 frame.
    for (const View& v : std::vector<View>{{960, 540, 1, 0, 0}, {800, 600, 3, 900, -700}, {400, 300, 0.5f, 10, 10}}) {
        const geo::Viewport port{v.width, v.height, v.zoom, v.pan_x, v.pan_y};
        EXPECT_EQ(back(preview.clamp_view(1920, 1080, v.width, v.height, v.zoom, v.pan_x, v.pan_y)),
                  geo::clamp_view(1920, 1080, port));
        EXPECT_EQ(back(preview.pan_view(1920, 1080, v.width, v.height, v.zoom, v.pan_x, v.pan_y, 35, -20)),
                  geo::pan_view(1920, 1080, port, 35, -20));
        EXPECT_EQ(back(preview.zoom_to(1920, 1080, v.width, v.height, v.zoom, v.pan_x, v.pan_y, 100, 80, 2.5f)),
                  geo::zoom_to(1920, 1080, port, 100, 80, 2.5f));

        // The centre, a point to the right of it and one close to the top left corner. At tick 50
        // both a and c are on screen, c at half size and off centre, so the points can land on
        // different clips.
        for (const geo::ViewPoint p : {geo::ViewPoint{v.width / 2, v.height / 2},
                                       geo::ViewPoint{v.width * 0.7f, v.height / 2}, geo::ViewPoint{2, 2}}) {
            EXPECT_EQ(back(preview.hit_test(seq, 50, p.x, p.y, v.width, v.height, v.zoom, v.pan_x, v.pan_y)),
                      geo::hit_test_in_viewport(sequence, 50, p, port))
                << p.x << "," << p.y;
            EXPECT_EQ(preview.selected_contains(seq, "c", 50, p.x, p.y, v.width, v.height, v.zoom, v.pan_x, v.pan_y),
                      geo::selected_clip_contains_in_viewport(sequence, "c", 50, p, port));
        }

        const geo::ViewPoint start{v.width / 2, v.height / 2};
        const geo::ViewPoint now{v.width / 2 + 40, v.height / 2 - 25};
        // Kept in a variable because it serves twice: as the expected drag answer and as the
        // gesture in progress for the selection box below. Tick 50 lies between a's position keys
        // at 10 and 60.
        const PreviewDragResolution moved = geo::resolve_drag_in_viewport(sequence, "a", 50, start, now, port, 6);
        EXPECT_EQ(back(preview.resolve_drag(seq, "a", 50, start.x, start.y, now.x, now.y, v.width, v.height, v.zoom,
                                            v.pan_x, v.pan_y, 6)),
                  moved);
        EXPECT_EQ(back(preview.resolve_scale(seq, "a", 50, start.x, start.y, now.x, now.y, v.width, v.height, v.zoom,
                                             v.pan_x, v.pan_y)),
                  geo::resolve_scale_in_viewport(sequence, "a", 50, start, now, port));
        EXPECT_EQ(back(preview.resolve_anchor(seq, "a", 20, start.x, start.y, now.x, now.y, v.width, v.height, v.zoom,
                                              v.pan_x, v.pan_y)),
                  geo::resolve_anchor_in_viewport(sequence, "a", 20, start, now, port));
        EXPECT_EQ(back(preview.resolve_rotate(seq, "a", 20, start.x, start.y, now.x, now.y, v.width, v.height, v.zoom,
                                              v.pan_x, v.pan_y, 15)),
                  geo::resolve_rotate_in_viewport(sequence, "a", 20, start, now, port, 15));
        for (bool in_gesture : {false, true}) {
            EXPECT_EQ(back(preview.selection_box(seq, "a", 50, v.width, v.height, v.zoom, v.pan_x, v.pan_y, in_gesture,
                                                 forward(moved))),
                      geo::selection_box_in_viewport(sequence, "a", 50, port, in_gesture, moved));
        }
        // Without this, two refused drags would also compare equal.
        EXPECT_TRUE(moved.valid);
    }
    EXPECT_EQ(back(preview.nudge(seq, "a", 50, 10, -4)), geo::nudge_clip(sequence, "a", 50, 10, -4));
    EXPECT_EQ(back(preview.nudge(seq, "zz", 50, 10, -4)), geo::nudge_clip(sequence, "zz", 50, 10, -4));
    // The centre of an unpanned view must hit some clip, which shows that the hit tests above are
    // not merely agreeing on empty answers.
    EXPECT_FALSE(back(preview.hit_test(seq, 50, 480, 270, 960, 540, 1, 0, 0)).clip_id.empty());
}

TEST_F(GeometryHandlersTest, InspectorQueriesAreTheGeometrys) {
    qt::InspectorBackend& inspector = *globals.inspector_backend;
    // A video clip, a linked audio clip, a clip on a locked track and an id that does not exist.
    for (const auto& [track, clip] :
         std::vector<std::pair<const char*, const char*>>{{"v1", "a"}, {"au", "d"}, {"v2", "c"}, {"v1", "zz"}}) {
        EXPECT_EQ(back(inspector.resolve_selection(seq, track, clip)), geo::resolve_selection(sequence, track, clip))
            << clip;
    }
    const Clip& a = sequence.tracks[0].clips[0];
    const Clip& d = sequence.tracks[2].clips[0];
    // For a's position keys at 10 and 60 these lie before the first, on it, between the two, on
    // the last and after it. For d's volume keys at 0 and 50 they start on the first key and end
    // past the last. Both clips start at 0, so timeline ticks and ticks within the clip are the
    // same numbers.
    for (int playhead : {0, 10, 35, 60, 90}) {
        EXPECT_EQ(back(inspector.sample_transform(qt::ClipRow(a), playhead)), geo::sample_transform(a, playhead))
            << playhead;
        EXPECT_EQ(back(inspector.sample_audio(qt::ClipRow(d), playhead)), geo::sample_audio(d, playhead)) << playhead;
        const qt::CompensatedPosition got =
            inspector.compensate_anchor_position(qt::ClipRow(a), seq, playhead, 0.2f, 0.9f, 1.5f, 30.0f);
        const CompensatedPosition want =
            geo::compensate_anchor_position(a, sequence, playhead, 0.2f, 0.9f, 1.5f, 30.0f);
        // Exact equality is right for these floats, because both sides get the same inputs and
        // nothing should be rounded on the way.
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
    }
    // The "none" ticks of a parameter without keyframes survive the trip.
    EXPECT_EQ(inspector.sample_transform(qt::ClipRow(a), 0).scale_row.prev_tick, -1);

    for (const char* track : {"au", "vo", "v1"}) {
        EXPECT_EQ(inspector.can_duck_under_voice(seq, track), geo::can_duck_under_voice(sequence, track)) << track;
    }
    // A literal answer, so that the loop above cannot pass by both sides saying no to each track.
    EXPECT_TRUE(inspector.can_duck_under_voice(seq, "au"));
    const std::vector<std::string> families = {"DejaVu Sans", "Noto Serif", "dejavu mono", "Inter"};
    // The searches cover an empty text, a lower-case part of names in two spellings, an upper-case
    // word padded with blanks and a text no family contains. The padded one must reach the filter
    // unchanged for the answers to agree on how it is treated.
    for (const char* search : {"", "deja", "  SERIF ", "zzz"}) {
        EXPECT_EQ(ids(inspector.filter_fonts(search, qids(families))), geo::filter_fonts(search, families)) << search;
    }
}

}  // namespace
}  // namespace morvane::ui::shell
