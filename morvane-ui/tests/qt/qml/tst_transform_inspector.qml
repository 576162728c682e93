import QtQuick
import QtTest
import Morvane
import "timers.js" as Timers

// The transform section: the clip's transform at the playhead in display
// units, live previews while a row is dragged and one commit on release
// (none when nothing changed), the anchor's position compensation, the
// keyframe controls, Fit and Fill, the rows following a held transform, and
// the "Keyframe added" notice. The samples come from the real inspector
// geometry on a 1920 x 1080 canvas; the requests are recorded.
Item {
    id: scene

    width: 800
    height: 700

    Component {
        id: section_component

        TransformInspector {
            width: 460
        }
    }

    function type_text(text) {
        for (const c of text)
            test.keyClick(c)
    }

    TestCase {
        id: test

        name: "TransformInspector"
        when: windowShown

        property TransformInspector section: null

        function initTestCase() {
            call_log.install_transform_sections()
        }

        function init() {
            AppStore.theme_index = 2
            call_log.publish_canvas(0, "black", 1920, 1080)
            TimelineStore.playhead = 20
            section = createTemporaryObject(section_component, scene)
            section.clip_row = call_log.transform_clip({})
            waitForRendering(section)
            call_log.take()
        }

        function cleanup() {
            PreviewStore.held_transform_active = false
            PreviewStore.held_transform_committed = false
            PreviewStore.held_clip_id = ""
            AppState.focus_request = 0
            AppStore.theme_index = 2
            TimelineStore.playhead = 0
            call_log.reset_project()
        }

        function shown(row) {
            return findChild(row, "value_input").text
        }

        function commit_typed(row, text) {
            mouseClick(findChild(row, "value_box"))
            findChild(row, "value_input").selectAll()
            scene.type_text(text)
            keyClick(Qt.Key_Return)
        }

        function rows() {
            return [section.position_x_row, section.position_y_row, section.anchor_x_row, section.anchor_y_row,
                    section.scale_row, section.rotation_row, section.opacity_row]
        }

        function test_rows_show_display_units_and_canvas_ranges() {
            section.clip_row = call_log.transform_clip({ position_x: 0.25, position_y: -0.1, scale: 1.5, rotation: -30,
                                                  opacity: 0.4, anchor_x: 0.25 })
            compare(shown(section.position_x_row), "480")
            compare(shown(section.position_y_row), "-108")
            compare(section.position_x_row.minimum, -1920)
            compare(section.position_x_row.maximum, 1920)
            compare(section.position_y_row.minimum, -1080)
            compare(section.position_y_row.maximum, 1080)
            compare(shown(section.anchor_x_row), "25")
            compare(shown(section.anchor_y_row), "50")
            compare(shown(section.scale_row), "150")
            compare(shown(section.rotation_row), "-30")
            compare(shown(section.opacity_row), "40")
            // Title row and seven rows, 16 apart.
            compare(section.implicitHeight, 26 + 7 * 28 + 7 * 16)
        }

        function test_typed_values_are_clamped_only_for_scale_and_opacity_data() {
            return [
                { tag: "scale below 1 %", row: "scale_row", text: "0.5",
                  call: "commit(v1,0,0,0.5,0.5,0.01,0,1,20)" },
                { tag: "opacity above 100 %", row: "opacity_row", text: "150",
                  call: "commit(v1,0,0,0.5,0.5,1,0,1,20)" },
                { tag: "opacity below 0", row: "opacity_row", text: "-20", call: "commit(v1,0,0,0.5,0.5,1,0,0,20)" },
                { tag: "rotation beyond its range", row: "rotation_row", text: "270",
                  call: "commit(v1,0,0,0.5,0.5,1,270,1,20)" },
                { tag: "position beyond the canvas", row: "position_x_row", text: "3840",
                  call: "commit(v1,2,0,0.5,0.5,1,0,1,20)" }
            ]
        }

        function test_typed_values_are_clamped_only_for_scale_and_opacity(data) {
            section.clip_row = call_log.transform_clip({ opacity: data.row === "opacity_row" ? 0.5 : 1 })
            commit_typed(section[data.row], data.text)
            compare(call_log.take(), [data.call])
        }

        function test_anchor_typed_beyond_its_range_moves_the_anchor_with_compensation() {
            commit_typed(section.anchor_x_row, "250")
            const position = InspectorBackend.compensate_anchor_position(section.clip_row, EditorStore.project.sequence,
                                                                         20, 2.5, 0.5, 1, 0)
            const calls = call_log.take()
            compare(calls.length, 1)
            const values = calls[0].slice("commit(".length, -1).split(",")
            compare(values[3], "2.5")
            compare(values[4], "0.5")
            fuzzyCompare(Number(values[1]), position.x, 1e-5)
            fuzzyCompare(Number(values[2]), position.y, 1e-5)
        }

        function test_anchor_move_sends_the_compensated_position_not_the_old_one() {
            section.clip_row = call_log.transform_clip({ position_x: 0.1, position_y: 0.2, scale: 0.5, rotation: 90 })
            section.anchor_x_row.changed(0)
            section.anchor_x_row.committed(0)
            const position = InspectorBackend.compensate_anchor_position(section.clip_row, EditorStore.project.sequence,
                                                                         20, 0, 0.5, 0.5, 90)
            verify(Math.abs(position.x - 0.1) > 1e-3 || Math.abs(position.y - 0.2) > 1e-3)
            const calls = call_log.take()
            compare(calls.length, 2)
            for (const call of calls) {
                const values = call.slice(call.indexOf("(") + 1, -1).split(",")
                fuzzyCompare(Number(values[1]), position.x, 1e-5)
                fuzzyCompare(Number(values[2]), position.y, 1e-5)
                compare(values.slice(3, 8), ["0", "0.5", "0.5", "90", "1"])
            }
            verify(calls[0].startsWith("preview(") && calls[1].startsWith("commit("))
        }

        function test_rotation_drag_previews_then_commits_once() {
            const slider = findChild(section.rotation_row, "slider")
            const start = slider.fill_width + 7
            mousePress(slider, start, 14)
            for (let i = 1; i <= 5; ++i)
                mouseMove(slider, start + 6 * i, 14, -1, Qt.LeftButton)
            // The rows follow the held transform while the drag lasts.
            verify(section.live)
            verify(PreviewStore.held_transform_active)
            compare(PreviewStore.held_clip_id, "v1")
            verify(!PreviewStore.held_transform_committed)
            const reached = section.rotation_value
            verify(reached > 0)
            mouseRelease(slider, start + 30, 14)
            const calls = call_log.take()
            const previews = calls.filter(c => c.startsWith("preview("))
            const commits = calls.filter(c => c.startsWith("commit("))
            verify(previews.length >= 2)
            compare(previews.length + commits.length, calls.length)
            compare(commits.length, 1)
            const values = commits[0].slice("commit(".length, -1).split(",")
            fuzzyCompare(Number(values[6]), reached, 1e-4)
            compare(values.slice(0, 6), ["v1", "0", "0", "0.5", "0.5", "1"])
            compare(values.slice(7), ["1", "20"])
            // Held until the window root sees the edit published.
            verify(PreviewStore.held_transform_active)
            verify(PreviewStore.held_transform_committed)
            compare(AppState.focus_request, 1)
        }

        function test_rotation_to_30_commits_30_with_the_other_values_unchanged() {
            section.clip_row = call_log.transform_clip({ position_x: 0.1, scale: 2 })
            section.rotation_row.changed(10)
            section.rotation_row.changed(30)
            section.rotation_row.committed(30)
            compare(call_log.take(), ["preview(v1,0.1,0,0.5,0.5,2,10,1,20)", "preview(v1,0.1,0,0.5,0.5,2,30,1,20)",
                                      "commit(v1,0.1,0,0.5,0.5,2,30,1,20)"])
        }

        function test_release_where_the_drag_started_clears_the_preview_without_an_edit() {
            section.rotation_row.changed(20)
            section.rotation_row.changed(0)
            section.rotation_row.committed(0)
            compare(call_log.take(), ["preview(v1,0,0,0.5,0.5,1,20,1,20)", "preview(v1,0,0,0.5,0.5,1,0,1,20)",
                                      "cleared(20)"])
            verify(!PreviewStore.held_transform_active)
            verify(!PreviewStore.held_transform_committed)
        }

        // The number an animated row shows is its curve's value rounded:
        // typed as it stands it is that value, so nothing is sent and the
        // curve keeps its shape (an ease-out segment here); another number
        // is sent as typed, and a property that is not animated takes the
        // number as typed, as before.
        function test_the_shown_number_typed_into_an_animated_row_keeps_its_curve_data() {
            // At the playhead (tick 20) the eased opacity is between the keys
            // at 10 and 40, the rotation a third of the way from 0 to 100.
            const eased = { kf_opacity: [[10, 0.9, 0, 2], [40, 0.2, 0, 0]] }
            const rotating = { kf_rotation: [[10, 0, 0, 1], [40, 100, 0, 0]] }
            return [
                { tag: "opacity, as shown", row: "opacity_row", clip: eased, typed: "", sent: false },
                { tag: "opacity, another number", row: "opacity_row", clip: eased, typed: "30", sent: true },
                { tag: "rotation, as shown", row: "rotation_row", clip: rotating, typed: "", sent: false },
                { tag: "rotation, another number", row: "rotation_row", clip: rotating, typed: "50", sent: true },
                { tag: "a constant opacity, as shown", row: "opacity_row", clip: { opacity: 0.6667 }, typed: "",
                  sent: true, opacity: "0.67" }
            ]
        }

        function test_the_shown_number_typed_into_an_animated_row_keeps_its_curve(data) {
            section.clip_row = call_log.transform_clip(data.clip)
            const row = section[data.row]
            const typed = data.typed !== "" ? data.typed : shown(row)
            verify(Number(typed) !== row.value, "the row shows its value rounded")
            commit_typed(row, typed)
            const calls = call_log.take()
            compare(calls.length, data.sent ? 1 : 0, calls.join(" "))
            if (data.opacity !== undefined)
                compare(calls[0].slice("commit(".length, -1).split(",")[7], data.opacity)
        }

        function test_commit_within_a_millionth_is_unchanged_data() {
            return [
                { tag: "below the tolerance", rotation: 5e-7, calls: [] },
                { tag: "above it", rotation: 2e-6, calls: ["commit(v1,0,0,0.5,0.5,1,2e-06,1,20)"] }
            ]
        }

        function test_commit_within_a_millionth_is_unchanged(data) {
            section.rotation_row.committed(data.rotation)
            compare(call_log.take(), data.calls)
        }

        function test_unchanged_commit_clears_only_this_clips_preview() {
            // Another clip's drag holds the slot: it is not asked to clear,
            // but the slot goes idle all the same.
            PreviewStore.held_clip_id = "other"
            PreviewStore.held_transform = PlacementRules.held_transform(0.3, 0, 0.5, 0.5, 1, 0, 1)
            PreviewStore.held_transform_active = true
            section.scale_row.committed(100)
            compare(call_log.take(), [])
            verify(!PreviewStore.held_transform_active)
        }

        function test_rows_follow_a_held_transform_of_their_clip_only() {
            section.clip_row = call_log.transform_clip({ position_x: 0.25 })
            PreviewStore.held_transform = PlacementRules.held_transform(-0.5, 0.1, 0.5, 0.5, 2, 45, 0.5)
            PreviewStore.held_clip_id = "other"
            PreviewStore.held_transform_active = true
            compare(shown(section.position_x_row), "480")
            compare(shown(section.scale_row), "100")
            PreviewStore.held_clip_id = "v1"
            compare(shown(section.position_x_row), "-960")
            compare(shown(section.position_y_row), "108")
            compare(shown(section.scale_row), "200")
            compare(shown(section.rotation_row), "45")
            compare(shown(section.opacity_row), "50")
            PreviewStore.held_transform_active = false
            compare(shown(section.position_x_row), "480")
        }

        function test_live_preview_fills_the_slot_before_marking_it_active() {
            // What the viewport reads the moment the slot turns active.
            let seen = null
            const watch = () => {
                if (PreviewStore.held_transform_active)
                    seen = { clip: PreviewStore.held_clip_id, held: PreviewStore.held_transform,
                             committed: PreviewStore.held_transform_committed }
            }
            PreviewStore.held_clip_id = "other"
            PreviewStore.held_transform_committed = true
            PreviewStore.held_transform_active_changed.connect(watch)
            section.rotation_row.changed(30)
            PreviewStore.held_transform_active_changed.disconnect(watch)
            verify(seen !== null)
            compare(seen.clip, "v1")
            compare(seen.committed, false)
            const held = seen.held
            compare([held.position_x, held.position_y, held.anchor_x, held.anchor_y, held.scale, held.rotation,
                     held.opacity], [0, 0, 0.5, 0.5, 1, 30, 1])
            compare([held.center_x, held.center_y], [0, 0])
            compare([held.changed, held.snap_h, held.snap_v, held.valid], [true, false, false, true])
        }

        function test_a_held_transform_that_is_not_usable_is_not_shown() {
            section.clip_row = call_log.transform_clip({ scale: 1.5 })
            const held = PlacementRules.held_transform(0, 0, 0.5, 0.5, 3, 0, 1)
            held.valid = false
            PreviewStore.held_transform = held
            PreviewStore.held_clip_id = "v1"
            PreviewStore.held_transform_active = true
            verify(!section.live)
            compare(shown(section.scale_row), "150")
        }

        function test_changed_commit_marks_the_slot_committed_whichever_clip_holds_it() {
            PreviewStore.held_clip_id = "other"
            PreviewStore.held_transform = PlacementRules.held_transform(0.3, 0, 0.5, 0.5, 1, 0, 1)
            PreviewStore.held_transform_active = true
            section.rotation_row.committed(45)
            compare(call_log.take(), ["commit(v1,0,0,0.5,0.5,1,45,1,20)"])
            verify(PreviewStore.held_transform_active)
            verify(PreviewStore.held_transform_committed)
            compare(PreviewStore.held_clip_id, "other")
        }

        function test_keyframe_toggle_during_a_drag_sends_the_held_values_but_the_sampled_key_state() {
            // The sample has a scale keyframe at the playhead; the drag holds 2.
            section.clip_row = call_log.transform_clip({ kf_scale: [[20, 1.5]] })
            PreviewStore.held_transform = PlacementRules.held_transform(0, 0, 0.5, 0.5, 2, 0, 1)
            PreviewStore.held_clip_id = "v1"
            PreviewStore.held_transform_active = true
            section.scale_row.toggle_keyframe()
            compare(call_log.take(), ["remove_keyframe(v1,scale,20)"])
            section.rotation_row.toggle_keyframe()
            section.scale_row.set_easing(2)
            compare(call_log.take(), ["keyframe(v1,rotation,20,0,0,0)", "keyframe(v1,scale,20,2,0,2)"])
        }

        function test_position_rows_follow_a_new_canvas_size() {
            section.clip_row = call_log.transform_clip({ position_x: 0.25, position_y: -0.1 })
            call_log.publish_canvas(0, "black", 1280, 720)
            compare(shown(section.position_x_row), "320")
            compare(shown(section.position_y_row), "-72")
            compare(section.position_x_row.maximum, 1280)
            compare(section.position_y_row.minimum, -720)
            // A typed pixel value is a fraction of the canvas in force.
            section.position_x_row.committed(640)
            compare(call_log.take(), ["commit(v1,0.5,-0.1,0.5,0.5,1,0,1,20)"])
        }

        function test_scale_keyframe_toggle_adds_then_removes() {
            section.clip_row = call_log.transform_clip({ scale: 1.5 })
            mouseClick(findChild(section.scale_row, "diamond"))
            compare(call_log.take(), ["keyframe(v1,scale,20,1.5,0,0)"])
            // The sample now reports the keyframe at the playhead.
            section.clip_row = call_log.transform_clip({ kf_scale: [[20, 1.5]] })
            verify(section.sample.scale_row.on_keyframe)
            mouseClick(findChild(section.scale_row, "diamond"))
            compare(call_log.take(), ["remove_keyframe(v1,scale,20)"])
        }

        function test_position_rows_share_one_keyframe_of_both_coordinates() {
            section.clip_row = call_log.transform_clip({ position_x: 0.25, position_y: -0.1 })
            mouseClick(findChild(section.position_y_row, "diamond"))
            compare(call_log.take(), ["keyframe(v1,position,20,0.25,-0.1,0)"])
            section.clip_row = call_log.transform_clip({ kf_position: [[20, 0.25, -0.1]] })
            verify(section.position_x_row.keyframe_state.on_keyframe)
            verify(section.position_y_row.keyframe_state.on_keyframe)
            mouseClick(findChild(section.position_x_row, "diamond"))
            compare(call_log.take(), ["remove_keyframe(v1,position,20)"])
        }

        function test_easing_writes_the_keyframe_with_the_current_values_data() {
            return [
                { tag: "position", row: "position_x_row", easing: 2, call: "keyframe(v1,position,20,0.25,-0.1,2)" },
                { tag: "anchor", row: "anchor_y_row", easing: 1, call: "keyframe(v1,anchor,20,0.5,0.5,1)" },
                { tag: "rotation", row: "rotation_row", easing: 3, call: "keyframe(v1,rotation,20,-30,0,3)" },
                { tag: "opacity", row: "opacity_row", easing: 1, call: "keyframe(v1,opacity,20,0.4,0,1)" }
            ]
        }

        function test_easing_writes_the_keyframe_with_the_current_values(data) {
            section.clip_row = call_log.transform_clip({ position_x: 0.25, position_y: -0.1, rotation: -30, opacity: 0.4 })
            section[data.row].set_easing(data.easing)
            compare(call_log.take(), [data.call])
        }

        function test_playhead_outside_the_clip_locks_the_keyframes_but_not_fit_data() {
            // The clip spans ticks 10..59.
            return [
                { tag: "inside", playhead: 10, enabled: true },
                { tag: "before", playhead: 9, enabled: false },
                { tag: "at the end tick", playhead: 60, enabled: false }
            ]
        }

        function test_playhead_outside_the_clip_locks_the_keyframes_but_not_fit(data) {
            TimelineStore.playhead = data.playhead
            for (const row of rows())
                compare(row.keyframe_enabled, data.enabled, row.label)
            mouseClick(section.fit_button)
            mouseClick(section.fill_button)
            compare(call_log.take(), ["fit(v1,fit," + data.playhead + ")", "fit(v1,fill," + data.playhead + ")"])
        }

        function test_reset_commits_the_rows_default() {
            section.clip_row = call_log.transform_clip({ scale: 2 })
            mouseDoubleClickSequence(findChild(section.scale_row, "caption"))
            compare(call_log.take(), ["commit(v1,0,0,0.5,0.5,1,0,1,20)"])
        }

        function test_a_new_section_shows_no_notice() {
            EditorStore.transform_revision = EditorStore.transform_revision + 5
            const fresh = createTemporaryObject(section_component, scene)
            verify(!fresh.toast_visible)
            compare(fresh.keyframe_toast, null)
        }

        function test_notice_shows_for_its_time_from_the_first_commit() {
            const running = signalSpy.createObject(test, { target: section.toast_timer, signalName: "runningChanged" })
            const started = Date.now()
            EditorStore.transform_revision = EditorStore.transform_revision + 1
            verify(section.toast_visible)
            verify(section.keyframe_toast !== null)
            compare(running.count, 1)
            wait(300)
            // A second commit while it shows does not restart the timer.
            EditorStore.transform_revision = EditorStore.transform_revision + 1
            verify(section.toast_visible)
            compare(running.count, 1)
            tryCompare(section, "toast_visible", false, 5000)
            verify(Date.now() - started >= Timers.earliest(2500))
            compare(section.keyframe_toast, null)
            compare(running.count, 2)
        }

        function test_notice_outlives_a_change_of_clip() {
            EditorStore.transform_revision = EditorStore.transform_revision + 1
            verify(section.toast_visible)
            section.clip_row = call_log.transform_clip({ id: "v2", scale: 2 })
            verify(section.toast_visible)
            verify(section.toast_timer.running)
        }

        function test_notice_sits_after_the_title_without_moving_it() {
            const title_x = section.title.x
            const fit_x = section.fit_button.x
            EditorStore.transform_revision = EditorStore.transform_revision + 1
            const toast = section.keyframe_toast
            verify(toast !== null)
            waitForRendering(section)
            compare(section.title.x, title_x)
            compare(section.fit_button.x, fit_x)
            const look = AppStore.theme
            // The layout puts cells on whole pixels.
            fuzzyCompare(toast.parent.x, section.title.x + section.title.width + look.space_sm, 1)
            compare(toast.height, 26)
            compare(toast.implicitWidth, 2 * look.space_sm + 7 + look.space_xs + toast.caption.implicitWidth)
            compare(toast.diamond.width, 7)
            compare(toast.diamond.height, 7)
            compare(toast.diamond.mapToItem(toast, 0, 0).y, (26 - 7) / 2)
            compare(toast.Accessible.name, "Keyframe added")
            section.hide_toast()
            compare(section.title.x, title_x)
            compare(section.fit_button.x, fit_x)
        }

        function test_notice_follows_the_theme_data() {
            return [{ tag: "graphite", index: 0 }, { tag: "ember", index: 1 }, { tag: "dark blue", index: 2 }]
        }

        function test_notice_follows_the_theme(data) {
            EditorStore.transform_revision = EditorStore.transform_revision + 1
            const toast = section.keyframe_toast
            AppStore.theme_index = data.index
            const accent = AppStore.theme.accent
            verify(Qt.colorEqual(toast.color, Qt.rgba(accent.r, accent.g, accent.b, 0.12)))
            verify(Qt.colorEqual(toast.caption.color, accent))
            compare(toast.radius, AppStore.theme.radius_sm)
        }

        function test_fit_and_fill_buttons_are_as_wide_as_their_captions() {
            const look = AppStore.theme
            for (const button of [section.fit_button, section.fill_button]) {
                compare(button.width, findChild(button, "caption").implicitWidth + 2 * look.space_lg)
                compare(button.height, 26)
            }
            compare(section.fill_button.x + section.fill_button.width, section.width)
        }

        Component {
            id: signalSpy

            SignalSpy {}
        }
    }
}
