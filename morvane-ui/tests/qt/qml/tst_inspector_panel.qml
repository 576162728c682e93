import QtQuick
import QtTest
import Morvane

// The inspector column: the inspector chosen from the selection, the
// missing-selection and project inspectors, the scroll area's bars and the
// title strip. The test resolver finds "<kind>_clip" only on track
// "t_<kind>" and "c1" on any track.
Item {
    id: scene

    width: 800
    height: 900

    readonly property var fields: [
        { label: "Name", value: "cut" },
        { label: "Path", value: "/home/user/Downloads/some_rather_long_folder_name/another_folder/and_one_more/"
                                + "footage_from_the_harbour_walk_2026_final_version.mp4" },
        { label: "Color space", value: "sRGB" }
    ]

    Component {
        id: panel_component

        InspectorPanel {
            width: 350
            height: 700
            project_fields: scene.fields
        }
    }
    Component {
        id: project_component

        ProjectInspector {
            width: 350
            height: 700
        }
    }
    Component {
        id: header_component

        PanelHeader {
            width: 200
        }
    }

    TestCase {
        id: test

        name: "InspectorPanel"
        when: windowShown

        readonly property var loader_names: ["project_inspector", "missing_selection_inspector", "text_inspector",
                                             "visual_clip_inspector", "audio_clip_inspector"]

        function initTestCase() {
            call_log.install();
        }

        function init() {
            AppStore.theme_index = 0;
            TimelineStore.primary_track_id = "";
            TimelineStore.primary_clip_id = "";
            call_log.take();
        }

        function select(track, clip) {
            TimelineStore.primary_track_id = track;
            TimelineStore.primary_clip_id = clip;
        }

        function active_loaders(panel) {
            return test.loader_names.filter(name => panel[name].active);
        }

        function test_selection_picks_one_inspector_data() {
            return [
                { tag: "nothing selected", track: "", clip: "", shown: "project_inspector" },
                { tag: "stale track, empty clip", track: "t_text", clip: "", shown: "project_inspector" },
                { tag: "text clip", track: "t_text", clip: "text_clip", shown: "text_inspector" },
                { tag: "audio clip", track: "t_audio", clip: "audio_clip", shown: "audio_clip_inspector" },
                { tag: "video clip", track: "t_video", clip: "video_clip", shown: "visual_clip_inspector" },
                { tag: "sticker clip", track: "t_sticker", clip: "sticker_clip", shown: "visual_clip_inspector" },
                { tag: "effect clip", track: "t_effect", clip: "effect_clip", shown: "visual_clip_inspector" },
                { tag: "filter clip", track: "t_filter", clip: "filter_clip", shown: "visual_clip_inspector" },
                { tag: "adjustment clip", track: "t_adjustment", clip: "adjustment_clip",
                  shown: "visual_clip_inspector" },
                { tag: "clip on another track", track: "t_audio", clip: "text_clip",
                  shown: "missing_selection_inspector" },
                { tag: "clip without a track", track: "", clip: "text_clip", shown: "missing_selection_inspector" },
                { tag: "clip that is gone", track: "t_text", clip: "gone", shown: "missing_selection_inspector" }
            ];
        }

        function test_selection_picks_one_inspector(data) {
            const panel = createTemporaryObject(panel_component, scene);
            select(data.track, data.clip);
            compare(active_loaders(panel), [data.shown]);
            compare(panel.text_selected, data.shown === "text_inspector");
            // Choosing calls nothing that reports to the program.
            compare(call_log.take(), []);
        }

        function test_switching_destroys_and_creates() {
            const panel = createTemporaryObject(panel_component, scene);
            const first = panel.project_inspector.item;
            verify(first);
            first.viewport.contentY = 200;
            select("t_text", "gone");
            compare(panel.project_inspector.item, null);
            const missing = panel.missing_selection_inspector.item;
            verify(missing);
            // Another missing clip keeps the same instance.
            select("t_audio", "also_gone");
            compare(panel.missing_selection_inspector.item, missing);
            // An edit that brings the clip back resolves it again.
            select("t_audio", "audio_clip");
            compare(active_loaders(panel), ["audio_clip_inspector"]);
            select("", "");
            const again = panel.project_inspector.item;
            verify(again);
            verify(again !== first);
            compare(again.viewport.contentY, 0);
            compare(again.fields, scene.fields);
        }

        function test_missing_selection_inspector() {
            const panel = createTemporaryObject(panel_component, scene);
            select("", "c1x");
            const missing = panel.missing_selection_inspector.item;
            compare(missing.width, 350);
            compare(missing.header.height, 50);
            compare(missing.header.title_text.text, "Inspector");
            compare(missing.message.text, "Selected clip not found");
            compare(missing.message.Accessible.name, "Selected clip not found");
            compare(missing.message.color, AppStore.theme.text_dim);
            compare(missing.message.font.pixelSize, 13);
            const at = missing.message.mapToItem(missing, 0, 0);
            compare(at.x, 16);
            compare(at.y, 66);
            compare(missing.message.width, 350 - 32);
        }

        function test_project_inspector_layout() {
            const inspector = createTemporaryObject(project_component, scene, { fields: scene.fields });
            compare(inspector.header.title_text.text, "Inspector");
            compare(inspector.scroll_area.y, 50);
            compare(inspector.scroll_area.height, 700 - 90);
            compare(inspector.footer.y, 660);
            compare(inspector.footer.height, 40);
            compare(inspector.footer.color, AppStore.theme.panel_header_background);
            compare(inspector.modify_box.x, 350 - 80);
            compare(inspector.modify_box.y, 10);
            compare(inspector.modify_box.width, 70);
            compare(inspector.modify_box.height, 20);

            const column = inspector.field_column;
            tryVerify(() => column.children.length === 4); // three rows and the repeater
            const rows = [column.children[0], column.children[1], column.children[2]];
            const name_caption = findChild(rows[0], "caption");
            const path_value = findChild(rows[1], "value");
            // The path has no spaces, yet it wraps and its row grows.
            tryVerify(() => path_value.lineCount > 1 && rows[1].height > rows[0].height);
            // Rows start 16 from the top and follow each other 30 apart.
            compare(rows[0].y, 16);
            compare(rows[1].y, 16 + rows[0].height + 30);
            compare(rows[2].y, rows[1].y + rows[1].height + 30);
            compare(inspector.content_height, 16 + rows[0].height + rows[1].height + rows[2].height + 60 + 16);
            compare(rows[0].x, 16);
            compare(rows[0].width, 350 - 32);
            // The caption column is at least 120 wide; the value takes the rest.
            compare(name_caption.width, 120);
            compare(name_caption.color, AppStore.theme.text_secondary);
            compare(name_caption.font.pixelSize, AppStore.theme.typography.ui.size);
            compare(path_value.x, 136);
            compare(path_value.width, 350 - 32 - 136);
            compare(rows[1].height, path_value.implicitHeight);
        }

        function test_long_caption_widens_its_row_only() {
            const long_caption = "A caption far too long for the usual column";
            const inspector = createTemporaryObject(project_component, scene, {
                fields: [{ label: long_caption, value: "x" }, { label: "Name", value: "y" }]
            });
            tryVerify(() => inspector.field_column.children.length === 3);
            const wide = findChild(inspector.field_column.children[0], "caption");
            const narrow = findChild(inspector.field_column.children[1], "caption");
            verify(wide.implicitWidth > 120);
            fuzzyCompare(wide.width, wide.implicitWidth, 1);
            fuzzyCompare(findChild(inspector.field_column.children[0], "value").x, wide.width + 16, 1);
            compare(narrow.width, 120);
        }

        function test_empty_fields() {
            const inspector = createTemporaryObject(project_component, scene, { fields: [] });
            compare(inspector.content_height, 32);
            compare(inspector.scroll_area.vertical_bar, null);
        }

        // The vertical bar exists only while the rows are strictly taller
        // than the band; the horizontal bar and the corner never do.
        function test_bar_only_when_content_is_taller() {
            const inspector = createTemporaryObject(project_component, scene, { fields: scene.fields });
            const content = inspector.content_height;
            verify(content > 32);
            inspector.height = content + 90;
            compare(inspector.scroll_area.show_vbar, false);
            compare(inspector.scroll_area.vertical_bar, null);
            inspector.height = content + 89;
            verify(inspector.scroll_area.vertical_bar);
            compare(inspector.scroll_area.vertical_bar.mapToItem(inspector.scroll_area, 0, 0).x, 350 - 10);
            compare(inspector.scroll_area.vertical_bar.height, content - 1);
            compare(inspector.scroll_area.horizontal_bar, null);
            compare(inspector.scroll_area.corner, null);
            // A resize is no movement: the new bar stays invisible.
            compare(inspector.scroll_area.bar_opacity, 0);
            inspector.height = 1000;
            compare(inspector.scroll_area.vertical_bar, null);
        }

        function test_bars_fade_in_on_movement_and_out_when_still() {
            const inspector = createTemporaryObject(project_component, scene, { fields: scene.fields, height: 200 });
            const area = inspector.scroll_area;
            verify(area.vertical_bar);
            // Laying out the new rows is no movement.
            waitForRendering(inspector);
            wait(50);
            compare(area.scroll_active, false);
            compare(area.bar_opacity, 0);
            mouseWheel(inspector.viewport, 100, 50, 0, -120);
            tryVerify(() => inspector.viewport.contentY > 0);
            verify(area.scroll_active);
            tryCompare(area, "bar_opacity", 1, 3000);
            // Still for 1100 ms: the bar fades out but stays.
            tryCompare(area, "scroll_active", false, 3000);
            tryCompare(area, "bar_opacity", 0, 3000);
            verify(area.vertical_bar);
            // The pointer on the invisible bar brings it back and holds it.
            mouseMove(area.vertical_bar, 5, 5);
            tryCompare(area, "vbar_hovered", true);
            tryCompare(area, "bar_opacity", 1, 3000);
            mouseMove(inspector, 20, 20);
            tryCompare(area, "vbar_hovered", false);
            tryCompare(area, "bar_opacity", 0, 3000);
        }

        function test_bar_scrolls_the_rows() {
            const inspector = createTemporaryObject(project_component, scene, { fields: scene.fields, height: 200 });
            const bar = inspector.scroll_area.vertical_bar;
            verify(bar);
            mouseClick(bar, 5, bar.height - 3);
            verify(inspector.viewport.contentY > 0);
            compare(bar.position, -inspector.viewport.contentY);
        }

        function test_modify_box_is_inert() {
            const inspector = createTemporaryObject(project_component, scene, { fields: scene.fields });
            const before = inspector.viewport.contentY;
            mouseMove(inspector.modify_box, 10, 10);
            mouseClick(inspector.modify_box, 10, 10);
            compare(call_log.take(), []);
            compare(inspector.viewport.contentY, before);
            compare(inspector.scroll_area.scroll_active, false);
        }

        function test_theme_switch_recolours() {
            const inspector = createTemporaryObject(project_component, scene, { fields: scene.fields });
            tryVerify(() => inspector.field_column.children.length === 4);
            const caption = findChild(inspector.field_column.children[0], "caption");
            const value = findChild(inspector.field_column.children[0], "value");
            AppStore.theme_index = 1;
            compare(caption.color, AppStore.theme.text_secondary);
            compare(inspector.footer.color, AppStore.theme.panel_header_background);
            compare(inspector.header.color, AppStore.theme.panel_header_background);
            compare(value.color, Qt.color("#FFFFFF"));
        }

        function test_panel_header_title() {
            const header = createTemporaryObject(header_component, scene);
            compare(header.height, 50);
            compare(header.title_text, null);
            header.title = "A title much wider than the strip it sits in";
            verify(header.title_text);
            verify(header.title_text.x < 0);
            compare(header.title_text.x, (200 - header.title_text.implicitWidth) / 2);
            compare(header.title_text.Accessible.name, header.title);
            header.title = "";
            compare(header.title_text, null);
        }
    }
}
