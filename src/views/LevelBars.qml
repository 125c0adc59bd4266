import QtQuick
import Ondrel.Views

// Five bars for an audio level from 0 to 1: bar i is lit when i / 5 < level.
Item {
    id: meter

    property real level: 0
    property color tint: Theme.accent

    readonly property int lit: Views.litBars(level)

    implicitWidth: 23
    implicitHeight: 18

    component Bar: Rectangle {
        required property int index
        property bool lit
        property color tint

        anchors.verticalCenter: parent.verticalCenter
        width: 3
        height: Views.barHeight(index)
        radius: 1.5
        color: lit ? tint : Qt.rgba(tint.r, tint.g, tint.b, 0.18)
        Behavior on color {
            ColorAnimation { duration: 120; easing.type: Easing.OutQuad }
        }
    }

    Row {
        anchors.bottom: parent.bottom
        height: 16
        spacing: Theme.spacingHairline

        Bar { index: 0; lit: index < meter.lit; tint: meter.tint }
        Bar { index: 1; lit: index < meter.lit; tint: meter.tint }
        Bar { index: 2; lit: index < meter.lit; tint: meter.tint }
        Bar { index: 3; lit: index < meter.lit; tint: meter.tint }
        Bar { index: 4; lit: index < meter.lit; tint: meter.tint }
    }
}
