import QtQuick
import Ondrel.Views

// A capsule marking what came from Claude.
Rectangle {
    id: badge

    property string text

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 6
    radius: height / 2
    color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: Theme.spacingTight

        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            name: "sparkle"
            tint: Theme.accent
            textStyle: "caption"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: badge.text
            textFormat: Text.PlainText
            font: Theme.font("caption", Font.DemiBold)
            color: Theme.accentInk
        }
    }
}
