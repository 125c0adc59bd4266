import QtQuick
import Ondrel.Views

// The About window: one of it, sized by its content and not to be resized.
// A stand-in until the about screen lands: the product and its version.
Window {
    id: window
    objectName: "aboutWindow"

    title: "About Corvath Ondrel"
    width: 480
    height: 700
    minimumWidth: 480
    maximumWidth: 480
    minimumHeight: 700
    maximumHeight: 700
    flags: Qt.Dialog
    color: Theme.background

    MessageView {
        anchors.fill: parent
        symbol: "sparkle.magnifyingglass"
        title: "Corvath Ondrel"
        message: "Version " + Qt.application.version
    }

    Shortcut {
        sequences: ["Esc", "Ctrl+W"]
        onActivated: window.close()
    }
}
