import QtQuick
import QtQuick.Window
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
    // Out of sight: no picture is made for it until it comes into sight.
    property bool held: false

    readonly property bool drawable: isFinite(size) && size > 0
    readonly property bool ready: picture.ready

    implicitWidth: drawable ? size : 0
    implicitHeight: drawable ? size : 0

    // An application shows its own icon from the icon theme, when it has one.
    // (Read in C++: Qt 6.4 mishandles a var property whose value's fields a binding reads.)
    readonly property string appIcon: thumbnail.drawable
                                      ? Views.fileIconSource(thumbnail.file, thumbnail.size * 0.8, Screen.devicePixelRatio)
                                      : ""

    Image {
        objectName: "appIcon"
        anchors.centerIn: parent
        visible: thumbnail.appIcon !== "" && !picture.ready
        width: thumbnail.size * 0.8
        height: width
        source: thumbnail.appIcon
        fillMode: Image.PreserveAspectFit
        smooth: true
    }

    KindIcon {
        anchors.centerIn: parent
        visible: !picture.ready && thumbnail.appIcon === ""
        kind: thumbnail.file ? thumbnail.file.kind : "other"
        size: thumbnail.drawable ? thumbnail.size * 0.42 : 0
    }

    ThumbnailPicture {
        id: picture
        anchors.fill: parent
        cache: Views.thumbnails
        held: thumbnail.held
        path: thumbnail.file ? thumbnail.file.path : ""
        modified: thumbnail.file ? thumbnail.file.modified : 0
        size: thumbnail.size
        cornerRadius: thumbnail.cornerRadius
        shadow: thumbnail.file ? thumbnail.file.thumbnailShadow : false
        edge: thumbnail.file && thumbnail.file.thumbnailEdge ? Theme.pageEdge : "transparent"
    }
}
