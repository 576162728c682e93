import QtQuick
import Morvane

// An explanation under a settings page's title; it wraps to the width it is
// given and grows in height.
MorvaneText {
    text_style: AppStore.theme.typography.caption
    color: AppStore.theme.text_dim
    wrapMode: Text.WordWrap
}
