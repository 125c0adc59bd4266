import QtQuick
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

        ToolbarButton {
            id: closeButton
            objectName: "inspectorClose"
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacingNormal
            anchors.verticalCenter: parent.verticalCenter
            onClicked: App.showInspector = false
            symbol: "xmark"
            help: "Hide Inspector"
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
