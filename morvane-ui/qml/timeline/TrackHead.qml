import QtQuick
import Morvane

// The name and flag toggles of one track, left of its lane. The toggles sit
// packed at the right end; the name takes the rest and elides.
Rectangle {
    id: head

    property track_row track
    property int index: 0

    readonly property theme look: AppStore.theme
    readonly property bool is_audio: head.track.kind === 1
    readonly property alias name_text: name_text
    readonly property alias enabled_toggle: enabled_toggle
    readonly property alias muted_toggle: muted_toggle
    readonly property alias duck_toggle: duck_toggle
    readonly property alias lock_toggle: lock_toggle

    height: look.track_height
    color: look.lane_background
    border.width: 0

    // Locking the track that holds the selection's anchor clip drops the
    // selection first, so no edit can act on a clip that just got locked.
    function toggle_lock() {
        const row = head.track;
        if (!row.locked && TimelineStore.primary_track_id === row.id)
            TimelineActions.clear_selection();
        EditorStore.on_track_flag_toggled(row.id, "locked", !row.locked);
    }

    MorvaneText {
        id: name_text

        x: head.look.space_sm
        y: head.look.space_xs
        width: Math.max(toggles.x - 2 - x, 0)
        height: head.look.track_height - 2 * head.look.space_xs
        text: head.track.name
        text_style: head.look.typography.caption
        color: head.track.enabled ? head.look.text_primary : head.look.text_secondary
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        wrapMode: Text.NoWrap
    }
    Row {
        id: toggles

        x: head.width - head.look.space_xs - width
        y: head.look.space_xs
        spacing: 2

        HeadToggle {
            id: enabled_toggle

            visible: !head.is_audio
            glyph: "V"
            active: !head.track.enabled
            onToggled: EditorStore.on_track_flag_toggled(head.track.id, "enabled", !head.track.enabled)
        }
        HeadToggle {
            id: muted_toggle

            visible: head.is_audio
            glyph: "M"
            active: head.track.muted
            onToggled: EditorStore.on_track_flag_toggled(head.track.id, "muted", !head.track.muted)
        }
        HeadToggle {
            id: duck_toggle

            visible: head.is_audio
            glyph: "V"
            active: head.track.duck_source
            onToggled: EditorStore.on_track_flag_toggled(head.track.id, "duck-source", !head.track.duck_source)
        }
        HeadToggle {
            id: lock_toggle

            glyph: "L"
            active: head.track.locked
            onToggled: head.toggle_lock()
        }
    }
}
