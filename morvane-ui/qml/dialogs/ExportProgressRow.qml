import QtQuick
import Morvane

// The running export's bar and its "percent · done / total frames" caption.
Column {
    id: progress_row

    readonly property theme look: AppStore.theme
    readonly property real fill_fraction: DialogRules.fill_fraction(ExportBackend.progress)
    readonly property string caption: DialogRules.progress_caption(ExportBackend.progress, ExportBackend.frames_done,
                                                                   ExportBackend.frames_total)

    width: parent ? parent.width : 432
    spacing: 8

    Rectangle {
        objectName: "track"
        width: progress_row.width
        height: 6
        radius: 3
        color: Qt.rgba(0, 0, 0, 0x60 / 255)

        Rectangle {
            objectName: "fill"
            width: progress_row.width * progress_row.fill_fraction
            height: 6
            radius: 3
            color: progress_row.look.accent
        }
    }

    MorvaneText {
        objectName: "caption"
        width: progress_row.width
        horizontalAlignment: Text.AlignHCenter
        text: progress_row.caption
        text_style: progress_row.look.typography.caption
        color: progress_row.look.text_secondary
    }
}
