import QtQuick
import Morvane

// A one-line horizontal rule between regions; the embedding component sets
// its width and y.
Rectangle {
    x: 0
    height: AppStore.theme.hairline
    color: AppStore.theme.divider
}
