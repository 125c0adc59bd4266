import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Ondrel.Views
import Ondrel.Meetings

// The open meeting: its title and date, the recording control, the notes
// button and the more menu over the recorder's warning; below, the user's
// notes beside (or above) the tabs of written notes, transcript and live
// answers. Made anew for each meeting; going away, it saves the edits still
// waiting for their debounced save.
Item {
    id: detail
    objectName: "meetingDetail"

    property bool confirmDelete: false
    readonly property bool sideBySide: body.width >= 300 + 16 + 420

    Component.onDestruction: Meetings.saveNow()

    // MARK: Header
    Item {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: Theme.contentMargin
        anchors.rightMargin: Theme.contentMargin
        anchors.topMargin: 20
        // Where the buttons would leave the title and date too little room
        // (a small window), they go under them instead of cutting them short.
        // A long title alone never moves them: it is cut as before.
        readonly property real titleWanted: Math.min(Math.max(titleField.implicitWidth, subtitleText.implicitWidth), 360)
        readonly property bool stacked: width - buttons.width - Theme.spacingWide < titleWanted
        height: stacked ? titleColumn.height + Theme.spacingNormal + buttons.height
                        : Math.max(titleColumn.height, buttons.height)

        Column {
            id: titleColumn
            objectName: "meetingTitleColumn"
            x: 0
            y: header.stacked ? 0 : (header.height - height) / 2
            width: header.stacked ? header.width : Math.max(0, header.width - buttons.width - Theme.spacingWide)
            spacing: Theme.spacingTight

            TextField {
                id: titleField
                objectName: "meetingTitleField"
                width: parent.width
                text: Meetings.title
                placeholderText: "Untitled meeting"
                placeholderTextColor: Theme.tertiaryInk
                font: Theme.pageTitleFont
                color: Theme.ink
                leftPadding: 0
                rightPadding: 0
                topPadding: 0
                bottomPadding: 0
                selectByMouse: true
                background: null
                horizontalAlignment: TextInput.AlignLeft
                onTextEdited: Meetings.title = text
            }
            Text {
                id: subtitleText
                objectName: "meetingSubtitle"
                width: parent.width
                text: Meetings.subtitle
                textFormat: Text.PlainText
                font: Theme.font("callout")
                color: Theme.secondaryInk
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }

        Row {
            id: buttons
            objectName: "meetingButtons"
            x: header.stacked ? 0 : header.width - width
            y: header.stacked ? titleColumn.height + Theme.spacingNormal : (header.height - height) / 2
            spacing: Theme.spacingRelaxed

            RecordingControl {
                anchors.verticalCenter: parent.verticalCenter
            }
            GlassButton {
                objectName: "enhanceNotes"
                anchors.verticalCenter: parent.verticalCenter
                text: Meetings.notesButtonTitle
                symbol: "sparkles"
                prominent: true
                tint: Theme.accent
                active: Meetings.notesButtonEnabled
                help: Meetings.notesButtonHelp
                onActivated: Meetings.enhanceNotes()
            }
            GlassButton {
                id: moreButton
                objectName: "meetingMore"
                anchors.verticalCenter: parent.verticalCenter
                symbol: "ellipsis"
                help: "More"
                onActivated: moreMenu.popup(moreButton, moreButton.width - moreMenu.width, moreButton.height + 4)
            }
        }
    }

    PopupMenu {
        id: moreMenu
        objectName: "meetingMoreMenu"
        PopupMenuItem {
            objectName: "copyMarkdown"
            text: "Copy as Markdown"
            symbol: "doc.on.doc"
            onTriggered: Meetings.copyMarkdown()
        }
        PopupMenuItem {
            objectName: "saveMarkdown"
            text: "Save as Markdown\u2026"
            symbol: "square.and.arrow.down"
            onTriggered: {
                saveDialog.currentFolder = Meetings.saveFolder
                saveDialog.selectedFile = Meetings.saveFolder + "/" + encodeURIComponent(Meetings.suggestedFileName)
                saveDialog.open()
            }
        }
        PopupMenuSeparator {}
        PopupMenuItem {
            objectName: "deleteMeeting"
            text: "Delete Meeting"
            symbol: "trash"
            destructive: true
            enabled: !Meetings.isRecording
            onTriggered: detail.confirmDelete = true
        }
    }

    FileDialog {
        id: saveDialog
        title: "Save as Markdown"
        fileMode: FileDialog.SaveFile
        defaultSuffix: "md"
        nameFilters: ["Markdown (*.md)"]
        acceptLabel: "Save"
        onAccepted: Meetings.saveMarkdown(selectedFile)
    }

    // The same confirmation as before files go to the Trash.
    Confirmation {
        id: deleteDialog
        objectName: "deleteConfirmation"
        visible: detail.confirmDelete
        title: "Delete this meeting?"
        message: "Its notes, transcript and live answers will be removed."
        actionText: "Delete Meeting"
        confirmName: "confirmDelete"
        cancelName: "cancelDelete"
        onClosed: detail.confirmDelete = false
        onConfirmed: {
            const id = Meetings.session ? Meetings.session.meetingID : ""
            if (id.length > 0)
                Meetings.deleteMeeting(id)
        }
    }

    // MARK: Warning
    Rectangle {
        id: warningBanner
        objectName: "recorderWarning"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.leftMargin: Theme.contentMargin
        anchors.rightMargin: Theme.contentMargin
        anchors.topMargin: Theme.spacingWide
        visible: Meetings.banner.length > 0
        height: visible ? warningLabel.implicitHeight + 20 : 0
        radius: 10
        color: Qt.rgba(Theme.amber.r, Theme.amber.g, Theme.amber.b, 0.1)

        TightLabel {
            id: warningLabel
            objectName: "recorderWarningText"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.margins: Theme.spacingRelaxed
            symbol: "exclamationmark.triangle.fill"
            // A failed save first (the edits are not on disk yet), then what the recording lost.
            text: Meetings.banner
            color: Theme.warningInk
        }
    }

    // MARK: Body
    Item {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: warningBanner.bottom
        anchors.bottom: parent.bottom
        anchors.leftMargin: Theme.contentMargin
        anchors.rightMargin: Theme.contentMargin
        anchors.topMargin: warningBanner.visible ? 10 : 14
        anchors.bottomMargin: Theme.contentMargin

        Rectangle {
            id: notesPanel
            objectName: "notesPanel"
            x: 0
            y: 0
            width: detail.sideBySide ? 300 : body.width
            height: detail.sideBySide ? body.height : 170
            radius: Theme.radiusXLarge
            color: Theme.surface
            border.width: 1
            border.color: Theme.border

            TightLabel {
                id: notesHeading
                x: 16
                y: 16
                text: "Your notes"
                symbol: "pencil.line"
                font: Theme.font("headline")
            }
            ScrollView {
                id: notesScroll
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: notesHeading.bottom
                anchors.bottom: parent.bottom
                anchors.margins: Theme.cardPadding
                anchors.topMargin: Theme.spacingRelaxed

                TextArea {
                    id: notesEditor
                    objectName: "userNotesEditor"
                    // Tab moves on, as from any field, rather than keep the
                    // keys in the notes for good.
                    Keys.onTabPressed: notesEditor.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                    text: Meetings.userNotes
                    font: Theme.font("body")
                    color: Theme.ink
                    wrapMode: TextEdit.Wrap
                    selectByMouse: true
                    leftPadding: 0
                    rightPadding: 0
                    topPadding: 0
                    background: null
                    onTextChanged: if (text !== Meetings.userNotes) Meetings.userNotes = text

                    Text {
                        objectName: "userNotesPlaceholder"
                        x: 0
                        y: 0
                        width: notesEditor.width
                        visible: notesEditor.text.length === 0
                        text: "Jot quick notes as you go. Single words are fine: Ondrel fills in the rest from the transcript."
                        textFormat: Text.PlainText
                        font: notesEditor.font
                        color: Theme.tertiaryInk
                        wrapMode: Text.Wrap
                    }
                }
            }
        }

        Rectangle {
            id: tabsPanel
            objectName: "tabsPanel"
            x: detail.sideBySide ? notesPanel.width + 16 : 0
            y: detail.sideBySide ? 0 : notesPanel.height + 14
            width: body.width - x
            height: body.height - y
            radius: Theme.radiusXLarge
            color: Theme.surface
            border.width: 1
            border.color: Theme.border

            // A segmented picker of the three tabs.
            Rectangle {
                id: tabs
                objectName: "meetingTabs"
                x: 16
                y: 16
                width: segments.implicitWidth + 4
                height: segments.implicitHeight + 4
                radius: Theme.radiusSmall
                color: Theme.subtleFill
                border.width: 1
                border.color: Theme.border

                Row {
                    id: segments
                    x: 2
                    y: 2
                    Repeater {
                        model: Meetings.tabTitles
                        AbstractButton {
                            id: segment
                            required property string modelData
                            required property int index
                            objectName: "tab:" + index
                            readonly property bool current: Meetings.tab === index
                            implicitWidth: segmentLabel.implicitWidth + 24
                            implicitHeight: segmentLabel.implicitHeight + 8
                            focusPolicy: Qt.TabFocus
                            Accessible.name: modelData
                            Accessible.role: Accessible.PageTab
                            Accessible.checked: current
                            background: Rectangle {
                                radius: 6
                                color: segment.current ? Theme.surfaceRaised : "transparent"
                                border.width: segment.current ? 1 : 0
                                border.color: Theme.border

                                FocusRing {
                                    control: segment
                                    shapeRadius: parent.radius
                                }
                            }
                            Text {
                                id: segmentLabel
                                anchors.centerIn: parent
                                text: segment.modelData
                                textFormat: Text.PlainText
                                font: Theme.font("callout", Font.Medium)
                                color: segment.current ? Theme.ink : Theme.secondaryInk
                            }
                            onClicked: Meetings.tab = segment.index
                        }
                    }
                }
            }

            Loader {
                id: pane
                objectName: "meetingPane"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: tabs.bottom
                anchors.bottom: parent.bottom
                anchors.margins: Theme.cardPadding
                anchors.topMargin: Theme.spacingLoose
                sourceComponent: Meetings.tab === 1 ? transcriptPane : Meetings.tab === 2 ? answersPane : notesPane
            }
            Component {
                id: notesPane
                EnhancedNotesPane {}
            }
            Component {
                id: transcriptPane
                TranscriptPane {}
            }
            Component {
                id: answersPane
                LiveAnswersPane {}
            }
        }
    }
}
