import QtQuick
import QtQuick.Controls
import Morvane

// The frame over the whole window, letterboxed to the canvas on a dark
// backdrop, with a floating bar (play/pause, time and length, a scrub slider
// and the exit button). The bar and the pointer hide after a short time
// without pointer activity and come back at the next move or press.
Rectangle {
    id: fullscreen

    readonly property theme look: AppStore.theme
    readonly property sequence_row sequence: EditorStore.project.sequence
    readonly property sequence_duration duration: TimelineLib.sequence_duration(fullscreen.sequence)
    readonly property int playhead: TimelineActions.shown_playhead
    readonly property size box: PreviewRules.fit(fullscreen.width, fullscreen.height, fullscreen.sequence.canvas_width,
                                                 fullscreen.sequence.canvas_height)
    readonly property real box_width: fullscreen.box.width
    readonly property real box_height: fullscreen.box.height
    readonly property real box_x: (fullscreen.width - fullscreen.box_width) / 2
    readonly property real box_y: (fullscreen.height - fullscreen.box_height) / 2
    property bool controls_visible: true
    property int idle_ticks: 0
    readonly property bool bar_hovered: bar_area.containsMouse

    readonly property alias frame_image: frame_image
    readonly property alias bar: bar
    readonly property alias bar_area: bar_area
    readonly property alias play_area: play_area
    readonly property alias exit_area: exit_area
    readonly property alias scrub: scrub
    readonly property alias wake_area: wake_area
    readonly property alias hide_timer: hide_timer

    function register_activity() {
        fullscreen.controls_visible = true;
        fullscreen.idle_ticks = 0;
    }

    function show_playhead() {
        scrub.value = PreviewRules.scrub_value(fullscreen.playhead, fullscreen.duration.ticks);
    }

    onPlayheadChanged: fullscreen.show_playhead()
    onBar_hoveredChanged: {
        if (fullscreen.bar_hovered)
            fullscreen.register_activity();
    }
    Component.onCompleted: fullscreen.show_playhead()

    color: look.panel_background

    Timer {
        id: hide_timer

        interval: 200
        repeat: true
        running: true
        onTriggered: {
            fullscreen.idle_ticks = PreviewRules.next_idle_ticks(fullscreen.idle_ticks, fullscreen.bar_hovered);
            if (PreviewRules.controls_hidden(fullscreen.idle_ticks))
                fullscreen.controls_visible = false;
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: fullscreen.controls_visible
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
        onPositionChanged: fullscreen.register_activity()
    }

    Rectangle {
        x: fullscreen.box_x
        y: fullscreen.box_y
        width: fullscreen.box_width
        height: fullscreen.box_height
        color: "#000000"

        PreviewFrameItem {
            id: frame_image

            anchors.fill: parent
            Accessible.role: Accessible.Graphic
        }
        MouseArea {
            anchors.fill: parent
            enabled: fullscreen.controls_visible
            hoverEnabled: true
            acceptedButtons: Qt.NoButton
            onPositionChanged: fullscreen.register_activity()
        }
    }

    Item {
        id: bar

        x: (fullscreen.width - 580) / 2
        y: fullscreen.height - 45 - 65
        width: 580
        height: 45
        opacity: fullscreen.controls_visible ? 1 : 0

        Behavior on opacity {
            NumberAnimation {
                duration: 250
                easing.type: Easing.BezierSpline
                easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
            }
        }

        Rectangle {
            anchors.fill: parent
            color: fullscreen.look.window_background
            border.width: 1
            border.color: fullscreen.look.divider
            radius: 6

            Item {
                anchors.fill: parent
                anchors.margins: 1
                clip: true

                MouseArea {
                    id: bar_area

                    x: -1
                    y: -1
                    width: 580
                    height: 45
                    enabled: fullscreen.controls_visible
                    hoverEnabled: true
                    onPressed: fullscreen.register_activity()
                    onPositionChanged: fullscreen.register_activity()
                }
                PreviewIcon {
                    x: 19
                    y: 11.5
                    width: 20
                    height: 20
                    kind: TimelineStore.playing ? "pause" : "play"

                    MouseArea {
                        id: play_area

                        anchors.fill: parent
                        enabled: fullscreen.controls_visible
                        onClicked: {
                            fullscreen.register_activity();
                            TimelineActions.toggle_play();
                        }
                    }
                }
                MorvaneText {
                    objectName: "current_time"
                    x: 57
                    y: -1
                    width: 115
                    height: 45
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: "#FFFFFF"
                    font.pixelSize: 12
                    font.weight: 600
                    text: TimelineLib.format_timecode(fullscreen.playhead, fullscreen.sequence.fps_num,
                                                      fullscreen.sequence.fps_den, fullscreen.sequence.drop_frame)
                }
                MorvaneText {
                    x: 159
                    y: -1
                    width: 16
                    height: 45
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: "#484848"
                    font.pixelSize: 16
                    font.weight: 700
                    text: "/"
                }
                MorvaneText {
                    objectName: "duration_time"
                    x: 169
                    y: -1
                    width: 115
                    height: 45
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: "#FFFFFF"
                    font.pixelSize: 12
                    font.weight: 600
                    text: TimelineLib.format_timecode(fullscreen.duration.ticks, fullscreen.duration.rate_num,
                                                      fullscreen.duration.rate_den, fullscreen.sequence.drop_frame)
                }
                Slider {
                    id: scrub

                    x: 329
                    y: 16.5
                    width: 170
                    height: 10
                    from: 0
                    to: 100
                    stepSize: 1
                    onMoved: {
                        fullscreen.register_activity();
                        TimelineStore.playhead = PreviewRules.scrub_playhead(scrub.value, fullscreen.duration.ticks);
                    }
                }
                Rectangle {
                    x: 519
                    y: 14
                    width: 1
                    height: 15
                    color: "#787878"
                }
                PreviewIcon {
                    x: 544
                    y: 11.5
                    width: 20
                    height: 20
                    kind: "fullscreen"

                    MouseArea {
                        id: exit_area

                        anchors.fill: parent
                        enabled: fullscreen.controls_visible
                        onClicked: AppState.fullscreen_preview = false
                    }
                }
            }
        }
    }

    MouseArea {
        id: wake_area

        anchors.fill: parent
        enabled: !fullscreen.controls_visible
        hoverEnabled: true
        cursorShape: Qt.BlankCursor
        onPressed: fullscreen.register_activity()
        onPositionChanged: fullscreen.register_activity()
    }
}
