import QtQuick
import Morvane

// The inspector column on its own, as wide as the editor's default, with the
// timeline fixture open and one selection per screen name: nothing, a clip
// id the track does not hold, the text clip, the music clip (of another
// fixture, with a voice track to duck under), and a video clip with two
// effects and a rectangle (of a third fixture). "inspector_text_palette"
// opens the text colour's palette over the text inspector.
Rectangle {
    id: screen

    property string screen_name
    readonly property InspectorPanel panel: frame.content.item as InspectorPanel
    readonly property TextInspector text_inspector: panel ? panel.text_inspector.item as TextInspector : null
    readonly property bool screenshot_ready: screen_name !== "inspector_text_palette"
                                             || (text_inspector !== null && text_inspector.open_popup !== null
                                                 && text_inspector.open_popup.opened)

    color: AppStore.theme.window_background

    onScreen_nameChanged: {
        const picks = {
            "inspector_project": ["", ""],
            "inspector_missing": ["10", "999"],
            "inspector_text": ["10", "100"],
            "inspector_text_palette": ["10", "100"],
            "inspector_visual": ["11", "100"],
            "inspector_shape": ["10", "101"],
            "inspector_audio": ["12", "200"]
        };
        const pick = picks[screen.screen_name] || ["", ""];
        TimelineStore.primary_track_id = pick[0];
        TimelineStore.primary_clip_id = pick[1];
        screen.open_palette();
    }
    // The text inspector comes once the fixture's project is published.
    onText_inspectorChanged: open_palette()

    function open_palette() {
        if (screen_name === "inspector_text_palette" && text_inspector !== null && text_inspector.open_popup === null)
            text_inspector.text_color_button.open_palette();
    }

    PanelFrame {
        id: frame

        x: 8
        y: 8
        width: 350
        height: screen.height - 16
        content.objectName: "inspector_panel"
        content.sourceComponent: InspectorPanel {}
    }
    Binding {
        target: frame.content.item
        property: "project_fields"
        value: EditorRules.project_info_rows(EditorStore.project, EditorStore.project_name, EditorStore.project_path)
        when: frame.content.item !== null
    }
}
