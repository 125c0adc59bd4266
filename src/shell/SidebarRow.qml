import QtQuick
import QtQuick.Controls
import Ondrel.App
import Ondrel.Views
import Ondrel.Shell

// One row of the sidebar: the destination's symbol in its tint and its
// title, a count badge at the trailing edge when there is a count, the
// recorder's dot while it records when the row shows it. Choosing the row
// selects its destination; a pinned folder's row has a context menu.
Item {
    id: row

    required property string itemID
    required property string title
    required property string symbol
    required property color tint
    // The count badge's text; none when empty.
    property string badgeText
    // A pinned folder's path; a row with one has a context menu.
    property string folderPath
    property bool showsRecording: false
    // The sidebar holds the keys from the keyboard: the chosen row shows it.
    property bool keyFocus: false
    // Read for the recording dot.
    property var recorder: App.recorder

    readonly property bool recording: showsRecording && !!recorder && recorder.isRecording
    readonly property bool pinned: folderPath.length > 0
    readonly property bool selected: App.selectionID === itemID
    property PopupMenu folderMenu: null

    objectName: "sidebarRow:" + itemID
    implicitHeight: 30

    Rectangle {
        anchors.fill: parent
        radius: 7
        color: row.selected ? Qt.rgba(Theme.systemAccent.r, Theme.systemAccent.g, Theme.systemAccent.b, Theme.dark ? 0.32 : 0.2)
                            : hover.hovered ? Theme.subtleFill : "transparent"

        FocusRing {
            control: null
            anchors.margins: 0
            shapeRadius: parent.radius
            visible: row.selected && row.keyFocus && !WindowInput.byPointer
        }
    }

    SymbolImage {
        id: icon
        anchors.left: parent.left
        anchors.leftMargin: Theme.spacingNormal
        anchors.verticalCenter: parent.verticalCenter
        name: row.symbol
        tint: row.tint
        symbolSize: 16
    }

    Text {
        id: label
        anchors.left: icon.right
        anchors.leftMargin: Theme.spacingNormal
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
        anchors.rightMargin: Theme.spacingNormal
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacingCompact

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
        onTapped: {
            // The sidebar takes the keyboard, so that Up and Down reach it
            // from its row, unless the screen chosen asks for the keys.
            row.forceActiveFocus()
            App.choose(row.itemID)
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        enabled: row.pinned
        onTapped: {
            if (!row.folderMenu)
                row.folderMenu = folderMenuComponent.createObject(row, { path: row.folderPath })
            row.folderMenu.popup()
        }
    }

    // The context menu of a pinned folder's row, made when first asked for.
    Component {
        id: folderMenuComponent

        PopupMenu {
            id: menu
            objectName: "folderMenu"

            property string path

            PopupMenuItem {
                text: "Show in Files"
                symbol: "folder"
                onTriggered: Commands.revealFolder(menu.path)
            }
            PopupMenuItem {
                text: "Unpin"
                symbol: "pin"
                onTriggered: Commands.unpinFolder(menu.path)
            }
        }
    }
}
