import QtQuick
import QtQuick.Controls
import Ondrel.Views
import Ondrel.Shell

// The About window: one of it, of a fixed size, its content scrolling. The
// content is made afresh each time the window is shown, so the notices
// start folded.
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

    ScrollView {
        id: scroller
        objectName: "aboutScroll"
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn

        Loader {
            id: content
            objectName: "aboutContent"
            width: scroller.availableWidth
            active: window.visible
            sourceComponent: AboutContent {
                width: scroller.availableWidth
            }
        }
    }

    Shortcut {
        sequences: ["Esc", "Ctrl+W"]
        onActivated: window.close()
    }
}
