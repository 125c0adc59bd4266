import QtQuick
import QtQuick.Window
import Ondrel.Views

// A file kind's symbol in white on a rounded square filled with a gradient
// of the kind's colour, over a shadow of that colour. The picture is painted
// once per kind, size and appearance and shared by every icon that shows it.
Item {
    id: icon

    property string kind: "other"
    property real size: 40

    readonly property bool drawable: isFinite(size) && size > 0
    readonly property real margin: drawable ? Views.kindIconMargin(size) : 0

    implicitWidth: drawable ? size : 0
    implicitHeight: drawable ? size : 0

    Image {
        visible: icon.drawable
        x: -icon.margin
        y: -icon.margin
        width: icon.size + 2 * icon.margin
        height: width
        source: icon.drawable ? Views.kindIconSource(icon.kind, icon.size, Theme.dark, Screen.devicePixelRatio) : ""
        smooth: true
    }
}
