import QtQuick
import QtQuick.Shapes

// A Shape that stays inside whatever clips it, for the shapes of a panel
// that scrolls. Qt Quick's software renderer draws a shape as a node that
// paints itself within the clip it is handed; once a clip leaves nothing of
// the shape in view, the clip it hands over is empty, which the shape takes
// for no clip at all: it paints where it lies, over the window's header or
// the next panel. Counting the shape as hidden, the renderer never paints
// over that spot again, so it stays in the window's picture and shows each
// time the window is shown anew (a dialog over it closes). Drawn into a layer
// of its own, the shape is a picture like the rest of the panel, which the
// clip cuts. OpenGL clips shapes as it clips everything else.
Shape {
    layer.enabled: GraphicsInfo.api === GraphicsInfo.Software
}
