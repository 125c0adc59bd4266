import QtQuick
import QtQuick.Window
import Ondrel.Views

// A list of thumbnails whose delegates are reused while it scrolls (Qt's
// ListView reuses them; its GridView of 6.4 does not).
Window {
    width: 400
    height: 400
    visible: true
    color: Theme.background

    ListView {
        id: list
        objectName: "list"
        // How many times a delegate was handed another file.
        property int reuses: 0

        anchors.fill: parent
        reuseItems: true
        cacheBuffer: 0
        model: files
        delegate: Item {
            required property var fileItem
            width: 400
            height: 50
            ListView.onReused: list.reuses++

            Thumbnail {
                x: 5
                y: 5
                file: parent.fileItem
                size: 40
                cornerRadius: 6
            }
        }
    }
}
