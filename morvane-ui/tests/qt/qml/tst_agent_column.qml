import QtQuick
import QtTest
import Morvane

// The assistant's column in the editor screen at 1600 x 1000. Its grip sits
// in a column that moves left as the drag widens it, so every move must be
// measured from where the grip is now: the grip stays under the pointer, one
// pixel of width per pixel of travel, until the width reaches a limit.
Item {
    id: top

    width: 1600
    height: 1000

    Component {
        id: view_component

        MainEditorView {
            width: 1600
            height: 1000
        }
    }

    TestCase {
        id: test

        property MainEditorView view

        name: "AgentColumn"
        when: windowShown

        function init() {
            AppState.agent_panel_open = true;
            test.view = createTemporaryObject(view_component, top);
            verify(test.view);
            verify(test.view.agent !== null);
            compare(test.view.agent_panel_width, 350);
        }

        function cleanup() {
            test.view = null;
            AppState.agent_panel_open = true;
        }

        function test_grip_follows_the_pointer_data() {
            return [
                { tag: "100 left in ten moves", dx: -100, moves: 10 },
                { tag: "100 left at once", dx: -100, moves: 1 },
                { tag: "far left stops at 800", dx: -600, moves: 12 },
                { tag: "right stops at 350", dx: 60, moves: 3 }
            ];
        }

        function test_grip_follows_the_pointer(data) {
            const grip = test.view.agent.grip;
            const press = grip.mapToItem(top, 2, 300);
            mousePress(top, press.x, press.y, Qt.LeftButton);
            for (let i = 1; i <= data.moves; ++i) {
                const x = press.x + data.dx * i / data.moves;
                mouseMove(top, x, press.y, -1, Qt.LeftButton);
                const width = Math.min(Math.max(350 - (x - press.x), 350), 800);
                compare(test.view.agent_panel_width, width, "move " + i);
                // The column grew by what the width did, so the grip moved
                // with the pointer until a limit held the width.
                compare(grip.mapToItem(top, 0, 0).x + 2, press.x - (width - 350), "move " + i);
            }
            mouseRelease(top, press.x + data.dx, press.y, Qt.LeftButton);
            compare(test.view.agent.panel_width, test.view.agent_panel_width);
        }
    }
}
