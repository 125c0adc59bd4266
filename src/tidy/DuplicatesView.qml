pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Ondrel.Views
import Ondrel.Tidy

// The Duplicates screen: the scan's progress, or before any scan the way
// to start one, or the groups of the chosen mode as cards of tiles, one
// copy of each marked Keep and the others Trash, over the trash bar that
// moves every file marked Trash after a confirmation.
Item {
    id: screen

    readonly property DuplicatesScreenModel duplicates: Tidy.duplicates
    readonly property DuplicatesModel model: duplicates.model

    PageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: Theme.pageMargin
        anchors.rightMargin: Theme.pageMargin
        anchors.topMargin: Theme.contentMargin
        title: "Duplicates"
        subtitle: screen.duplicates.subtitle

        GlassButton {
            objectName: "duplicatesScan"
            text: screen.duplicates.scanTitle
            symbol: "arrow.clockwise"
            enabled: !screen.duplicates.scanning
            onClicked: screen.duplicates.scan()
        }
    }

    Item {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.topMargin: Theme.spacingWide
        anchors.bottom: parent.bottom

        Column {
            objectName: "duplicatesProgress"
            anchors.centerIn: parent
            visible: screen.duplicates.scanning
            spacing: Theme.spacingWide

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(360, body.width - 56)
                height: 6
                radius: 3
                color: Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.1)
                Rectangle {
                    width: parent.width * Math.max(0, Math.min(1, screen.model.progress))
                    height: parent.height
                    radius: parent.radius
                    color: Theme.systemAccent
                }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: screen.model.phaseMessage
                textFormat: Text.PlainText
                font: Theme.font("callout")
                color: Theme.secondaryInk
            }
        }

        EmptyStateView {
            objectName: "duplicatesFirstRun"
            anchors.fill: parent
            visible: !screen.duplicates.scanning && !screen.duplicates.hasScanned
            symbol: "square.on.square"
            title: "Find duplicate files"
            message: "Ondrel compares file fingerprints to find exact copies, and looks at photos to spot bursts, edits and HEIC/JPEG pairs. Nothing is deleted without your say."
            actionTitle: "Scan Library"
            action: () => screen.duplicates.scan()
        }

        Item {
            id: results
            anchors.fill: parent
            visible: !screen.duplicates.scanning && screen.duplicates.hasScanned

            SegmentedPicker {
                id: picker
                objectName: "duplicatesMode"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: parent.top
                width: Math.min(380, results.width - 56)
                labels: screen.duplicates.modeLabels
                currentIndex: screen.duplicates.modeIndex
                onActivated: (index) => screen.duplicates.modeIndex = index
                Accessible.name: "Mode"
            }

            EmptyStateView {
                objectName: "duplicatesNone"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: picker.bottom
                anchors.topMargin: Theme.spacingLoose
                anchors.bottom: parent.bottom
                visible: screen.duplicates.groups.count === 0
                // A scan that could not read the library found nothing, which is not "no duplicates".
                readonly property bool failed: screen.model.scanError.length > 0
                symbol: failed ? "exclamationmark.triangle.fill" : "checkmark.seal"
                title: failed ? "The scan didn't finish" : "No duplicates"
                message: failed ? screen.model.scanError : "Nice and tidy. Nothing to clear here."
            }

            ListView {
                id: groupList
                objectName: "duplicateGroups"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: picker.bottom
                anchors.topMargin: Theme.spacingLoose
                anchors.bottom: parent.bottom
                visible: count > 0
                clip: true
                spacing: Theme.spacingWide
                topMargin: 4
                bottomMargin: 100
                boundsBehavior: Flickable.StopAtBounds
                model: screen.duplicates.groups
                ScrollBar.vertical: ScrollBar {
                    policy: groupList.contentHeight > groupList.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                }

                delegate: DuplicateGroupCard {
                    x: 28
                    width: groupList.width - 56
                    duplicates: screen.duplicates
                }
            }

            Rectangle {
                id: trashBar
                objectName: "duplicatesTrashBar"
                visible: groupList.count > 0
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: Theme.pageMargin
                anchors.rightMargin: Theme.pageMargin
                anchors.bottomMargin: 18
                height: barRow.implicitHeight + 24
                radius: 22
                color: Qt.rgba(Theme.surfaceRaised.r, Theme.surfaceRaised.g, Theme.surfaceRaised.b, 0.95)
                border.width: 1
                border.color: Theme.border

                // It floats over the cards: a soft shadow painted once, stretched.
                BorderImage {
                    readonly property real reach: Views.cardShadowReach(16)
                    z: -1
                    x: -reach
                    y: -reach + 4
                    width: trashBar.width + 2 * reach
                    height: trashBar.height + 2 * reach
                    source: Views.cardShadowSource(22, 16, 0.12)
                    border.left: Views.cardShadowBorder(22, 16)
                    border.right: border.left
                    border.top: border.left
                    border.bottom: border.left
                }

                Row {
                    id: barRow
                    x: 20
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 40
                    spacing: 16

                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: barRow.width - trashButton.width - barRow.spacing
                        spacing: Theme.spacingHairline
                        Text {
                            objectName: "duplicatesSelected"
                            text: screen.duplicates.selectedText
                            textFormat: Text.PlainText
                            font: Theme.font("callout", Font.DemiBold)
                            color: Theme.ink
                        }
                        Text {
                            objectName: "duplicatesFrees"
                            text: screen.duplicates.freesText
                            textFormat: Text.PlainText
                            font: Theme.font("caption")
                            color: Theme.secondaryInk
                        }
                    }
                    GlassButton {
                        id: trashButton
                        objectName: "duplicatesTrash"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Move to Trash"
                        symbol: "trash"
                        prominent: true
                        large: true
                        tint: Theme.recording
                        enabled: screen.duplicates.canTrash
                        onClicked: confirmation.open()
                    }
                }
            }
        }
    }

    Confirmation {
        id: confirmation
        objectName: "trashConfirmation"
        title: screen.duplicates.confirmTitle
        message: "The copy marked Keep in each group stays where it is. You can restore anything from the Trash."
        onConfirmed: screen.duplicates.moveSelectionToTrash()
    }
}
