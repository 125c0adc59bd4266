import QtQuick
import QtQuick.Controls
import Ondrel.Views

// A button with hover help and a plain item with help shown on demand, in a
// window whose palette is the toolkit's own (the desktop's, say): the help
// must still be drawn in the app's colours.
ApplicationWindow {
    width: 500
    height: 300
    visible: true
    color: Theme.background

    property alias askForHelp: plainHelp.shown

    GlassButton {
        objectName: "helpedButton"
        x: 40
        y: 120
        text: "Remove"
        help: "Takes the folder out of the library"
    }
    Rectangle {
        objectName: "plainItem"
        x: 300
        y: 120
        width: 80
        height: 30
        color: Theme.subtleFill

        HelpTip {
            id: plainHelp
            objectName: "plainHelp"
            delay: 0
            text: "Drawn from the theme"
        }
    }
}
