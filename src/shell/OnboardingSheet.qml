import QtQuick
import QtQuick.Controls
import Ondrel.Views
import Ondrel.Shell

// The first-run sheet over the whole window, shown while the root model
// asks for it. Escape and clicks outside it do nothing: only finishing the
// flow closes it. Until the onboarding screens land, finishing is one button
// that does what they do at their end.
Popup {
    id: sheet

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 520
    height: 340
    modal: true
    dim: true
    closePolicy: Popup.NoAutoClose
    visible: App.showOnboarding
    padding: 32

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, Theme.dark ? 0.5 : 0.25)
    }

    background: Rectangle {
        radius: 16
        color: Theme.surfaceRaised
        border.width: 1
        border.color: Theme.border
    }

    function finish() {
        App.settings.onboardingComplete = true
        App.startIndexing()
        App.showOnboarding = false
    }

    MessageView {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: start.top
        symbol: "sparkle.magnifyingglass"
        title: "Welcome to Ondrel"
        message: "Ondrel indexes your Desktop, Documents, Downloads, Pictures, Videos and Music folders so you can find any file in plain English. Everything stays on this computer."
    }
    Button {
        id: start
        objectName: "getStarted"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        text: "Get Started"
        font: Theme.font("body", Font.DemiBold)
        leftPadding: 22
        rightPadding: 22
        topPadding: 8
        bottomPadding: 8
        onClicked: sheet.finish()
        contentItem: Text {
            text: start.text
            textFormat: Text.PlainText
            font: start.font
            color: "white"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            implicitHeight: 34
            radius: height / 2
            color: start.down ? Qt.darker(Theme.systemAccent, 1.15) : Theme.systemAccent
        }
    }
}
