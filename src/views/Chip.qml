import QtQuick
import QtQuick.Controls
import Ondrel.Views

// A capsule with a label, an optional symbol before it and, when a remove
// action is given, a small remove button after it.
Rectangle {
    id: chip

    property string label
    property string symbol
    property color tint: Theme.accent
    // A function run by the remove button; no button without one.
    property var removeAction: null

    implicitWidth: row.implicitWidth + 22
    implicitHeight: row.implicitHeight + 12
    radius: height / 2
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.12)
    border.width: 1
    border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.18)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: Theme.spacingCompact

        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            visible: chip.symbol.length > 0
            name: chip.symbol
            tint: chip.tint
            textStyle: "caption"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            textFormat: Text.PlainText
            font: Theme.font("callout", Font.Medium)
            color: Theme.inkOf(chip.tint, Theme.dark)
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        AbstractButton {
            id: removeButton
            anchors.verticalCenter: parent.verticalCenter
            visible: typeof chip.removeAction === "function"
            implicitWidth: 12
            implicitHeight: 12
            focusPolicy: Qt.TabFocus
            Accessible.name: "Remove " + chip.label
            contentItem: SymbolImage {
                name: "xmark"
                tint: chip.tint
                symbolSize: 9
            }
            background: Item {
                FocusRing {
                    control: removeButton
                    anchors.margins: -3
                    shapeRadius: 8
                }
            }
            onClicked: {
                const remove = chip.removeAction
                remove()
            }
        }
    }
}
