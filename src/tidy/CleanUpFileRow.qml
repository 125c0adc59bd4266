import QtQuick
import Ondrel.Views
import Ondrel.Tidy

// One suggested file: its checkbox, thumbnail, name, folder with the date it
// was last used, and size. A double click previews it, paging through its
// category; the context menu is the shared file menu.
Item {
    id: row

    required property CleanUpScreenModel cleanUp
    required property int index
    required property double fileID
    required property var file
    required property string name
    required property string detail
    required property string sizeText
    required property bool ticked

    objectName: "cleanUpRow:" + fileID
    implicitHeight: Math.max(30, texts.implicitHeight) + 14

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: (mouse) => {
            if (mouse.button === Qt.RightButton)
                menu.openFor(Views.contextMenu([row.file], row.cleanUp.categoryFiles()))
        }
        onDoubleClicked: (mouse) => {
            if (mouse.button === Qt.LeftButton)
                row.cleanUp.preview(row.index)
        }
    }

    FileContextMenu {
        id: menu
    }

    TickBox {
        id: tick
        objectName: "cleanUpTick:" + row.fileID
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        checked: row.ticked
        onToggled: row.cleanUp.setTicked(row.fileID, checked)
        Accessible.name: row.name
    }
    Thumbnail {
        id: picture
        anchors.left: tick.right
        anchors.leftMargin: Theme.spacingRelaxed
        anchors.verticalCenter: parent.verticalCenter
        file: row.file
        size: 30
        cornerRadius: 6
    }
    Column {
        id: texts
        anchors.left: picture.right
        anchors.leftMargin: Theme.spacingRelaxed
        anchors.right: size.left
        anchors.rightMargin: Theme.spacingRelaxed
        anchors.verticalCenter: parent.verticalCenter
        spacing: 1
        Text {
            width: parent.width
            text: row.name
            textFormat: Text.PlainText
            font: Theme.font("callout")
            color: Theme.ink
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }
        Text {
            width: parent.width
            text: row.detail
            textFormat: Text.PlainText
            font: Theme.font("caption")
            color: Theme.secondaryInk
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
    Text {
        id: size
        anchors.right: parent.right
        anchors.rightMargin: Theme.cardPadding
        anchors.verticalCenter: parent.verticalCenter
        text: row.sizeText
        textFormat: Text.PlainText
        font: Theme.font("callout")
        color: Theme.secondaryInk
    }
}
