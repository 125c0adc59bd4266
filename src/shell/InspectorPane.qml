import QtQuick
import QtQuick.Controls
import Ondrel.App
import Ondrel.Views
import Ondrel.Library

// The inspector pane at the detail area's trailing side: a close control
// that writes the root model's `showInspector` back, over the inspector of
// the inspected file.
Rectangle {
    id: pane

    color: Theme.background
    implicitWidth: 300

    Rectangle {
        anchors.fill: parent
        color: Theme.subtleFill
    }

    Item {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 40

        Text {
            anchors.left: parent.left
            anchors.leftMargin: Theme.cardPadding
            anchors.right: closeButton.left
            anchors.verticalCenter: parent.verticalCenter
            text: "Inspector"
            textFormat: Text.PlainText
            font: Theme.font("headline")
            color: Theme.ink
        }

        ToolButton {
            id: closeButton
            objectName: "inspectorClose"
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacingNormal
            anchors.verticalCenter: parent.verticalCenter
            width: 28
            height: 28
            padding: 6
            onClicked: App.showInspector = false
            contentItem: SymbolImage {
                name: "xmark"
                tint: Theme.secondaryInk
                symbolSize: 14
            }
            background: Rectangle {
                radius: 6
                color: closeButton.hovered ? Theme.subtleFill : "transparent"
            }
            HelpTip {
                shown: closeButton.hovered
                text: "Hide Inspector"
            }
        }
    }

    InspectorView {
        objectName: "inspectorView"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
