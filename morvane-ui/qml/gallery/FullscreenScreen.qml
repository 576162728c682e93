import QtQuick
import Morvane

// The full-screen preview on its own, as the window root shows it while the
// preview's full-screen flag is set.
FullscreenPreview {
}
