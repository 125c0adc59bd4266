import QtQuick
import Ondrel.Views

// A capsule naming a download source in its colour.
Rectangle {
    id: badge

    property string sourceID

    readonly property color tint: Theme.sourceColor(sourceID, Theme.dark)

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 6
    radius: height / 2
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.12)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5

        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            name: Views.sourceSymbol(badge.sourceID)
            tint: badge.tint
            textStyle: "caption2"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: Views.sourceTitle(badge.sourceID)
            textFormat: Text.PlainText
            font: Theme.font("caption", Font.Medium)
            color: Theme.inkOf(badge.tint, Theme.dark)
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
}
