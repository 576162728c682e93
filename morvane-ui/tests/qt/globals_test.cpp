// The globals as the interface and the shell see them: every property with
// its default, setters that notify only on a change, the counters, the two
// functions of the stores, and callbacks before and after a handler exists.

#include <gtest/gtest.h>

#include <QMetaProperty>
#include <QSignalSpy>
#include <climits>
#include <memory>
#include <vector>

#include "morvane/ui/qt/globals.hpp"

namespace morvane::ui::qt {
namespace {

// Checks the Qt globals through their meta-objects and through their C++ setters, functions and
// callbacks. Tables of property names and expected defaults go to `check_global`, which reads each
// property and, where it is writable, writes an equal value, then a different one from
// `other_value`, then that one again while a spy counts the notifications. That function leaves
// its object holding the changed values, so a global is checked once, straight after construction.
// The remaining tests build their own objects and cover the counters at the ends of `int`, the
// palettes, the selection and job functions, and callbacks without, with and after a replaced
// handler.
struct Default {
    const char* name;
    QVariant value;
    // When set, `value` is ignored: the property must hold a list model with no rows and must not
    // be writable, so it is checked by its pointer and count instead of by comparing variants.
    bool empty_model = false;
};

// The value stays an invalid variant, which is harmless because `check_global` moves on to the
// next row before it would compare it.
Default model(const char* name) { return {name, {}, true}; }

// Another value of the property's type, so a write of it is a change.
QVariant other_value(const QVariant& value) {
    // Built-in types have constant ids and can be case labels. The program's own types get their
    // ids at run time, so they are tested with `canConvert` after the switch.
    switch (value.metaType().id()) {
        case QMetaType::Bool: return !value.toBool();
        case QMetaType::Int: return value.toInt() + 7;
        // Adding 1.5 keeps the result exact in binary: the defaults 0, 1, 3 and 50 become 1.5,
        // 2.5, 4.5 and 51.5. The equality check after reading the property back therefore does not
        // depend on rounding.
        case QMetaType::Float: return value.toFloat() + 1.5f;
        case QMetaType::QString: return value.toString() + QStringLiteral("x");
        case QMetaType::QStringList: return value.toStringList() + QStringList{QStringLiteral("x")};
        // The default frame is a null image, so an image of any size differs from it. The
        // constructor leaves the pixels uninitialised; the fill gives them a defined content to
        // compare.
        case QMetaType::QImage: {
            QImage image(2, 2, QImage::Format_RGBA8888);
            image.fill(Qt::red);
            return image;
        }
        default: break;
    }
    // Flipping one field is enough to make a change, provided that the type's equality takes
    // `valid` into account. The same equality decides whether the setter notifies.
    if (value.canConvert<PreviewDragResolution>()) {
        auto changed = value.value<PreviewDragResolution>();
        changed.valid = !changed.valid;
        return QVariant::fromValue(changed);
    }
    if (value.canConvert<ProjectRow>()) return QVariant::fromValue(ProjectRow(morvane::ui::Project{.title = "x"}));
    // A writable property of a type not handled above lands here. The failure does not stop the
    // test, and since the value comes back unchanged, the caller's check for one notification
    // fails too. Such a type needs its own case in this function.
    ADD_FAILURE() << "no other value for type " << value.metaType().name();
    return value;
}

// Every declared property is in the table with its default; writing the
// value it holds notifies nothing, a new value notifies once, and writing
// that again notifies nothing more.
void check_global(QObject& global, const std::vector<Default>& table) {
    const QMetaObject* meta = global.metaObject();
    // `propertyCount` includes inherited properties and `propertyOffset` is the number of those,
    // so the difference is what the class itself declares and `objectName` is left out. With an
    // equal count and each row found by name, no declared property can be missing from a table
    // without duplicates.
    ASSERT_EQ(meta->propertyCount() - meta->propertyOffset(), static_cast<int>(table.size())) << meta->className();
    for (const Default& row : table) {
        SCOPED_TRACE(std::string(meta->className()) + "." + row.name);
        const int index = meta->indexOfProperty(row.name);
        // An unknown name gives -1 and an inherited one an index below the offset, so both a
        // misspelt row and a row naming a `QObject` property fail here.
        ASSERT_GE(index, meta->propertyOffset());
        const QMetaProperty property = meta->property(index);
        const QVariant current = property.read(&global);
        if (row.empty_model) {
            auto* list = current.value<RowListModel*>();
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->count(), 0);
            // A list property is read-only: its rows change inside the model, and the model object
            // stays the same. The write checks below do not apply to it.
            EXPECT_FALSE(property.isWritable());
            continue;
        }
        EXPECT_EQ(current, row.value);
        if (!property.isWritable()) continue;
        ASSERT_TRUE(property.hasNotifySignal());
        // Created after the default has been read and before the first write, so it counts the
        // notifications of the three writes below and nothing earlier.
        QSignalSpy spy(&global, property.notifySignal());
        ASSERT_TRUE(property.write(&global, current));
        EXPECT_EQ(spy.count(), 0) << "an equal write notified";
        const QVariant changed = other_value(current);
        ASSERT_TRUE(property.write(&global, changed));
        EXPECT_EQ(spy.count(), 1);
        ASSERT_TRUE(property.write(&global, changed));
        // The spy is not cleared between writes, so 1 is the total over all three: none for the
        // equal write, one for the change, none for its repetition.
        EXPECT_EQ(spy.count(), 1) << "an equal write notified";
        EXPECT_EQ(property.read(&global), changed);
    }
}

// Makes the expected value a `float` like the property it is compared with, although the tables
// write plain integers such as `f(0)`.
QVariant f(float value) { return QVariant::fromValue(value); }
// Decoding as UTF-8 matters for the one default outside ASCII, the dash of `cache_size_text`: its
// three bytes have to become one character, not three.
QVariant s(const char* text) { return QString::fromUtf8(text); }

TEST(Globals, StoresStartAtTheirDefaults) {
    AgentStore agent;
    // Rows are found by name, so their order is free. A property added to a global needs a row in
    // its table, otherwise the count check ends `check_global` before any row is looked at.
    check_global(agent, {{"config_path", s("")},
                         {"configured", true},
                         {"dry_run", true},
                         {"planned_edits", QStringList()},
                         {"has_plan", false},
                         {"busy", false},
                         model("entries"),
                         {"can_undo_applied", false}});
    AppState app_state;
    check_global(app_state, {{"agent_panel_open", true},
                             {"canvas_dialog_open", false},
                             {"confirm_delete_count", 0},
                             {"confirm_delete_id", s("")},
                             {"confirm_delete_name", s("")},
                             {"confirm_delete_open", false},
                             {"export_dialog_open", false},
                             {"frameless", false},
                             {"native_window_buttons", false},
                             {"close_pending", true},
                             {"library_drag_active", false},
                             {"drag_pointer_x", f(0)},
                             {"drag_pointer_y", f(0)},
                             {"drag_duration_ticks", 0},
                             {"drag_item", s("")},
                             {"drag_ghost_height", f(0)},
                             {"drag_kind", 0},
                             {"drag_text", s("")},
                             {"drag_over_target", false},
                             {"drag_grab_x", f(0)},
                             {"drag_grab_y", f(0)},
                             {"drag_ghost_width", f(0)},
                             {"fullscreen_preview", false},
                             {"relink_dialog_open", false},
                             {"settings_open", false},
                             {"focus_request", 0}});
    AppStore app_store;
    // The two rows belong together: the expected theme is the palette of the expected index.
    // `theme` has to stay read-only here, because `other_value` knows no second value for its
    // type.
    check_global(app_store, {{"theme", QVariant::fromValue(theme_for_index(2))}, {"theme_index", 2}});
    EditorStore editor;
    check_global(editor, {{"can_redo", false},
                          {"can_undo", false},
                          {"transform_revision", 0},
                          {"missing_media_count", 0},
                          {"project", QVariant::fromValue(ProjectRow())},
                          {"dirty", false},
                          {"project_name", s("")},
                          {"project_path", s("")},
                          {"has_path", false},
                          {"revision", 0},
                          model("recent_projects"),
                          {"session_epoch", 0},
                          {"session_error", s("")}});
    PreviewStore preview;
    check_global(preview, {{"frame", QImage()},
                           {"held_transform", QVariant::fromValue(PreviewDragResolution())},
                           {"held_transform_active", false},
                           {"held_clip_id", s("")},
                           {"held_transform_committed", false},
                           {"pan_x", f(0)},
                           {"pan_y", f(0)},
                           {"zoom", f(1)}});
    TimelineStore timeline;
    check_global(timeline, {{"linkage", true},
                            {"looping", false},
                            {"magnet", true},
                            {"rate_den", 1},
                            {"rate_num", 1},
                            {"playhead", 0},
                            {"playing", false},
                            {"range_in", -1},
                            {"range_out", -1},
                            {"primary_clip_id", s("")},
                            {"selection_ids", QStringList()},
                            {"primary_track_id", s("")},
                            {"snapping", true},
                            {"zoom", f(3)}});
}

TEST(Globals, BackendsStartAtTheirDefaults) {
    EffectsBackend effects;
    check_global(effects, {model("effect_catalog"), model("transition_catalog")});
    ExportBackend export_backend;
    check_global(export_backend, {{"finished", false},
                                  {"failed", false},
                                  {"frames_done", 0},
                                  {"frames_total", 0},
                                  {"output_path", s("")},
                                  {"progress", f(0)},
                                  {"running", false},
                                  {"status_text", s("")}});
    InspectorBackend inspector;
    check_global(inspector, {{"font_families", QStringList()}});
    SettingsBackend settings;
    check_global(settings, {{"ai_api_key", s("")},
                            {"ai_api_key_env", s("")},
                            {"ai_base_url", s("")},
                            {"ai_model", s("")},
                            {"ai_test_ok", false},
                            {"ai_test_status", s("")},
                            {"ai_testing", false},
                            {"autosave_enabled", true},
                            {"autosave_interval_secs", 30},
                            {"cache_budget_gb", f(50)},
                            {"cache_dir", s("")},
                            {"cache_size_text", s("\u2014")},
                            {"config_error", s("")},
                            {"config_path", s("")}});
    StripBackend strip;
    check_global(strip, {{"revision", 0}, {"tiles_in_flight", 0}, {"decodes_running", 0}});
    WindowBackend window;
    check_global(window, {{"maximized", false}});
    // Callback-only backends declare no property.
    CanvasBackend canvas;
    DragBackend drag;
    KeyframeBackend keyframe;
    PreviewBackend preview;
    RulerBackend ruler;
    SelectionBackend selection;
    TimelineLib timeline_lib;
    TransportBackend transport;
    // With an empty table `check_global` just compares the number of declared properties with
    // zero, so adding a property to one of these eight classes fails here until it gets a table.
    // The list's type is spelled out because pointers to different classes give no common type to
    // deduce.
    for (QObject* global : std::initializer_list<QObject*>{&canvas, &drag, &keyframe, &preview, &ruler, &selection,
                                                           &timeline_lib, &transport}) {
        check_global(*global, {});
    }
}

// ---------------------------------------------------------------- counters

struct CounterCase {
    const char* name;
    int start;
    int expected;
};

// `EditorStore.revision` stops at INT_MAX, while the other three counters go from INT_MAX to
// INT_MIN. Signed overflow is undefined in C++, so neither result could be relied on from a plain
// increment; a change to the bump functions has to keep both behaviours defined.
TEST(Globals, RevisionSaturatesAndTheOtherCountersWrap) {
    const std::vector<CounterCase> cases{
        {"EditorStore.revision", 0, 1},
        {"EditorStore.revision", INT_MAX - 1, INT_MAX},
        {"EditorStore.revision", INT_MAX, INT_MAX},
        {"EditorStore.session_epoch", 41, 42},
        {"EditorStore.session_epoch", INT_MAX, INT_MIN},
        {"EditorStore.transform_revision", INT_MAX, INT_MIN},
        {"EditorStore.transform_revision", -1, 0},
        {"StripBackend.revision", INT_MAX, INT_MIN},
        {"StripBackend.revision", 5, 6},
    };
    for (const CounterCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(c.start));
        EditorStore editor;
        StripBackend strip;
        const std::string name = c.name;
        // Both lambdas refer to the two objects of this iteration, so they are valid until the end
        // of the loop body and must not be kept longer.
        std::function<void()> bump;
        std::function<int()> read;
        QObject* global = &editor;
        const char* property = nullptr;
        if (name == "EditorStore.revision") {
            editor.set_revision(c.start);
            bump = [&] { editor.bump_revision(); };
            read = [&] { return editor.revision(); };
            property = "revision";
        } else if (name == "EditorStore.session_epoch") {
            editor.set_session_epoch(c.start);
            bump = [&] { editor.bump_session_epoch(); };
            read = [&] { return editor.session_epoch(); };
            property = "session_epoch";
        } else if (name == "EditorStore.transform_revision") {
            editor.set_transform_revision(c.start);
            bump = [&] { editor.bump_transform_revision(); };
            read = [&] { return editor.transform_revision(); };
            property = "transform_revision";
        } else {
            // Any name not matched above ends up here. A case for another counter needs its own
            // branch before this one, or it would test the strip's revision instead.
            strip.set_revision(c.start);
            bump = [&] { strip.bump_revision(); };
            read = [&] { return strip.revision(); };
            global = &strip;
            property = "revision";
        }
        const QMetaProperty meta = global->metaObject()->property(global->metaObject()->indexOfProperty(property));
        // The start value is already set, so that write is not counted and the spy sees the bump
        // alone.
        QSignalSpy spy(global, meta.notifySignal());
        bump();
        EXPECT_EQ(read(), c.expected);
        // The saturated case expects silence: from INT_MAX the revision stays INT_MAX, nothing
        // changed, and no signal may be sent. A wrap to INT_MIN is a change and notifies once.
        EXPECT_EQ(spy.count(), c.expected == c.start ? 0 : 1);
    }
}

