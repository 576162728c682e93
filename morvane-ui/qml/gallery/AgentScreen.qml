import QtQuick
import Morvane

// The assistant panel with a conversation in every row kind, a pending plan
// and a typed prompt, for the screenshots.
Rectangle {
    id: screen

    color: AppStore.theme.window_background
    Component.onCompleted: {
        AgentStore.entries.rows = [
            { kind: "user", text: "Add a title INTRO at the start and mark the first beat" },
            { kind: "assistant", text: "Adding a text track with the title, then a marker on the first beat at 1 s." },
            { kind: "action", text: "Added track \"Titles\"" },
            { kind: "action", text: "Added text clip \"INTRO\" at 0:00 for 2 s" },
            { kind: "status", text: "Reading the project again." },
            { kind: "error", text: "The marker at 1 s already exists." },
            { kind: "user", text: "Then move it to 1.5 s" },
            { kind: "applied", text: "Applied 2 edits as one undo step." }
        ];
        AgentStore.planned_edits = ["Move marker \"Beat\" to 1.50 s",
                                    "Trim text clip \"INTRO\" to end at 1.50 s so the title leaves on the beat"];
        AgentStore.has_plan = true;
        AgentStore.can_undo_applied = true;
        panel.prompt_input.text = "Fade the title out";
    }

    AgentPanel {
        id: panel

        anchors.fill: parent
        anchors.margins: AppStore.theme.space_sm
    }
}
