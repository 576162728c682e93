import QtQuick
import Morvane

// The heading at the top of a settings page; one line, cut at the right edge.
MorvaneText {
    text_style: AppStore.theme.typography.body_strong
    color: AppStore.theme.text_primary
    wrapMode: Text.NoWrap
    clip: true
}
