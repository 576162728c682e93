import QtQuick
import Morvane

// The inspector column on its own, as wide as the editor's default, with the
// timeline fixture open and one selection per screen name: nothing, a clip
// id the track does not hold, the text clip, the music clip (of another
// fixture, with a voice track to duck under), a video clip with two effects
// and a rectangle (of a third fixture), and a solid clip with keyframed
// position and scale (of the transform fixture) with the playhead on a
// keyframe, so its rows show their easing buttons. "inspector_text_palette"
// opens the text colour's palette over the text inspector. The text clip's
// effects screen shows its inspector scrolled to the end, once the scroll bar
// that the scroll brought has faded again.
Rectangle {
    id: screen

    property string screen_name
    readonly property InspectorPanel panel: frame.content.item as InspectorPanel
    readonly property TextInspector text_inspector: panel ? panel.text_inspector.item as TextInspector : null
    readonly property bool palette_ready: screen_name !== "inspector_text_palette"
                                          || (text_inspector !== null && text_inspector.open_popup !== null
                                              && text_inspector.open_popup.opened)
    readonly property bool scrolls_to_end: screen_name === "inspector_text_effects"
    property bool scrolled: false
    property bool settled: false
    readonly property bool screenshot_ready: palette_ready && (!scrolls_to_end || settled)

    function find_named(item: Item, name: string): Item {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = screen.find_named(item.children[i], name)
            if (found !== null)
                return found
        }
        return null
    }

    color: AppStore.theme.window_background

    onScreen_nameChanged: {
        const picks = {
            "inspector_project": ["", ""],
            "inspector_missing": ["10", "999"],
            "inspector_text": ["10", "100"],
            "inspector_text_palette": ["10", "100"],
            "inspector_text_effects": ["10", "100"],
            "inspector_visual": ["11", "100"],
            "inspector_shape": ["10", "101"],
            "inspector_audio": ["12", "200"],
            "inspector_keyframed": ["11", "102"]
        };
        const pick = picks[screen.screen_name] || ["", ""];
        TimelineStore.primary_track_id = pick[0];
        TimelineStore.primary_clip_id = pick[1];
        if (screen.screen_name === "inspector_keyframed")
            TimelineStore.playhead = 60;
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
    Timer {
        interval: 50
        repeat: true
        running: screen.scrolls_to_end && !screen.settled
        onTriggered: {
            const host = screen.find_named(frame, "text_inspector") as Loader
            const inspector = host === null ? null : host.item as TextInspector
            if (inspector === null)
                return
            const viewport = inspector.viewport
            if (!screen.scrolled) {
                if (viewport.contentHeight <= viewport.height)
                    return
                viewport.contentY = viewport.contentHeight - viewport.height
                screen.scrolled = true
                return
            }
            if (inspector.body.scroll_active || inspector.body.bar_opacity > 0)
                return
            screen.settled = true
            screen.Window.window.update()
        }
    }
    Binding {
        target: frame.content.item
        property: "project_fields"
        value: EditorRules.project_info_rows(EditorStore.project, EditorStore.project_name, EditorStore.project_path)
        when: frame.content.item !== null
    }
}
