import QtQuick
import Ondrel.App
import Ondrel.Views
import Ondrel.Shell

// The result of a user action, floating at the bottom of the window. It
// clears the root model's toast `toastDuration` ms after its text was shown
// (longer for a text that asks to be read); a different text replaces it at once with a wait of its own, the
// same text again changes nothing. While the window is hidden it waits for
// nothing: shown again, the toast gets its full time.
Item {
    id: toast

    // A wait of its own in milliseconds, over the root model's (0: none).
    property int duration: 0
    property bool shown: true
    property real maximumWidth: 600

    readonly property string text: App.toast
    readonly property bool active: text.length > 0
    // The text drawn, kept while the capsule leaves.
    property string drawnText: text

    implicitWidth: capsule.width
    implicitHeight: capsule.height
    width: capsule.width
    height: capsule.height
    visible: opacity > 0
    opacity: active ? 1 : 0

    Behavior on opacity {
        NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
    }

    transform: Translate {
        y: toast.active ? 0 : toast.height + 24
        Behavior on y {
            NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
        }
    }

    // Reads the root model itself: this runs before the bindings above have caught up.
    function restartWait() {
        clearTimer.interval = duration > 0 ? duration : App.toastDuration
        if (App.toast.length > 0 && shown)
            clearTimer.restart()
        else
            clearTimer.stop()
    }

    Connections {
        target: App
        function onToastChanged() {
            if (App.toast.length > 0)
                toast.drawnText = App.toast
            toast.restartWait()
        }
    }
    onShownChanged: restartWait()
    Component.onCompleted: restartWait()

    Timer {
        id: clearTimer
        objectName: "toastTimer"
        interval: 3000
        onTriggered: Commands.clearToast()
    }

    Rectangle {
        id: capsule
        width: Math.min(label.implicitWidth + 32, toast.maximumWidth)
        height: label.height + 20
        radius: Math.min(height / 2, 18)
        color: Qt.rgba(Theme.surfaceRaised.r, Theme.surfaceRaised.g, Theme.surfaceRaised.b, 0.94)
        border.width: 1
        border.color: Theme.border

        Text {
            id: label
            objectName: "toastText"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, toast.maximumWidth - 32)
            text: toast.drawnText
            textFormat: Text.PlainText
            font: Theme.font("callout", Font.Medium)
            color: Theme.ink
            horizontalAlignment: Text.AlignHCenter
            // A sentence of its own wraps rather than losing its middle.
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: 3
        }
    }
}
