import QtQuick

// Five bars for an audio level from 0 to 1: bar i is lit when i / 5 < level.
Item {
    id: meter

    property real level: 0
    property color tint: Theme.accent

    readonly property int lit: Views.litBars(level)

    implicitWidth: 23
    implicitHeight: 18

    Row {
        anchors.bottom: parent.bottom
        height: 16
        spacing: 2

        Repeater {
            model: 5
            Rectangle {
                required property int index
                anchors.verticalCenter: parent.verticalCenter
                width: 3
                height: Views.barHeight(index)
                radius: 1.5
                color: index < meter.lit ? meter.tint : Qt.rgba(meter.tint.r, meter.tint.g, meter.tint.b, 0.18)
                Behavior on color {
                    ColorAnimation { duration: 120; easing.type: Easing.OutQuad }
                }
            }
        }
    }
}
