import QtQuick
import Ondrel.Views

// A download source's symbol on a circle tinted with the source's colour.
Item {
    id: icon

    property string sourceID
    property real size: 28

    readonly property color tint: Theme.sourceColor(sourceID, Theme.dark)

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Qt.rgba(icon.tint.r, icon.tint.g, icon.tint.b, 0.14)
    }
    SymbolImage {
        anchors.centerIn: parent
        name: Views.sourceSymbol(icon.sourceID)
        tint: icon.tint
        symbolSize: icon.size * 0.46
    }
}
