import QtQuick
import QtQuick.Layouts

// The focus ring a combo box holds while it shows keyboard focus; laid
// exactly over the combo box, it never changes the combo box's size.
FocusBorder {
    corner_radius: 3
    Layout.minimumWidth: 0
    Layout.minimumHeight: 0
    Layout.preferredWidth: 0
    Layout.preferredHeight: 0
}
