import QtQuick
import QtTest
import Morvane

// The speed and speed-ramp sections: preset rates and "Custom", reverse and
// keep pitch, ramp presets, the bars and handles of the ramp view, one edit
// per finished handle drag, and both sections in the audio clip inspector's
// column for media clips only. The edits are recorded.
Item {
    id: scene

    width: 800
    height: 900

    Component {
        id: speed_component

        SpeedInspector {
            x: 20
            y: 20
            width: 258
        }
    }

    Component {
        id: ramp_component

        SpeedRampInspector {
            x: 20
            y: 300
            width: 258
        }
    }

    Component {
        id: frame_component

        AudioClipInspector {
            x: 320
            width: 300
            height: 700
        }
    }

    TestCase {
        id: test

        name: "SpeedInspector"
        when: windowShown

        property SpeedInspector speed: null
        property SpeedRampInspector ramp: null

        // The curve of a three-key ramp, sampled as the projection does.
        readonly property var ramp_fields: ({
            speed_keys: [[0, 1], [500, 2], [1000, 0.5]],
            speed_points: Array.from({ length: 49 }, (_, i) => i < 24 ? 1 + i / 24 : 2 - 1.5 * (i - 24) / 24),
            speed_average: 1.236
        })

        function initTestCase() {
            call_log.install_speed_sections()
        }

        function init() {
            speed = createTemporaryObject(speed_component, scene)
            ramp = createTemporaryObject(ramp_component, scene)
            speed.clip_row = call_log.speed_clip({})
            ramp.clip_row = call_log.speed_clip({})
            call_log.take()
            AppState.focus_request = 0
        }

        function cleanup() {
            for (const dropdown of [speed ? speed.rate_dropdown : null, ramp ? ramp.preset_dropdown : null]) {
                if (dropdown && dropdown.open_popup)
                    dropdown.open_popup.close()
            }
            AppState.focus_request = 0
            AppStore.theme_index = 2
        }

        function ramp_clip(extra) {
            return call_log.speed_clip(Object.assign({}, ramp_fields, extra))
        }

        function rows_of(popup) {
            const children = findChild(popup.contentItem, "rows").children
            const rows = []
            for (let i = 0; i < children.length; ++i) {
                if (children[i].current !== undefined)
                    rows.push(children[i])
            }
            return rows
        }

        // ---------------------------------------------------------- speed

        function test_rate_shows_a_preset_within_a_thousandth_data() {
            return [
                { tag: "1", speed: 1, shown: "1x" },
                { tag: "1.0005", speed: 1.0005, shown: "1x" },
                { tag: "1.001", speed: 1.001, shown: "Custom" },
                { tag: "0.3", speed: 0.3, shown: "Custom" },
                { tag: "0.25", speed: 0.25, shown: "0.25x" },
                { tag: "4", speed: 4, shown: "4x" }
            ]
        }

        function test_rate_shows_a_preset_within_a_thousandth(data) {
            speed.clip_row = call_log.speed_clip({ speed: data.speed })
            compare(findChild(speed.rate_dropdown, "value_text").text, data.shown)
            compare(speed.rate_dropdown.options, ["0.25x", "0.5x", "0.75x", "1x", "1.5x", "2x", "3x", "4x"])
        }

        function test_declared_functions() {
            compare(speed.label_of(1.5), "1.5x")
            compare(speed.label_of(NaN), "")
            compare([speed.num_of("0.75x"), speed.den_of("0.75x")], [3, 4])
            compare([speed.num_of("Custom"), speed.den_of("Custom")], [1, 1])
            compare([speed.num_of(""), speed.den_of("")], [1, 1])
            // Committing what the clip already has sends it again.
            speed.commit(1, 1, false)
            compare(call_log.take(), ["speed(a1,1,1,false)"])
        }

        function test_rate_choice_keeps_the_direction_data() {
            return [
                { tag: "0.75x", label: "0.75x", reversed: false, call: "speed(a1,3,4,false)" },
                { tag: "1x", label: "1x", reversed: false, call: "speed(a1,1,1,false)" },
                { tag: "1.5x reversed", label: "1.5x", reversed: true, call: "speed(a1,3,2,true)" },
                { tag: "4x", label: "4x", reversed: false, call: "speed(a1,4,1,false)" }
            ]
        }

        function test_rate_choice_keeps_the_direction(data) {
            speed.clip_row = call_log.speed_clip({ speed: 2, speed_label: "2x", reversed: data.reversed })
            speed.rate_dropdown.selected(data.label)
            compare(call_log.take(), [data.call])
            // The section leaves the click counter to the drop-down.
            compare(AppState.focus_request, 0)
        }

        function test_rate_picked_from_the_list() {
            mouseClick(speed.rate_dropdown)
            const popup = speed.rate_dropdown.open_popup
            tryCompare(popup, "opened", true)
            const rows = rows_of(popup)
            compare(rows.length, 8)
            mouseClick(rows[2])
            compare(call_log.take(), ["speed(a1,3,4,false)"])
            // The drop-down's own count of a finished pick, nothing more.
            compare(AppState.focus_request, 1)
            // The shown rate waits for the republished row.
            compare(findChild(speed.rate_dropdown, "value_text").text, "1x")
        }

        function test_reverse_toggles_and_quantises_data() {
            return [
                { tag: "2x", speed: 2, reversed: false, call: "speed(a1,2,1,true)" },
                { tag: "0.75x reversed", speed: 0.75, reversed: true, call: "speed(a1,3,4,false)" },
                { tag: "0.3333", speed: 0.3333, reversed: false, call: "speed(a1,33,100,true)" },
                { tag: "2.5", speed: 2.5, reversed: false, call: "speed(a1,250,100,true)" },
                { tag: "0.125 rounds away from zero", speed: 0.125, reversed: false, call: "speed(a1,13,100,true)" }
            ]
        }

        function test_reverse_toggles_and_quantises(data) {
            speed.clip_row = call_log.speed_clip({ speed: data.speed, reversed: data.reversed, speed_label: "x" })
            mouseClick(speed.reverse_row.box)
            compare(call_log.take(), [data.call])
            compare(AppState.focus_request, 1)
        }

        function test_keep_pitch_row_only_off_plain_playback() {
            verify(speed.pitch_row === null)
            compare(speed.implicitHeight, 112)
            // The projection labels any speed, ramp or reversal.
            speed.clip_row = call_log.speed_clip({ reversed: true, speed_label: "-1x" })
            tryVerify(() => speed.pitch_row !== null)
            tryCompare(speed, "implicitHeight", 156)
            tryCompare(speed.pitch_row, "y", 24 + 28 + 28 + 3 * 16)
            mouseClick(speed.pitch_row.box)
            compare(call_log.take(), ["pitch(a1,true)"])
            compare(AppState.focus_request, 1)
            // The box lights up only with the republished flag.
            verify(!Qt.colorEqual(speed.pitch_row.box.color, AppStore.theme.accent))
            speed.clip_row = call_log.speed_clip({ reversed: true, speed_label: "-1x", preserve_pitch: true })
            verify(Qt.colorEqual(speed.pitch_row.box.color, AppStore.theme.accent))
            mouseClick(speed.pitch_row.box)
            compare(call_log.take(), ["pitch(a1,false)"])
            speed.clip_row = call_log.speed_clip({})
            tryVerify(() => speed.pitch_row === null)
            tryCompare(speed, "implicitHeight", 112)
        }

        function test_check_box_colours_data() {
            return [{ tag: "graphite", theme: 0 }, { tag: "ember", theme: 1 }, { tag: "dark blue", theme: 2 }]
        }

        function test_check_box_colours(data) {
            AppStore.theme_index = data.theme
            const box = speed.reverse_row.box
            compare([box.width, box.height, box.radius, box.border.width], [14, 14, 3, 1])
            compare(box.y, 7)
            verify(Qt.colorEqual(box.color, Qt.rgba(1, 1, 1, 0x14 / 255)))
            verify(Qt.colorEqual(box.border.color, Qt.rgba(1, 1, 1, 0x2F / 255)))
            speed.clip_row = call_log.speed_clip({ speed: 2, speed_label: "2x", reversed: true })
            verify(Qt.colorEqual(box.color, AppStore.theme.accent))
            verify(Qt.colorEqual(box.border.color, AppStore.theme.accent))
        }

        function test_headers_are_not_controls() {
            for (const section of [speed, ramp]) {
                mouseClick(findChild(section.header, "title"))
                mouseClick(findChild(section.header, "reset"))
            }
            compare(call_log.take(), [])
            compare(AppState.focus_request, 0)
            compare(findChild(speed.header, "title").text, "Speed ^")
            compare(findChild(ramp.header, "title").text, "Speed ramp ^")
        }

        // ----------------------------------------------------- speed ramp

        function test_clip_without_a_ramp() {
            compare(findChild(ramp.preset_dropdown, "value_text").text, "Normal")
            compare(ramp.preset_dropdown.options, ["Normal", "Ramp up", "Ramp down", "Montage", "Hero", "Bullet"])
            verify(ramp.hint !== null)
            compare(ramp.hint.text, "Pick a preset to add a speed ramp.")
            compare([ramp.hint.x, ramp.hint.y], [8, 8])
            compare(ramp.bars.count, 0)
            compare(ramp.handles.count, 0)
            verify(ramp.effective_line === null)
            compare(ramp.implicitHeight, 176)
            compare(ramp.ramp_view.height, 104)
            compare(findChild(ramp.ramp_view, "reference_line").y, 78)
        }

        function test_preset_choice_sends_its_key_data() {
            return [
                { tag: "Montage", label: "Montage", ramp: false, call: "curve(a1,montage)" },
                { tag: "Ramp up", label: "Ramp up", ramp: false, call: "curve(a1,ramp_up)" },
                { tag: "Ramp down", label: "Ramp down", ramp: true, call: "curve(a1,ramp_down)" },
                { tag: "Bullet", label: "Bullet", ramp: false, call: "curve(a1,bullet)" },
                { tag: "Normal without a ramp", label: "Normal", ramp: false, call: "curve(a1,)" },
                { tag: "Normal with a ramp", label: "Normal", ramp: true, call: "curve(a1,)" },
                // The applied preset is not known here: it is sent again.
                { tag: "Hero on a Hero ramp", label: "Hero", ramp: true, call: "curve(a1,hero)" }
            ]
        }

        function test_preset_choice_sends_its_key(data) {
            if (data.ramp)
                ramp.clip_row = ramp_clip({})
            ramp.preset_dropdown.selected(data.label)
            compare(call_log.take(), [data.call])
            compare(AppState.focus_request, 1)
        }

        function test_applied_ramp_replaces_the_hint() {
            ramp.preset_dropdown.selected("Montage")
            compare(call_log.take(), ["curve(a1,montage)"])
            // Nothing changes until the republished row arrives.
            verify(ramp.hint !== null)
            ramp.clip_row = ramp_clip({})
            tryVerify(() => ramp.hint === null)
            compare(findChild(ramp.preset_dropdown, "value_text").text, "Custom")
            compare(ramp.bars.count, 49)
            compare(ramp.handles.count, 3)
            verify(ramp.effective_line !== null)
            compare(ramp.effective_line.text, "Effective speed 1.24\u00d7.")
            tryCompare(ramp, "implicitHeight", 176 + 10 + ramp.effective_line.implicitHeight)
            tryCompare(ramp.effective_line, "y", 24 + 28 + 104 + 3 * 10)
            ramp.clip_row = call_log.speed_clip({})
            tryVerify(() => ramp.hint !== null && ramp.effective_line === null)
            tryCompare(ramp, "implicitHeight", 176)
        }

        // A ramp a preset made names it, at once and after another row of
        // the same curve; once a handle changed it, it is a ramp of its own.
        function test_preset_shows_the_ramp_it_made_data() {
            return [
                { tag: "Montage", keys: [[0, 2, 3], [500, 0.5, 3], [1000, 2, 0]], shown: "Montage" },
                { tag: "Ramp up", keys: [[0, 0.4, 1], [1000, 2.5, 0]], shown: "Ramp up" },
                { tag: "Hero", keys: [[0, 1.5, 3], [500, 0.3, 3], [1000, 1.5, 0]], shown: "Hero" },
                { tag: "Montage with a dragged handle", keys: [[0, 2, 3], [500, 0.7, 3], [1000, 2, 0]],
                  shown: "Custom" },
                { tag: "Montage's speeds, linear", keys: [[0, 2], [500, 0.5], [1000, 2]], shown: "Custom" }
            ]
        }

        function test_preset_shows_the_ramp_it_made(data) {
            ramp.clip_row = ramp_clip({ speed_keys: data.keys })
            compare(findChild(ramp.preset_dropdown, "value_text").text, data.shown)
            ramp.clip_row = ramp_clip({ speed_keys: data.keys, speed_average: 1.3 })
            compare(findChild(ramp.preset_dropdown, "value_text").text, data.shown)
        }

        function test_effective_speed_text_data() {
            return [
                { tag: "1", average: 1, text: "Effective speed 1\u00d7." },
                { tag: "1.5", average: 1.5, text: "Effective speed 1.5\u00d7." },
                { tag: "0.834", average: 0.834, text: "Effective speed 0.83\u00d7." },
                { tag: "2", average: 2, text: "Effective speed 2\u00d7." }
            ]
        }

        function test_effective_speed_text(data) {
            ramp.clip_row = ramp_clip({ speed_average: data.average })
            tryVerify(() => ramp.effective_line !== null)
            compare(ramp.effective_line.text, data.text)
        }

        function test_bars_stand_on_the_bottom_data() {
            return [
                { tag: "speed 1", sample: 1, height: 26 },
                { tag: "speed 2", sample: 2, height: 52 },
                { tag: "speed 4", sample: 4, height: 104 },
                { tag: "above 4", sample: 7, height: 104 },
                { tag: "speed 0", sample: 0, height: 0 }
            ]
        }

        function test_bars_stand_on_the_bottom(data) {
            ramp.clip_row = ramp_clip({ speed_points: Array(49).fill(data.sample) })
            compare(ramp.bars.count, 49)
            const width = ramp.ramp_view.width
            for (const i of [0, 24, 48]) {
                const bar = ramp.bars.itemAt(i)
                compare(bar.height, data.height)
                compare(bar.y, 104 - data.height)
                compare(bar.x, width * i / 48)
                compare(bar.width, width / 48 + 1)
            }
            const accent = AppStore.theme.accent
            verify(Qt.colorEqual(ramp.bars.itemAt(0).color, Qt.rgba(accent.r, accent.g, accent.b, 0.22)))
        }

        function test_handles_sit_on_their_keyframes() {
            ramp.clip_row = ramp_clip({ speed_keys: [[0, 1], [500, 6], [1000, 0.5]] })
            const width = ramp.ramp_view.width
            const at = k => ramp.handles.itemAt(k)
            compare([at(0).x, at(0).y], [-6, 72])
            // Above 4: drawn at the top edge.
            compare([at(1).x, at(1).y], [width / 2 - 6, -6])
            // The last is cut in half by the right edge.
            compare([at(2).x, at(2).y], [width - 6, 91 - 6])
            compare([at(0).width, at(0).height, at(0).radius, at(0).border.width], [12, 12, 6, 2])
            verify(Qt.colorEqual(at(0).color, "#ffffff"))
        }

        function test_drag_sends_one_clamped_speed_on_release_data() {
            return [
                { tag: "to speed 2", to_y: 52, call: "curve_point(a1,1,2)" },
                { tag: "to the top", to_y: 0, call: "curve_point(a1,1,4)" },
                { tag: "above the view", to_y: -80, call: "curve_point(a1,1,4)" },
                { tag: "to the bottom", to_y: 104, call: "curve_point(a1,1,0.1)" },
                { tag: "below the view", to_y: 300, call: "curve_point(a1,1,0.1)" }
            ]
        }

        function test_drag_sends_one_clamped_speed_on_release(data) {
            ramp.clip_row = ramp_clip({})
            const view = ramp.ramp_view
            const handle = ramp.handles.itemAt(1)
            const cx = handle.x + 6
            mousePress(handle, 6, 6)
            // The first move already counts from where the handle is drawn.
            mouseMove(view, cx, data.to_y)
            compare(handle.drag_value, SpeedLib.drag_speed(data.to_y))
            mouseMove(view, cx, 60)
            mouseMove(view, cx, data.to_y)
            verify(handle.dragging)
            verify(Qt.colorEqual(handle.color, AppStore.theme.accent))
            compare(handle.y, SpeedLib.handle_y(handle.drag_value))
            // The bars wait for the edit.
            compare(ramp.bars.itemAt(24).height, 52)
            compare(call_log.take(), [])
            mouseRelease(view, cx, data.to_y)
            compare(call_log.take(), [data.call])
            compare(AppState.focus_request, 1)
            // Back on the stored value until the new row arrives.
            verify(!handle.dragging)
            compare(handle.y, 52 - 6)
        }

        function test_click_on_a_handle_sends_nothing() {
            ramp.clip_row = ramp_clip({})
            mouseClick(ramp.handles.itemAt(0), 6, 6)
            mousePress(ramp.handles.itemAt(2), 6, 6)
            mouseRelease(ramp.handles.itemAt(2), 6, 6)
            compare(call_log.take(), [])
            compare(AppState.focus_request, 0)
        }

        function test_cancelled_drag_sends_nothing() {
            ramp.clip_row = ramp_clip({})
            const view = ramp.ramp_view
            const handle = ramp.handles.itemAt(0)
            mousePress(handle, 6, 6)
            mouseMove(view, 0, 30)
            verify(handle.dragging)
            findChild(handle, "touch").canceled()
            verify(!handle.dragging)
            mouseRelease(view, 0, 30)
            compare(call_log.take(), [])
            compare(AppState.focus_request, 0)
        }

        function test_drag_survives_a_row_with_the_same_keyframes() {
            ramp.clip_row = ramp_clip({})
            const view = ramp.ramp_view
            mousePress(ramp.handles.itemAt(1), 6, 6)
            mouseMove(view, view.width / 2, 26)
            ramp.clip_row = ramp_clip({ speed_average: 1.5 })
            mouseRelease(view, view.width / 2, 26)
            compare(call_log.take(), ["curve_point(a1,1,3)"])
        }

        function test_drag_cut_short_by_a_new_row_sends_nothing() {
            ramp.clip_row = ramp_clip({})
            const view = ramp.ramp_view
            mousePress(ramp.handles.itemAt(1), 6, 6)
            mouseMove(view, view.width / 2, 20)
            // Other keyframes: the handles are made anew.
            ramp.clip_row = ramp_clip({ speed_keys: [[0, 1], [500, 3], [1000, 0.5]] })
            mouseRelease(view, view.width / 2, 20)
            compare(call_log.take(), [])
        }

        // ------------------------------------------- audio inspector column

        function test_audio_column_holds_both_sections_for_media_clips() {
            const frame = createTemporaryObject(frame_component, scene)
            frame.clip_row = call_log.speed_clip({ speed: 2, speed_label: "2x" })
            tryVerify(() => frame.speed_section !== null && frame.ramp_section !== null)
            const speed_section = frame.speed_section
            const ramp_section = frame.ramp_section
            // Inset 16 px from each side of the 290 px column.
            tryCompare(speed_section, "width", 258)
            compare(speed_section.parent.x, 16)
            compare(ramp_section.width, 258)
            // Audio mix, divider, speed, speed ramp, in that order.
            const mix_y = frame.mix_section.parent.y
            const divider_y = frame.divider.parent.y
            tryCompare(speed_section.parent, "y", divider_y + 1 + 16)
            verify(mix_y < divider_y)
            tryCompare(ramp_section.parent, "y", speed_section.parent.y + 156 + 16)
            compare(frame.content_height, 16 + frame.mix_section.implicitHeight + 16 + 1 + 16 + 156 + 16 + 176 + 16)
            // The sections follow the inspected clip.
            compare(findChild(speed_section.rate_dropdown, "value_text").text, "2x")
            frame.clip_row = call_log.speed_clip({ id: "a2", speed: 0.5, speed_label: "0.5x" })
            compare(frame.speed_section, speed_section)
            compare(findChild(speed_section.rate_dropdown, "value_text").text, "0.5x")
            mouseClick(speed_section.reverse_row.box)
            compare(call_log.take(), ["speed(a2,1,2,true)"])
            // A generated clip has no speed; media brings the sections back.
            frame.clip_row = call_log.speed_clip({ media_id: "" })
            tryVerify(() => frame.speed_section === null && frame.ramp_section === null)
            frame.clip_row = call_log.speed_clip({})
            tryVerify(() => frame.speed_section !== null && frame.ramp_section !== null)
        }
    }
}
