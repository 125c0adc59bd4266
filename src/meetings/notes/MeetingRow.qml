import QtQuick
import QtQuick.Controls
import Ondrel.Views
import Ondrel.Meetings

// One meeting of the list: its title and start (and length), and at the end
// the pulsing dot while it is recorded, else the mark of written notes.
// Its context menu's Delete asks first, as the open meeting's does: what
// goes cannot come back.
Item {
    id: row

    required property string meetingID
    required property string title
    required property string startTime
    required property string duration
    required property bool hasNotes
    property bool selected: false
    property bool recording: false
    // The list has the keys and they are on this row: Return or Space opens it.
    property bool keyFocus: false

    signal activated()
    // Delete in the menu: the confirmation opens over the window.
    signal deleteRequested()
    onDeleteRequested: {
        if (!deleteDialog)
            deleteDialog = deleteDialogComponent.createObject(row, { meetingID: row.meetingID })
        deleteDialog.meetingID = row.meetingID
        deleteDialog.open()
    }
    property Confirmation deleteDialog: null

    objectName: "meetingRow:" + meetingID
    implicitHeight: column.implicitHeight + 6 + 12
    Accessible.role: Accessible.ListItem
    Accessible.name: title

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: Theme.spacingNormal
        anchors.rightMargin: Theme.spacingNormal
        anchors.topMargin: 1
        anchors.bottomMargin: 1
        radius: Theme.radiusSmall
        color: row.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16)
                            : mouse.containsMouse ? Theme.subtleFill : "transparent"

        FocusRing {
            control: null
            shapeRadius: parent.radius
            visible: row.keyFocus && !WindowInput.byPointer
        }
    }

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: mark.left
        anchors.leftMargin: Theme.cardPadding
        anchors.rightMargin: Theme.spacingRelaxed
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3

        Text {
            objectName: "meetingRowTitle"
            width: parent.width
            text: row.title
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            font: Theme.font("callout", Font.Medium)
            color: Theme.ink
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        Row {
            spacing: Theme.spacingCompact

            Text {
                text: row.startTime
                textFormat: Text.PlainText
                font: Theme.font("caption")
                color: Theme.secondaryInk
            }
            Text {
                visible: row.duration.length > 0
                text: row.duration
                textFormat: Text.PlainText
                font: Theme.font("caption")
                color: Theme.secondaryInk
            }
        }
    }

    Item {
        id: mark
        anchors.right: parent.right
        anchors.rightMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        width: 10
        height: 10

        PulsingDot {
            objectName: "meetingRowRecording"
            anchors.centerIn: parent
            visible: row.recording
            color: Theme.recording
        }
        SymbolImage {
            objectName: "meetingRowNotesMark"
            anchors.centerIn: parent
            visible: !row.recording && row.hasNotes
            name: "sparkle"
            tint: Theme.accent
            textStyle: "caption"
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: (event) => {
            if (event.button === Qt.RightButton)
                menu.popup()
            else
                row.activated()
        }
    }

    // The same confirmation as the open meeting's Delete Meeting, made when first asked for.
    Component {
        id: deleteDialogComponent

        Confirmation {
            objectName: "rowDeleteConfirmation"
            // Over the window, not the narrow list.
            parent: Overlay.overlay
            property string meetingID
            title: "Delete this meeting?"
            message: "Its notes, transcript and live answers will be removed."
            actionText: "Delete Meeting"
            confirmName: "confirmRowDelete"
            cancelName: "cancelRowDelete"
            onConfirmed: Meetings.deleteMeeting(meetingID)
        }
    }

    PopupMenu {
        id: menu
        PopupMenuItem {
            objectName: "deleteMeetingRow"
            text: "Delete"
            symbol: "trash"
            destructive: true
            onTriggered: row.deleteRequested()
        }
    }
}
