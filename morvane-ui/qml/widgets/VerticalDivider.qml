import QtQuick
import Morvane

// A one-line vertical rule between regions side by side; the embedding
// component sets its height and position.
Rectangle {
    width: AppStore.theme.hairline
    color: AppStore.theme.divider
}
