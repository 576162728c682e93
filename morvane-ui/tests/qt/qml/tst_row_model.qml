import QtQuick
import QtTest
import Morvane

Item {
    width: 300
    height: 300

    RowListModel {
        id: rows

        rows: [{ id: "1", name: "V1" }, { id: "2", name: "V2" }, { id: "3", name: "A1" }]
    }

    ListView {
        id: view

        anchors.fill: parent
        model: rows

        delegate: Item {
            required property var row
            // State of the delegate itself, which a reset would lose.
            property int clicks: 0

            width: 300
            height: 20
        }
    }

    SignalSpy {
        id: resets

        target: rows
        signalName: "modelReset"
    }

    SignalSpy {
        id: changes

        target: rows
        signalName: "dataChanged"
    }

    TestCase {
        name: "RowListModel"
        when: windowShown

        function test_a_second_publish_keeps_the_delegates() {
            compare(view.count, 3)
            var second = view.itemAtIndex(1)
            var third = view.itemAtIndex(2)
            second.clicks = 4
            third.clicks = 9

            rows.rows = [{ id: "1", name: "V1" }, { id: "2", name: "Titles" }, { id: "3", name: "A1" },
                         { id: "4", name: "A2" }]
            compare(view.count, 4)
            compare(resets.count, 0)
            compare(changes.count, 1)
            compare(view.itemAtIndex(1), second)
            compare(second.clicks, 4)
            compare(second.row.name, "Titles")
            tryVerify(function() { return view.itemAtIndex(3) !== null })
            compare(view.itemAtIndex(3).row.name, "A2")

            // Removing the first row moves the others up with their state.
            rows.rows = [{ id: "2", name: "Titles" }, { id: "3", name: "A1" }, { id: "4", name: "A2" }]
            tryCompare(view, "count", 3)
            compare(resets.count, 0)
            // The view moves its items up at its next layout.
            tryVerify(function() { return view.itemAtIndex(0) === second })
            compare(view.itemAtIndex(1), third)
            compare(view.itemAtIndex(1).clicks, 9)
        }
    }
}
