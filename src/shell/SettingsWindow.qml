import QtQuick
import Ondrel.Views
import Ondrel.Shell

// The Settings window: one of it, over the same root model as the main
// windows. A stand-in until the settings screens land.
Window {
    id: window
    objectName: "settingsWindow"

    title: "Settings"
    width: 620
    height: 520
    minimumWidth: 620
    minimumHeight: 520
    color: Theme.background

    MessageView {
        anchors.fill: parent
        symbol: "gearshape"
        title: "Settings"
        message: App.library.totalCount > 0
                 ? Theme.count(App.library.totalCount) + " items \u00b7 " + Theme.fileSize(App.library.totalBytes)
                 : App.indexing.text
    }

    Shortcut {
        sequences: ["Esc", "Ctrl+W"]
        onActivated: window.close()
    }
}
