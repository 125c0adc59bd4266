import QtQuick
import QtQuick.Window
import Ondrel.Views
import Ondrel.Ask

// The Ask screen alone in a window, as the detail area shows it.
Window {
    id: window
    width: 900
    height: 760
    visible: true
    color: Theme.background

    property int settingsRequests: 0

    AskView {
        anchors.fill: parent
        starters: [
            "What's the usage rate on my electricity plan?",
            "What did we decide in my last meeting?",
            "When does my lease end?",
            "What did I download from Gmail this week?"
        ]
        onSettingsRequested: window.settingsRequests += 1
    }
}
