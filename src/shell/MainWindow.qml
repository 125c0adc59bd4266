import QtQuick
import QtQuick.Controls
import Ondrel.App
import Ondrel.Views
import Ondrel.Shell

// A main window: the menus, the keyboard shortcuts of their commands and the
// window's content. Made from C++ (each New Window makes one more); when it is
// made it runs the root model's start-up.
ApplicationWindow {
    id: window
    objectName: "mainWindow"

    // The shortcut of each command, shown in the menus and bound below.
    readonly property var keys: ({
        newWindow: "Ctrl+N",
        newMeeting: "Ctrl+Shift+N",
        recordMeeting: "Ctrl+Shift+R",
        settings: "Ctrl+,",
        closeWindow: "Ctrl+W",
        quit: "Ctrl+Q",
        search: "Ctrl+F",
        ask: "Ctrl+K",
        downloadedFrom: "Ctrl+Shift+J",
        duplicates: "Ctrl+Shift+D",
        cleanUp: "Ctrl+Shift+K",
        copyText: "Ctrl+Shift+C",
        grid: "Ctrl+1",
        list: "Ctrl+2",
        inspector: "Ctrl+I"
    })

    width: 1320
    height: 860
    minimumWidth: 1000
    minimumHeight: 640
    title: "Corvath Ondrel"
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

    menuBar: MainMenuBar {
        window: window
    }

    ContentView {
        id: content
        anchors.fill: parent
        window: window
    }

    Shortcut { sequence: window.keys.newWindow; enabled: Commands.enabled.newWindow; onActivated: Commands.newWindow() }
    Shortcut { sequence: window.keys.newMeeting; enabled: Commands.enabled.newMeeting; onActivated: Commands.newMeeting() }
    Shortcut { sequence: window.keys.recordMeeting; enabled: Commands.enabled.recordMeeting; onActivated: Commands.recordMeeting() }
    Shortcut { sequence: window.keys.settings; onActivated: Commands.settings() }
    Shortcut { sequence: window.keys.closeWindow; onActivated: window.close() }
    Shortcut { sequence: window.keys.quit; onActivated: Commands.quit() }
    Shortcut { sequence: window.keys.search; enabled: Commands.enabled.search; onActivated: Commands.search() }
    Shortcut { sequence: window.keys.ask; enabled: Commands.enabled.ask; onActivated: Commands.ask() }
    Shortcut { sequence: window.keys.downloadedFrom; enabled: Commands.enabled.downloadedFrom; onActivated: Commands.downloadedFrom() }
    Shortcut { sequence: window.keys.duplicates; enabled: Commands.enabled.duplicates; onActivated: Commands.duplicates() }
    Shortcut { sequence: window.keys.cleanUp; enabled: Commands.enabled.cleanUp; onActivated: Commands.cleanUp() }
    Shortcut {
        sequence: window.keys.copyText
        enabled: Commands.canCopyText
        onActivated: Commands.copyTextFromImage()
    }
    Shortcut { sequence: window.keys.grid; enabled: Commands.enabled.grid; onActivated: Commands.grid() }
    Shortcut { sequence: window.keys.list; enabled: Commands.enabled.list; onActivated: Commands.list() }
    Shortcut { sequence: window.keys.inspector; enabled: Commands.enabled.inspector; onActivated: Commands.toggleInspector() }

    Component.onCompleted: App.start()
}
