import QtQuick

// One of the library's white icons drawn in `tint`, its alpha kept.
Image {
    id: icon

    // The icon's file name, such as "media.svg".
    property string name
    property color tint: "white"

    // The colour is the picture's revision: a new tint loads a new picture.
    source: name === "" ? "" : "image://pictures/icon/" + name + "/" + String(tint).substring(1)
    sourceSize.width: width
    sourceSize.height: height
    cache: false
    Accessible.role: Accessible.Graphic
}
