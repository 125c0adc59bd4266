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

    // The controls' colours, from the theme (the style's own palette would not follow it).
    palette.window: Theme.background
    palette.windowText: Theme.ink
    palette.base: Theme.surface
    palette.alternateBase: Theme.surfaceRaised
    palette.text: Theme.ink
    palette.button: Theme.surfaceRaised
    palette.buttonText: Theme.ink
    palette.brightText: "white"
    palette.highlight: Theme.systemAccent
    palette.highlightedText: Views.textOn(Theme.systemAccent)
    palette.light: Theme.surfaceRaised
    palette.midlight: Theme.surface
    palette.mid: Theme.gray
    palette.dark: Theme.gray
    palette.shadow: Theme.ink
    palette.toolTipBase: Theme.surfaceRaised
    palette.toolTipText: Theme.ink
    palette.placeholderText: Theme.gray
    palette.link: Theme.linkInk
    palette.disabled.windowText: Theme.gray
    palette.disabled.text: Theme.gray
    palette.disabled.buttonText: Theme.gray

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
            sourceComponent: AboutContent {}
        }
    }

    Shortcut {
        sequences: ["Esc", "Ctrl+W"]
        onActivated: window.close()
    }
}
