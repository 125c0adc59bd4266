import QtQuick
import QtQuick.Controls
import Ondrel.Views

// One row of the sidebar: the destination's symbol in its tint and its
// title, a count badge at the trailing edge when there is a count, the
// recording dot when asked; a pinned folder's row asks for its context menu.
Item {
    id: row

    required property string itemID
    property double badgeCount: 0
    property bool recording: false
    property bool pinned: false

    readonly property var item: App.itemForID(itemID)
    readonly property bool selected: App.selectionID === itemID
    readonly property string title: item ? item.title : ""
    // The count in the locale's compact notation; none below 1.
    readonly property string badgeText: badgeCount >= 1 ? Theme.compactCount(badgeCount) : ""
    readonly property string folderPath: pinned ? itemID.slice("folder:".length) : ""

    signal chosen()
    signal menuRequested()

    objectName: "sidebarRow:" + itemID
    implicitHeight: 30

    Rectangle {
        anchors.fill: parent
        radius: 7
        color: row.selected ? Qt.rgba(Theme.systemAccent.r, Theme.systemAccent.g, Theme.systemAccent.b, Theme.dark ? 0.32 : 0.2)
                            : hover.hovered ? Theme.subtleFill : "transparent"
    }

    SymbolImage {
        id: icon
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        name: row.item ? row.item.symbol : ""
        tint: row.item ? (Theme.dark ? row.item.darkTint : row.item.lightTint) : Theme.ink
        symbolSize: 16
    }

    Text {
        id: label
        anchors.left: icon.right
        anchors.leftMargin: 8
        anchors.right: trailing.left
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        text: row.title
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignLeft
        font: Theme.font("body", row.selected ? Font.DemiBold : Font.Normal)
        color: Theme.ink
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    Row {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        PulsingDot {
            objectName: "recordingDot"
            anchors.verticalCenter: parent.verticalCenter
            visible: row.recording
            color: Theme.recording
        }

        Rectangle {
            objectName: "badge"
            anchors.verticalCenter: parent.verticalCenter
            visible: row.badgeText.length > 0
            width: badgeLabel.implicitWidth + 12
            height: 18
            radius: height / 2
            color: Theme.subtleFill

            Text {
                id: badgeLabel
                anchors.centerIn: parent
                text: row.badgeText
                textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
                font: Theme.font("caption", Font.DemiBold)
                color: Theme.secondaryInk
            }
        }
    }

    HoverHandler {
        id: hover
    }

    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: row.chosen()
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        enabled: row.pinned
        onTapped: row.menuRequested()
    }
}
