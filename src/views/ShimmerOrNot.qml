import QtQuick

// Marks content as being worked on: while `active`, a band of light sweeps
// across it (Shimmer); inactive, the content is shown unchanged with nothing over it.
Item {
    id: root

    property bool active: false
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        width: root.width
        height: root.height
    }

    Loader {
        id: sweep
        anchors.fill: parent
        active: root.active
        // A fresh sweep, starting before the leading edge, each time it turns on.
        sourceComponent: Shimmer {}
    }
    Binding {
        target: sweep.item
        when: sweep.item !== null
        property: "target"
        value: holder
    }
}
