import QtQuick
import QtTest
import Morvane

TestCase {
    name: "Globals"

    function test_defaults_as_the_interface_reads_them_data() {
        return [
            { tag: "AgentStore.configured", value: AgentStore.configured, expected: true },
            { tag: "AgentStore.dry_run", value: AgentStore.dry_run, expected: true },
            { tag: "AgentStore.entries", value: AgentStore.entries.count, expected: 0 },
            { tag: "AppState.close_pending", value: AppState.close_pending, expected: true },
            { tag: "AppState.agent_panel_open", value: AppState.agent_panel_open, expected: true },
            { tag: "AppStore.theme_index", value: AppStore.theme_index, expected: 2 },
            { tag: "SettingsBackend.cache_size_text", value: SettingsBackend.cache_size_text, expected: "\u2014" },
            { tag: "SettingsBackend.autosave_interval_secs", value: SettingsBackend.autosave_interval_secs, expected: 30 },
            { tag: "SettingsBackend.cache_budget_gb", value: SettingsBackend.cache_budget_gb, expected: 50 },
            { tag: "TimelineStore.range_in", value: TimelineStore.range_in, expected: -1 },
            { tag: "TimelineStore.range_out", value: TimelineStore.range_out, expected: -1 },
            { tag: "TimelineStore.zoom", value: TimelineStore.zoom, expected: 3 },
            { tag: "PreviewStore.zoom", value: PreviewStore.zoom, expected: 1 },
            { tag: "EditorStore.project.title", value: EditorStore.project.title, expected: "" },
            { tag: "EditorStore.project.sequence.tracks", value: EditorStore.project.sequence.tracks.length, expected: 0 },
            { tag: "LibraryState.active_category", value: LibraryState.active_category, expected: "media" },
            { tag: "TimelineViewState.scroll_x", value: TimelineViewState.scroll_x, expected: 0 }
        ]
    }

    function test_defaults_as_the_interface_reads_them(data) {
        compare(data.value, data.expected)
    }

    function test_questions_without_handler_answer_zero() {
        compare(TransportBackend.playback_tick(10, 0, 500, 30, 1, 1, 1), 0)
        var drag = DragBackend.resolve_clip_drag(EditorStore.project.sequence, "1", "2", 5, 0, 0, 3, true)
        compare(drag.valid, false)
        compare(drag.track_id, "")
        compare(RulerBackend.ticks(0, 800, 3, 30, 1).length, 0)
        compare(TimelineLib.format_timecode(90, 30, 1, false), "")
    }

    function test_apply_selection_takes_a_selection_update() {
        TimelineStore.selection_ids = ["4"]
        TimelineStore.primary_clip_id = "4"
        var spy = Qt.createQmlObject("import QtTest; SignalSpy {}", this)
        spy.target = TimelineStore
        spy.signalName = "selection_ids_changed"
        TimelineStore.apply_selection(SelectionBackend.select_clip(EditorStore.project.sequence, "1", "4", true))
        compare(TimelineStore.selection_ids.length, 0)
        compare(TimelineStore.primary_clip_id, "")
        compare(spy.count, 1)
        TimelineStore.apply_selection(SelectionBackend.select_clip(EditorStore.project.sequence, "1", "4", true))
        compare(spy.count, 1)
        spy.destroy()
    }
}
