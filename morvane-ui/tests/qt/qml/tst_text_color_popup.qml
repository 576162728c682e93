import QtQuick
import QtTest
import Morvane

// The text inspector's colour palettes: the text colour button and the
// stroke, background and shadow colour rows open a popup of three rows of
// eight colours under their button, mark the clip's stored colour on all four
// channels, and a pick goes through one edit of the clip's stored style.
Item {
    id: scene

    width: 800
    height: 900

    Component {
        id: inspector_component

        TextInspector {
            width: 300
            height: 700
        }
    }
    Component {
        id: row_component

        TextSwatchRow {
            index: 0
            modelData: []
        }
    }

    TestCase {
        id: test

        name: "TextColorPopup"
        when: windowShown

        property TextInspector inspector: null
        readonly property var all_effects: ({ stroke_enabled: true, background_enabled: true, shadow_enabled: true })

        // Where each palette opens from, and the style field it edits.
        readonly property var members: ({
            fill: { button: "text_color", field: "fill" },
            stroke: { row: "stroke_color_row", field: "stroke_color" },
            background: { row: "background_color_row", field: "background_color" },
            shadow: { row: "shadow_color_row", field: "shadow_color" }
        })

        function initTestCase() {
            call_log.install_text_inspector()
        }

        function init() {
            TimelineStore.playhead = 0
            inspector = createTemporaryObject(inspector_component, scene)
            inspector.clip_row = call_log.text_clip(all_effects)
            call_log.take()
        }

        function cleanup() {
            AppState.focus_request = 0
        }

        function child(parent, name) {
            const found = findChild(parent, name)
            verify(found !== null, name)
            return found
        }

        // The clip with every effect on and these style fields.
        function clip_with(fields) {
            return call_log.text_clip(Object.assign({}, all_effects, fields))
        }

        // The member's button, scrolled into sight, and the popup's owner.
        function button_of(member) {
            const m = members[member]
            const button = m.row ? child(inspector, m.row).button : child(inspector, m.button)
            inspector.viewport.contentY = Math.max(button.mapToItem(inspector.column, 0, 0).y - 200, 0)
            return button
        }
        function owner_of(member) {
            const m = members[member]
            return m.row ? child(inspector, m.row) : inspector
        }

        function open(member) {
            mouseClick(button_of(member))
            const popup = owner_of(member).open_popup
            verify(popup !== null)
            tryCompare(popup, "opened", true)
            return popup
        }

        function swatch(popup, row, column) {
            return child(popup.rows, "swatch_" + row + "_" + column)
        }

        function marked(popup) {
            const found = []
            for (let r = 0; r < 3; ++r) {
                for (let c = 0; c < 8; ++c) {
                    const s = swatch(popup, r, c)
                    if (s.border.width === 2) {
                        compare(s.border.color, AppStore.theme.accent)
                        found.push(r + "," + c)
                    } else {
                        compare(s.border.width, 1)
                        compare(s.border.color, Qt.rgba(1, 1, 1, 36 / 255))
                    }
                }
            }
            return found
        }

        function test_the_popup_opens_under_its_button_data() {
            return [{ tag: "fill", member: "fill" }, { tag: "stroke", member: "stroke" },
                    { tag: "background", member: "background" }, { tag: "shadow", member: "shadow" }]
        }
        // Opening is no request for the keyboard: the focus counter stays.
        function test_the_popup_opens_under_its_button(data) {
            const button = button_of(data.member)
            const before = AppState.focus_request
            const popup = open(data.member)
            compare(AppState.focus_request, before)
            compare(popup.parent, button)
            compare(popup.x, 0)
            compare(popup.y, 32)
            compare(popup.width, 10 + 8 * 24 + 7 * 8 + 10)
            compare(popup.height, 108)
            compare(popup.rows.x, 10)
            compare(popup.rows.y, 10)
            for (let r = 0; r < 3; ++r) {
                const row = child(popup.rows, "palette_row_" + r)
                compare(row.y, r * 32)
                compare(row.width, 248)
                compare(row.height, 24)
                for (let c = 0; c < 8; ++c) {
                    const s = swatch(popup, r, c)
                    compare(s.x, c * 32)
                    compare(s.width, 24)
                    compare(s.height, 24)
                    compare(s.radius, AppStore.theme.radius_sm)
                    compare(s.color, DialogRules.swatch_rows[r][c])
                }
            }
            compare(swatch(popup, 0, 0).color, Qt.color("#ffffff"))
            compare(swatch(popup, 1, 7).color, Qt.color("#3bb0ff"))
            compare(swatch(popup, 2, 7).color, Qt.color("#f5f5f5"))
        }

        function test_the_stored_colour_is_marked_data() {
            return [
                { tag: "white text", member: "fill", fields: { fill: Qt.color("#ffffff") }, marked: ["0,0"] },
                { tag: "black stroke", member: "stroke", fields: { stroke_color: Qt.color("#000000") },
                  marked: ["0,7"] },
                { tag: "blue background", member: "background", fields: { background_color: Qt.color("#3bb0ff") },
                  marked: ["1,7"] },
                { tag: "brown shadow", member: "shadow", fields: { shadow_color: Qt.color("#8b6d4b") },
                  marked: ["2,5"] },
                { tag: "not offered", member: "fill", fields: { fill: Qt.color("#123456") }, marked: [] },
                { tag: "offered but translucent", member: "background",
                  fields: { background_color: Qt.rgba(59 / 255, 176 / 255, 1, 128 / 255) }, marked: [] },
                { tag: "one alpha step off", member: "fill", fields: { fill: Qt.rgba(1, 1, 1, 254 / 255) }, marked: [] },
            ]
        }
        function test_the_stored_colour_is_marked(data) {
            inspector.clip_row = clip_with(data.fields)
            compare(marked(open(data.member)), data.marked)
        }

        function test_each_popup_marks_its_own_colour() {
            inspector.clip_row = clip_with({ fill: Qt.color("#ff3b3b"), stroke_color: Qt.color("#3b6eff") })
            const fill = open("fill")
            compare(marked(fill), ["1,0"])
            const stroke = open("stroke")
            compare(marked(stroke), ["2,0"])
        }

        function test_the_mark_follows_the_published_clip() {
            const popup = open("fill")
            compare(marked(popup), ["0,0"])
            inspector.clip_row = clip_with({ fill: Qt.color("#ffe23b") })
            compare(marked(popup), ["1,3"])
        }

        function test_a_pick_sends_one_edit_and_closes_data() {
            return [
                { tag: "fill", member: "fill", row: 1, column: 4, colour: "#b6ff3b" },
                { tag: "stroke", member: "stroke", row: 1, column: 4, colour: "#b6ff3b" },
                { tag: "background", member: "background", row: 1, column: 4, colour: "#b6ff3b" },
                { tag: "shadow", member: "shadow", row: 1, column: 4, colour: "#b6ff3b" },
                { tag: "last column", member: "fill", row: 2, column: 7, colour: "#f5f5f5" }
            ]
        }
        function test_a_pick_sends_one_edit_and_closes(data) {
            const owner = owner_of(data.member)
            const popup = open(data.member)
            const before = AppState.focus_request
            mouseClick(swatch(popup, data.row, data.column))
            compare(call_log.take(), ["set_text(t1,Hello,90)"])
            const sent = call_log.last_text_style()
            const field = members[data.member].field
            compare(sent[field], Qt.color(data.colour))
            // Every other field is the clip's.
            const fields = Object.assign({}, all_effects)
            fields[field] = Qt.color(data.colour)
            verify(sent == call_log.text_clip(fields).text_style)
            compare(owner.open_popup, null)
            tryVerify(() => !popup || !popup.visible)
            compare(AppState.focus_request, before + 1)
        }

        function test_picking_the_stored_colour_sends_nothing() {
            inspector.clip_row = clip_with({ background_color: Qt.color("#505050") })
            const popup = open("background")
            const before = AppState.focus_request
            mouseClick(swatch(popup, 0, 4))
            compare(call_log.take(), [])
            compare(child(inspector, "background_color_row").open_popup, null)
            compare(AppState.focus_request, before + 1)
        }

        // The pick starts from the clip's stored style: a size shown live
        // and never committed is not sent with it.
        function test_a_pick_drops_an_uncommitted_size() {
            inspector.size_changed(140)
            call_log.take()
            const popup = open("fill")
            mouseClick(swatch(popup, 2, 2))
            compare(call_log.take(), ["set_text(t1,Hello,90)"])
            compare(call_log.last_text_style().fill, Qt.color("#b03bff"))
        }

        // A button near the window's right edge still shows every colour.
        function test_the_popup_stays_inside_the_window() {
            inspector.x = scene.width - inspector.width + 100
            const popup = open("fill")
            const right = popup.contentItem.mapToItem(scene, popup.width, 0).x
            verify(right <= scene.width, right)
            compare(marked(popup), ["0,0"])
        }

        function test_a_press_outside_closes_without_an_edit() {
            const popup = open("fill")
            const before = AppState.focus_request
            // The empty strip right of the inspector.
            mouseClick(scene, 600, 450)
            tryVerify(() => !popup || !popup.visible)
            compare(inspector.open_popup, null)
            compare(call_log.take(), [])
            compare(AppState.focus_request, before)
        }

        function test_opening_again_replaces_the_open_popup() {
            const first = open("shadow")
            const before = AppState.focus_request
            const second = open("shadow")
            verify(second !== first)
            tryVerify(() => !first || !first.visible)
            verify(second.visible)
            compare(child(inspector, "shadow_color_row").open_popup, second)
            compare(AppState.focus_request, before)
            mouseClick(swatch(second, 0, 1))
            compare(call_log.take(), ["set_text(t1,Hello,90)"])
        }

        function test_the_effect_rows_follow_their_effect_data() {
            return [
                { tag: "stroke", row: "stroke_color", field: "stroke_enabled", colour: "stroke_color" },
                { tag: "background", row: "background_color", field: "background_enabled",
                  colour: "background_color" },
                { tag: "shadow", row: "shadow_color", field: "shadow_enabled", colour: "shadow_color" }
            ]
        }
        function test_the_effect_rows_follow_their_effect(data) {
            const fields = {}
            fields[data.colour] = Qt.color("#ff3b8a")
            inspector.clip_row = call_log.text_clip(fields)
            compare(child(inspector, data.row).count, 0)
            fields[data.field] = true
            inspector.clip_row = call_log.text_clip(fields)
            compare(child(inspector, data.row).count, 1)
            const row = child(inspector, data.row + "_row")
            compare(row.x, 16)
            compare(row.width, 258)
            compare(row.height, 28)
            compare(row.button.x, 96 + 10)
            compare(row.button.width, 104)
            compare(row.open_popup, null)
            const shown = child(row.button, "swatch")
            compare(shown.color, Qt.color("#ff3b8a"))
            compare(shown.x, 3)
            compare(shown.width, 76)
            compare(shown.border.color, Qt.rgba(1, 1, 1, 31 / 255))
        }

        // A popup that is open when undo turns its effect off goes with its row.
        function test_a_popup_goes_with_its_row() {
            const popup = open("stroke")
            inspector.clip_row = clip_with({ stroke_enabled: false })
            // A destroyed popup's properties read as undefined.
            tryVerify(() => popup.opened === undefined)
            compare(call_log.take(), [])
        }

        function test_a_row_is_as_high_as_its_swatches() {
            const row = createTemporaryObject(row_component, scene)
            compare(row.implicitHeight, 0)
            row.modelData = DialogRules.swatch_rows[0]
            tryCompare(row, "implicitHeight", 24)
            compare(row.implicitWidth, 8 * 24 + 7 * 8)
            row.modelData = []
            tryCompare(row, "implicitHeight", 0)
        }
    }
}
