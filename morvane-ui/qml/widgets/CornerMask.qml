import QtQuick

// Rounds the corners of everything its parent draws below it: the parent
// clips to its rectangle, and this paints the four corner pieces outside a
// rounded rectangle of `corner_radius` in `outside_color`, the plain colour
// the parent lies on. Clipping to the rounded shape itself would need an
// opacity mask, a shader the software renderer does not have; this gives the
// same picture with both renderers. It is a thick border whose inner edge is
// the parent's outline, so a parent too small for the radius rounds it down
// as the parent's own Rectangle does.
Rectangle {
    id: mask

    property real corner_radius: 0
    property color outside_color: "transparent"

    x: -mask.corner_radius
    y: -mask.corner_radius
    width: (mask.parent ? mask.parent.width : 0) + 2 * mask.corner_radius
    height: (mask.parent ? mask.parent.height : 0) + 2 * mask.corner_radius
    visible: mask.corner_radius > 0
    color: "transparent"
    radius: 2 * mask.corner_radius
    border.width: mask.corner_radius
    border.color: mask.outside_color
    antialiasing: true
}
