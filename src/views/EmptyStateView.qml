import QtQuick
import QtQuick.Controls
import Ondrel.Views

// The empty state of a screen: a large symbol, a title, a message and, when
// both a title and an action are given, a button. Fills the space it is given.
Item {
    id: empty

    property string symbol
    property string title
    property string message
    property string actionTitle
    // A function run by the button; no button without one.
    property var action: null

    readonly property bool hasButton: actionTitle.length > 0 && typeof action === "function"

    implicitWidth: Math.min(column.implicitWidth, 380) + 80
    implicitHeight: column.implicitHeight + 80

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(Math.max(titleText.implicitWidth, Math.min(messageText.implicitWidth, 380)),
                        Math.max(0, empty.width - 80))
        spacing: Theme.spacingWide

        SymbolImage {
            anchors.horizontalCenter: parent.horizontalCenter
            name: empty.symbol
            tint: Theme.tertiaryInk
            symbolSize: 40
        }
        Column {
            width: parent.width
            spacing: Theme.spacingCompact

            Text {
                id: titleText
                width: parent.width
                text: empty.title
                textFormat: Text.PlainText
                font: Theme.font("title3", Font.DemiBold)
                color: Theme.ink
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            Text {
                id: messageText
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, 380)
                text: empty.message
                textFormat: Text.PlainText
                font: Theme.font("callout")
                color: Theme.secondaryInk
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
        }
        Button {
            id: button
            anchors.horizontalCenter: parent.horizontalCenter
            visible: empty.hasButton
            text: empty.actionTitle
            font: Theme.font("body", Font.DemiBold)
            leftPadding: 18
            rightPadding: 18
            topPadding: 8
            bottomPadding: 8
            focusPolicy: Qt.TabFocus
            contentItem: Text {
                text: button.text
                textFormat: Text.PlainText
                font: button.font
                color: Views.textOn(Theme.systemAccent)
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitHeight: 32
                radius: height / 2
                color: button.down ? Qt.darker(Theme.systemAccent, 1.15) : Theme.systemAccent
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.18)

                // Apart from the fill, which is the accent too.
                FocusRing {
                    control: button
                    shapeRadius: parent.radius
                    gap: 2
                }
            }
            onClicked: {
                const run = empty.action
                run()
            }
        }
    }
}
