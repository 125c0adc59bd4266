pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Ondrel.Views

// A row of equal segments in a capsule, one of them chosen. Left and Right
// move the choice while it has focus.
Rectangle {
    id: picker

    property var labels: []
    property int currentIndex: 0
    signal activated(int index)

    implicitHeight: 28
    radius: height / 2
    color: Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.06)
    border.width: 1
    border.color: Theme.border
    activeFocusOnTab: true

    Keys.onLeftPressed: if (currentIndex > 0) picker.activated(currentIndex - 1)
    Keys.onRightPressed: if (currentIndex < labels.length - 1) picker.activated(currentIndex + 1)

    // The picker takes the keys as one control; its segments take clicks.
    FocusRing {
        control: picker
        shapeRadius: picker.radius
    }

    Row {
        anchors.fill: parent
        anchors.margins: 2

        Repeater {
            model: picker.labels

            AbstractButton {
                id: segment
                required property int index
                required property string modelData
                objectName: "segment:" + index
                width: (picker.width - 4) / Math.max(1, picker.labels.length)
                height: parent.height
                checked: index === picker.currentIndex
                focusPolicy: Qt.NoFocus
                onClicked: picker.activated(index)
                Accessible.name: modelData

                background: Rectangle {
                    radius: height / 2
                    color: segment.checked ? Theme.surfaceRaised : "transparent"
                    border.width: segment.checked ? 1 : 0
                    border.color: Theme.border
                }
                contentItem: Text {
                    text: segment.modelData
                    textFormat: Text.PlainText
                    font: Theme.font("callout", segment.checked ? Font.DemiBold : Font.Normal)
                    color: Theme.ink
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
            }
        }
    }
}
