import QtQuick
import Ondrel.Views

// Stand-in until the shared chip lands.
Rectangle {
    id: chip
    property var citation: ({})
    property int number: 0
    property var action: null
    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 8
    radius: height / 2
    color: Theme.subtleFill
    border.width: 1
    border.color: Theme.border
    Row {
        id: row
        x: 8
        y: 4
        spacing: 5
        Text { text: chip.number; font: Theme.font("caption2", Font.Bold); color: Theme.accent }
        Text { text: chip.citation.title || ""; font: Theme.font("caption", Font.Medium); color: Theme.ink }
    }
    TapHandler { onTapped: if (typeof chip.action === "function") chip.action() }
}
