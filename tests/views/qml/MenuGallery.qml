import QtQuick
import QtQuick.Window
import Ondrel.Views

// The file context menu, opened for the files the test gives.
Window {
    id: window
    width: 420
    height: 380
    visible: true
    color: Theme.background

    property bool settled: true
    property var menuModel: null

    FileContextMenu {
        id: menu
        objectName: "menu"
    }

    Component.onCompleted: {
        menu.openFor(menuModel)
        menu.x = 24
        menu.y = 24
    }
}
