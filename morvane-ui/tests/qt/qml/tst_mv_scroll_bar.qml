import QtQuick
import QtTest
import Morvane

// The overlay scroll bar over a scroll area of 20 rows of 26 px (520 px)
// seen through 244 px: the thumb is 114.49 px long and travels 129.51 px for
// 276 px of content.
Item {
    id: root

    // Room around the bar, so drags past its ends stay in the window.
    width: 200
    height: 600

    Flickable {
        id: area

        y: 150
        width: 200
        height: 244
        contentWidth: 200
        contentHeight: 520
        boundsBehavior: Flickable.StopAtBounds
    }

    MvScrollBar {
        id: bar

        x: 190
        y: 150
        width: 10
        height: 244
        content_size: area.contentHeight
        viewport_size: area.height
        position: -area.contentY
        track_color: AppStore.theme.scrollbar_track
        thumb_color: AppStore.theme.scrollbar_thumb
        thumb_hover_color: AppStore.theme.scrollbar_thumb_hover
        thumb_pressed_color: AppStore.theme.scrollbar_thumb_pressed
        thumb_inset: AppStore.theme.scrollbar_thumb_inset
        min_thumb_length: AppStore.theme.scrollbar_min_thumb
        thumb_radius: AppStore.theme.scrollbar_thumb_radius
        onMoved: (position) => area.contentY = -position
    }

    SignalSpy {
        id: moves

        target: bar
        signalName: "moved"
    }

    TestCase {
        name: "MvScrollBar"
        when: windowShown

        readonly property Item thumb: findChild(bar, "thumb")

        function init() {
            area.contentHeight = 520
            area.contentY = 0
            mouseMove(root, 20, 20)
            tryCompare(thumb, "width", 6)
            moves.clear()
        }

        function test_jump_on_the_track_data() {
            return [
                // The thumb's centre comes under the pointer at once.
                { tag: "below the thumb", from: 0, at: 150, to: -197.672, moves: 1 },
                { tag: "near the end", from: 0, at: 243, to: -276, moves: 1 },
                { tag: "above the thumb", from: 276, at: 100, to: -91.115, moves: 1 },
                { tag: "near the start", from: 276, at: 2, to: 0, moves: 1 },
                // A press on the thumb only starts a drag.
                { tag: "on the thumb", from: 0, at: 50, to: 0, moves: 0 }
            ]
        }

        function test_jump_on_the_track(data) {
            area.contentY = data.from
            mousePress(bar, 5, data.at)
            compare(moves.count, data.moves)
            fuzzyCompare(-area.contentY, data.to, 0.01)
            fuzzyCompare(thumb.y, bar.thumb.offset, 0.01)
            mouseRelease(bar, 5, data.at)
            compare(moves.count, data.moves)
        }

        function test_press_then_drag_moves_from_the_jump() {
            mousePress(bar, 5, 150)
            fuzzyCompare(-area.contentY, -197.672, 0.01)
            mouseMove(bar, 5, 140)
            fuzzyCompare(-area.contentY, -197.672 + 10 * 276 / 129.5077, 0.01)
            // A button left down would carry the drag into the next test.
            mouseRelease(bar, 5, 140)
        }

        function test_drag_and_clamp_data() {
            return [
                { tag: "down", to_y: 60, position: -21.311 },
                { tag: "past the end", to_y: 420, position: -276 },
                { tag: "past the start", to_y: -120, position: 0 }
            ]
        }

        function test_drag_and_clamp(data) {
            mousePress(bar, 5, 50)
            compare(moves.count, 0)
            mouseMove(bar, 5, data.to_y)
            fuzzyCompare(-area.contentY, data.position, 0.01)
            compare(bar.pressed, true)
            tryVerify(() => Qt.colorEqual(thumb.color, AppStore.theme.scrollbar_thumb_pressed), 3000)
            mouseRelease(bar, 5, data.to_y)
            compare(bar.pressed, false)
        }

        function test_follows_the_area_after_a_drag() {
            mousePress(bar, 5, 50)
            mouseMove(bar, 5, 60)
            mouseRelease(bar, 5, 60)
            // The area scrolls by itself later (wheel, flick): the bar's
            // binding is still there.
            area.contentY = 276
            compare(bar.position, -276)
            fuzzyCompare(thumb.y, 129.508, 0.01)
        }

        function test_nothing_scrolls_when_the_content_fits() {
            area.contentHeight = 100
            compare(bar.maximum, 0)
            compare(thumb.height, 244)
            mousePress(bar, 5, 200)
            mouseMove(bar, 5, 20)
            mouseRelease(bar, 5, 20)
            compare(moves.count, 0)
            compare(area.contentY, 0)
        }

        function test_long_content_keeps_the_shortest_thumb() {
            area.contentHeight = 26000
            compare(thumb.height, 24)
            area.contentY = 26000 - 244
            fuzzyCompare(thumb.y, 220, 0.01)
        }

        function test_hover_thickens_the_thumb_over_120_ms() {
            compare(thumb.width, 6)
            compare(thumb.x, 2)
            const start = Date.now()
            mouseMove(bar, 5, 50)
            // Animated, not switched.
            verify(thumb.width < 8)
            tryCompare(thumb, "width", 8, 3000)
            verify(Date.now() - start >= 100, "took " + (Date.now() - start) + " ms")
            compare(thumb.x, 1)
            compare(bar.has_hover, true)
            tryVerify(() => Qt.colorEqual(thumb.color, AppStore.theme.scrollbar_thumb_hover), 3000)

            // Over the track beside the thumb: thick, but the rest colour.
            mouseMove(bar, 5, 200)
            tryVerify(() => Qt.colorEqual(thumb.color, AppStore.theme.scrollbar_thumb), 3000)
            compare(thumb.width, 8)

            mouseMove(root, 20, 20)
            compare(bar.has_hover, false)
            tryCompare(thumb, "width", 6, 3000)
        }

        function test_wheel_scrolls_the_area_underneath() {
            mouseWheel(bar, 5, 100, 0, -120)
            tryVerify(() => area.contentY > 0)
            compare(moves.count, 0)
        }

        function test_horizontal_bar_lays_the_thumb_along_x() {
            const across = createTemporaryObject(bar_component, root)
            compare(across.children[0].x, 0)
            fuzzyCompare(across.children[0].width, 114.492, 0.01)
            compare(across.children[0].y, 2)
            compare(across.children[0].height, 6)
        }

        Component {
            id: bar_component

            MvScrollBar {
                horizontal: true
                width: 244
                height: 10
                content_size: 520
                viewport_size: 244
                thumb_inset: 2
                min_thumb_length: 24
            }
        }
    }
}
