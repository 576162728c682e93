import QtQuick
import Morvane

// Shows one mirroring flag of the clip and reports clicks; it never flips
// itself. The owner turns a click into an edit, and the new state arrives
// with the republished clip row.
OutlineButton {}
