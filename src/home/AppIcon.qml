import QtQuick
import Ondrel.Views

// The application's icon: its symbol in white on the accent gradient.
Item {
    id: icon
    property real size: 104
    implicitWidth: size
    implicitHeight: size

    BorderImage {
        readonly property real reach: Views.cardShadowReach(icon.size * 0.12)
        x: -reach
        y: -reach + icon.size * 0.04
        width: icon.width + 2 * reach
        height: icon.height + 2 * reach
        source: Views.cardShadowSource(icon.size * 0.225, icon.size * 0.12, 0.18)
        border.left: Views.cardShadowBorder(icon.size * 0.225, icon.size * 0.12)
        border.right: border.left
        border.top: border.left
        border.bottom: border.left
    }
    Rectangle {
        anchors.fill: parent
        radius: icon.size * 0.225
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0; color: Theme.accentGradientStart }
            GradientStop { position: 1; color: Theme.accentGradientEnd }
        }
    }
    SymbolImage {
        anchors.centerIn: parent
        name: "sparkle.magnifyingglass"
        tint: "white"
        symbolSize: icon.size * 0.52
    }
}
