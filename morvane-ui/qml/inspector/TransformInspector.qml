import QtQuick
import Morvane

// Placeholder until the section is built; holds only the clip it will edit.
Item {
    property clip_row clip
}