// ---------------------------------------------------------------- theme

TEST(Globals, ThemeFollowsTheIndexAndNotifiesOnlyWhenThePaletteChanges) {
    struct Case {
        int index;
        QColor window_background;
        QColor accent;
    };
    // Indexes 5 and -1 lie outside the palettes tested here and expect the colours of index 2,
    // which is also the index a new store starts with.
    const std::vector<Case> cases{{0, QColor(0x14, 0x14, 0x14), QColor(0x00, 0xE5, 0xC7)},
                                  {1, QColor(0x19, 0x15, 0x12), QColor(0xFF, 0xB4, 0x54)},
                                  {2, QColor(0x12, 0x16, 0x1F), QColor(0xD4, 0xA0, 0x17)},
                                  {5, QColor(0x12, 0x16, 0x1F), QColor(0xD4, 0xA0, 0x17)},
                                  {-1, QColor(0x12, 0x16, 0x1F), QColor(0xD4, 0xA0, 0x17)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        AppStore store;
        QSignalSpy theme_spy(&store, &AppStore::theme_changed);
        store.set_theme_index(c.index);
        EXPECT_EQ(store.theme().window_background, c.window_background);
        EXPECT_EQ(store.theme().accent, c.accent);
        // A new store already shows palette 2. Moving to palette 0 or 1 notifies once; an index
        // that leads to palette 2 must not announce a theme change, even when the index itself is
        // a different number.
        EXPECT_EQ(theme_spy.count(), palette_of_index(c.index) == 2 ? 0 : 1);
    }
}

TEST(Globals, PaletteAlphaIsKeptApartFromTheColour) {
    // Written alpha last in the table; Qt's own text form puts it first.
    const Theme& graphite = theme_for_index(0);
    // `QColor` takes alpha as its last argument. Were the digits 63 63 63 E6 read alpha first, the
    // result would be alpha 63 with blue E6, a translucent blue instead of a nearly opaque grey.
    EXPECT_EQ(graphite.scrollbar_thumb, QColor(0x63, 0x63, 0x63, 0xE6));
    EXPECT_EQ(graphite.overlay_faint, QColor(0xFF, 0xFF, 0xFF, 0x10));
    EXPECT_EQ(theme_for_index(2).user_bubble_background.alpha(), 255);
    // Typography, hairline and panel width are expected to be the same in all three palettes, so a
    // change to one of them has to be made in each.
    for (int index : {0, 1, 2}) {
        const Theme& theme = theme_for_index(index);
        EXPECT_EQ(theme.typography.body.size, 13.0f);
        EXPECT_EQ(theme.typography.body.weight, 400);
        EXPECT_EQ(theme.typography.mono_family, QStringLiteral("monospace"));
        EXPECT_TRUE(theme.typography.font_family.isEmpty());
        EXPECT_EQ(theme.hairline, 1.0f);
        EXPECT_EQ(theme.panel_min_width, 350.0f);
    }
    EXPECT_EQ(theme_for_index(1).radius_lg, 10.0f);
}

// ---------------------------------------------------------------- functions

TEST(Globals, ApplySelectionWritesIdsThenTrackThenClip) {
    TimelineStore store;
    std::vector<std::string> order;
    QObject::connect(&store, &TimelineStore::selection_ids_changed, [&] { order.push_back("ids"); });
    QObject::connect(&store, &TimelineStore::primary_track_id_changed, [&] { order.push_back("track"); });
    QObject::connect(&store, &TimelineStore::primary_clip_id_changed, [&] { order.push_back("clip"); });
    // Whoever hears the first change already reads the whole new selection.
    std::vector<QString> clip_seen_with_track;
    // A second listener on the track signal, which is sent before the clip signal. It finds the
    // new clip id already in place, so `apply_selection` has to store all three values before it
    // sends the first signal; storing and notifying one by one would give it the old clip.
    QObject::connect(&store, &TimelineStore::primary_track_id_changed,
                     [&] { clip_seen_with_track.push_back(store.primary_clip_id()); });

    store.apply_selection(SelectionUpdate{.ids = {"4", "9"}, .primary = "9", .primary_track = "2"});
    EXPECT_EQ(order, (std::vector<std::string>{"ids", "track", "clip"}));
    // Checked before the clearing update below, which changes the track again and would add a
    // second entry to this list.
    EXPECT_EQ(clip_seen_with_track, std::vector<QString>{QStringLiteral("9")});
    EXPECT_EQ(store.selection_ids(), (QStringList{"4", "9"}));
    EXPECT_EQ(store.primary_clip_id(), QStringLiteral("9"));
    EXPECT_EQ(store.primary_track_id(), QStringLiteral("2"));

    // An empty update is a valid selection of nothing: it clears all three values instead of
    // leaving the old ones standing.
    store.apply_selection(SelectionUpdate{});
    EXPECT_TRUE(store.selection_ids().isEmpty());
    EXPECT_TRUE(store.primary_clip_id().isEmpty());
    EXPECT_TRUE(store.primary_track_id().isEmpty());
}

TEST(Globals, ResetJobStateClearsARunningJob) {
    ExportBackend backend;
    // Each field first gets a value other than its default, `finished` and `failed` both included,
    // so a field that the reset forgot would show.
    backend.set_running(true);
    backend.set_progress(0.5f);
    backend.set_frames_done(12);
    backend.set_frames_total(24);
    backend.set_finished(true);
    backend.set_failed(true);
    backend.set_status_text(QStringLiteral("Encoding"));
    backend.set_output_path(QStringLiteral("/tmp/out.mp4"));
    backend.reset_job_state();
    EXPECT_FALSE(backend.running());
    EXPECT_EQ(backend.progress(), 0.0f);
    EXPECT_EQ(backend.frames_done(), 0);
    EXPECT_EQ(backend.frames_total(), 0);
    EXPECT_FALSE(backend.finished());
    EXPECT_FALSE(backend.failed());
    EXPECT_TRUE(backend.status_text().isEmpty());
    // The target path is the dialog's choice, not the job's state.
    EXPECT_EQ(backend.output_path(), QStringLiteral("/tmp/out.mp4"));
}

// ---------------------------------------------------------------- callbacks

TEST(Globals, CallbacksWithoutHandlerAnswerTheZeroValue) {
    DragBackend drag;
    InspectorBackend inspector;
    KeyframeBackend keyframe;
    PreviewBackend preview;
    RulerBackend ruler;
    SelectionBackend selection;
    StripBackend strip;
    TimelineLib timeline;
    TransportBackend transport;
    EditorStore editor;
    const SequenceRow seq;
    const ClipRow clip;

    // Without a handler the answer is the zero of the return type and not something derived from
    // the arguments: the tick here is 0, although playback starts at tick 10. The calls below
    // expect default-constructed structures and empty lists in the same way.
    EXPECT_EQ(transport.playback_tick(10, 0, 500, 30, 1, 1, 1), 0);
    EXPECT_EQ(drag.resolve_clip_drag(seq, "1", "2", 5, 0, 0, 3, true), ClipDragResolution{});
    EXPECT_EQ(drag.resolve_clip_trim(seq, "1", "2", true, 5, 0, 3, true, true), ClipTrimResolution{});
    EXPECT_EQ(drag.snap_clip_start(seq, "1", "2", 5, 10, 3, 0), SnapResult{});
    EXPECT_TRUE(drag.group_floaters(seq, {"2"}).isEmpty());
    EXPECT_EQ(inspector.filter_fonts("De", {"DejaVu Sans"}), QStringList());
    EXPECT_FALSE(inspector.can_duck_under_voice(seq, "1"));
    EXPECT_EQ(inspector.sample_transform(clip, 0), TransformSample{});
    EXPECT_EQ(inspector.resolve_selection(seq, "1", "2"), SelectedClipInfo{});
    EXPECT_TRUE(keyframe.ticks(clip).isEmpty());
    EXPECT_EQ(preview.clamp_view(1920, 1080, 640, 360, 1, 0, 0), PreviewView{});
    EXPECT_EQ(preview.resolve_rotate(seq, "2", 0, 1, 2, 3, 4, 640, 360, 1, 0, 0, 15), PreviewDragResolution{});
    EXPECT_TRUE(ruler.ticks(0, 800, 3, 30, 1).isEmpty());
    EXPECT_EQ(selection.select_clip(seq, "1", "2", true), SelectionUpdate{});
    EXPECT_TRUE(strip.filmstrip_tiles("3", 0, 90, 30, 1, 1, 3, 0, 4, 0).isEmpty());
    EXPECT_EQ(timeline.format_timecode(90, 30, 1, false), QString());
    EXPECT_EQ(timeline.sequence_duration(seq), SequenceDuration{});
    // Requests without handler do nothing; the save report has none ever.
    editor.on_save_finished(true);
    editor.on_clip_moved("2", "1", 30, 0, false);
}

TEST(Globals, CallbacksForwardTheirArgumentsToTheInstalledHandler) {
    TransportBackend transport;
    std::vector<int> seen;
    // The arguments passed below are all different, so two that were swapped on the way would show
    // in `seen`. The answer 77 is unrelated to them and proves that the handler's result is what
    // comes back.
    transport.on_playback_tick([&](int a, int b, int c, int d, int e, int f, int g, int h) {
        seen = {a, b, c, d, e, f, g, h};
        return 77;
    });
    EXPECT_EQ(transport.playback_tick(1, 2, 3, 4, 5, 6, 7, 8), 77);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Seven arguments leave the eighth at its default, which reaches the handler as 0.
    EXPECT_EQ(transport.playback_tick(1, 2, 3, 4, 5, 6, 7), 77);
    EXPECT_EQ(seen.back(), 0) << "the clock is read now unless told otherwise";

    EditorStore editor;
    QList<ClipMove> moved;
    // The installer's name is `on_` in front of the callback's own name, which itself begins with
    // `on_` here: `on_on_group_moved` installs, `on_group_moved` calls.
    editor.on_on_group_moved([&](const QList<ClipMove>& moves) { moved = moves; });
    const ClipMove move{.clip_id = "4", .track_id = "1", .start = 90};
    // The interface passes a list of variants, and the handler receives typed moves, so each
    // element is unwrapped on the way.
    editor.on_group_moved(QVariantList{QVariant::fromValue(move)});
    EXPECT_EQ(moved, QList<ClipMove>{move});

    SelectionBackend selection;
    const SequenceRow seq(morvane::ui::Sequence{.id = "7"});
    // The answer is built from the arguments, so the checks below show that each arrived: id "7"
    // from the sequence, clip "2" in the ids, and track "1", which is returned just because
    // `linkage` is true.
    selection.on_select_clip([](const SequenceRow& sequence, const QString& track, const QString& clip, bool linkage) {
        // The handler gets the plain row the interface was given.
        return SelectionUpdate{.ids = {clip},
                               .primary = QString::fromStdString(sequence.row().id),
                               .primary_track = linkage ? track : QString()};
    });
    const SelectionUpdate update = selection.select_clip(seq, "1", "2", true);
    EXPECT_EQ(update.ids, QStringList{"2"});
    EXPECT_EQ(update.primary, QStringLiteral("7"));
    EXPECT_EQ(update.primary_track, QStringLiteral("1"));
}

TEST(Globals, InstallingAHandlerDropsTheOneItReplaced) {
    WindowBackend window;
    auto held = std::make_shared<int>(0);
    window.on_minimize([held] { ++*held; });
    window.minimize();
    EXPECT_EQ(*held, 1);
    // Two owners: the test's own pointer and the copy captured by the installed handler.
    EXPECT_EQ(held.use_count(), 2);
    int second = 0;
    window.on_minimize([&second] { ++second; });
    // Back to one owner as soon as the new handler is installed, so the old one is destroyed at
    // once with all it captured. The call below then leaves its counter at 1.
    EXPECT_EQ(held.use_count(), 1);
    window.minimize();
    EXPECT_EQ(*held, 1);
    EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace morvane::ui::qt
