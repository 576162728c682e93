import QtQuick
import Qt.labs.nosuchmodule

// Imports a module no package provides: the imports check must name it.
Item {}
