import QtQuick
import Ondrel.Views

// A file's thumbnail in a square of `size` points: its picture fitted with
// rounded corners, and the kind icon at 0.42 of the size while there is none
// (loading, or no picture can be made).
Item {
    id: thumbnail

    // A FileItem.
    property var file: null
    property real size: 128
    property real cornerRadius: 10

    readonly property bool drawable: isFinite(size) && size > 0
    readonly property bool ready: picture.ready

    implicitWidth: drawable ? size : 0
    implicitHeight: drawable ? size : 0

    KindIcon {
        anchors.centerIn: parent
        visible: !picture.ready
        kind: thumbnail.file ? thumbnail.file.kind : "other"
        size: thumbnail.drawable ? thumbnail.size * 0.42 : 0
    }

    ThumbnailPicture {
        id: picture
        anchors.fill: parent
        cache: Views.thumbnails
        path: thumbnail.file ? thumbnail.file.path : ""
        modified: thumbnail.file ? thumbnail.file.modified : 0
        size: thumbnail.size
        cornerRadius: thumbnail.cornerRadius
        shadow: thumbnail.file ? thumbnail.file.thumbnailShadow : false
    }
}
