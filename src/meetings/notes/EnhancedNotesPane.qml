import QtQuick
import QtQuick.Controls
import Ondrel.Views
import Ondrel.Meetings

// The Notes tab: the notes Claude wrote (summary, sections whose bullets
// say whether they came from the user's notes, decisions, action items, a
// legend and when they were written), a shimmering placeholder while Claude
// writes, or an explanation with the last error (when owed notes are tried
// again, and a way to try now) and, without a key, a way to Settings. Every
// text is plain text as stored.
Item {
    id: pane

    readonly property string state: Meetings.notesPaneState
    readonly property var notes: Meetings.notes

    // MARK: Notes
    ScrollView {
        id: notesView
        objectName: "writtenNotes"
        anchors.fill: parent
        visible: pane.state === "notes"
        contentWidth: availableWidth
        clip: true

        Column {
            width: notesView.availableWidth
            topPadding: 4
            bottomPadding: 4
            spacing: 18

            // A rewrite that failed leaves the notes before it: the failure
            // is said above them, with a way to try again.
            Flow {
                objectName: "rewriteError"
                width: parent.width
                visible: Meetings.enhanceError.length > 0
                spacing: Theme.spacingNormal

                TightLabel {
                    width: Math.min(implicitWidth, parent.width)
                    symbol: "exclamationmark.triangle.fill"
                    text: Meetings.enhanceError
                    color: Theme.warningInk
                }
                GlassButton {
                    objectName: "retryRewrite"
                    visible: Meetings.hasAPIKey
                    text: "Try Again"
                    symbol: "arrow.clockwise"
                    large: false
                    active: Meetings.notesButtonEnabled
                    help: Meetings.notesButtonHelp
                    onActivated: Meetings.enhanceNotes()
                }
            }
            Text {
                objectName: "notesSummary"
                width: parent.width
                visible: text.length > 0
                text: pane.notes.summary || ""
                textFormat: Text.PlainText
                font: Theme.font("title3")
                color: Theme.ink
                wrapMode: Text.Wrap
            }
            Repeater {
                objectName: "notesSections"
                model: pane.notes.sections || []
                Column {
                    id: section
                    required property var modelData
                    width: parent.width
                    spacing: Theme.spacingNormal

                    Text {
                        width: parent.width
                        text: section.modelData.heading
                        textFormat: Text.PlainText
                        font: Theme.font("headline")
                        color: Theme.ink
                        wrapMode: Text.Wrap
                    }
                    Repeater {
                        model: section.modelData.bullets
                        Item {
                            id: bullet
                            required property var modelData
                            width: parent ? parent.width : 0
                            height: bulletText.implicitHeight

                            Rectangle {
                                visible: bullet.modelData.fromUser
                                y: bulletText.baselineOffset - 2 - height - 1
                                width: 5
                                height: 5
                                radius: 2.5
                                color: Theme.ink
                            }
                            SymbolImage {
                                visible: !bullet.modelData.fromUser
                                x: -1.5
                                y: bulletText.baselineOffset - height
                                name: "sparkle"
                                tint: Theme.accent
                                symbolSize: 8
                            }
                            TextEdit {
                                id: bulletText
                                x: 13
                                width: parent.width - x
                                text: bullet.modelData.text
                                textFormat: TextEdit.PlainText
                                readOnly: true
                                selectByMouse: true
                                font: Theme.font("body", bullet.modelData.fromUser ? Font.Medium : Font.Normal)
                                color: bullet.modelData.fromUser ? Theme.ink : Theme.secondaryInk
                                wrapMode: TextEdit.Wrap
                            }
                        }
                    }
                }
            }
            Column {
                objectName: "notesDecisions"
                width: parent.width
                visible: (pane.notes.decisions || []).length > 0
                spacing: Theme.spacingNormal

                Text {
                    text: "Decisions"
                    textFormat: Text.PlainText
                    font: Theme.font("headline")
                    color: Theme.ink
                }
                Repeater {
                    model: pane.notes.decisions || []
                    TightLabel {
                        required property string modelData
                        width: parent.width
                        symbol: "checkmark.seal.fill"
                        text: modelData
                        font: Theme.font("body")
                    }
                }
            }
            Column {
                objectName: "notesActionItems"
                width: parent.width
                visible: (pane.notes.actionItems || []).length > 0
                spacing: Theme.spacingNormal

                Text {
                    text: "Action items"
                    textFormat: Text.PlainText
                    font: Theme.font("headline")
                    color: Theme.ink
                }
                Repeater {
                    model: pane.notes.actionItems || []
                    Flow {
                        id: item
                        required property var modelData
                        width: parent.width
                        spacing: Theme.spacingNormal

                        SymbolImage {
                            name: "circle"
                            tint: Theme.secondaryInk
                            textStyle: "caption"
                            y: 3
                        }
                        TextEdit {
                            width: Math.min(implicitWidth, item.width - 20)
                            text: item.modelData.task
                            textFormat: TextEdit.PlainText
                            readOnly: true
                            selectByMouse: true
                            font: Theme.font("body")
                            color: Theme.ink
                            wrapMode: TextEdit.Wrap
                        }
                        Rectangle {
                            visible: item.modelData.owner.length > 0
                            width: ownerText.implicitWidth + 12
                            height: ownerText.implicitHeight + 4
                            radius: height / 2
                            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
                            Text {
                                id: ownerText
                                anchors.centerIn: parent
                                text: item.modelData.owner
                                textFormat: Text.PlainText
                                font: Theme.font("caption", Font.DemiBold)
                                color: Theme.accentInk
                            }
                        }
                        Text {
                            visible: item.modelData.due.length > 0
                            text: item.modelData.due
                            textFormat: Text.PlainText
                            font: Theme.font("caption")
                            color: Theme.secondaryInk
                            y: 2
                        }
                    }
                }
            }
            Item {
                width: parent.width
                height: footer.implicitHeight + 6

                Row {
                    id: footer
                    y: 6
                    spacing: Theme.spacingWide

                    Row {
                        spacing: 5
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 5
                            height: 5
                            radius: 2.5
                            color: Theme.ink
                        }
                        Text {
                            text: "From your notes"
                            textFormat: Text.PlainText
                            font: Theme.font("caption")
                            color: Theme.tertiaryInk
                        }
                    }
                    Row {
                        spacing: 5
                        SymbolImage {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "sparkle"
                            tint: Theme.accent
                            symbolSize: 8
                        }
                        Text {
                            text: "Added from the transcript"
                            textFormat: Text.PlainText
                            font: Theme.font("caption")
                            color: Theme.tertiaryInk
                        }
                    }
                }
                Text {
                    objectName: "writtenByClaude"
                    anchors.right: parent.right
                    y: 6
                    text: Meetings.writtenByClaude
                    textFormat: Text.PlainText
                    font: Theme.font("caption")
                    color: Theme.tertiaryInk
                }
            }
        }
    }

    // MARK: Writing
    Column {
        objectName: "notesWriting"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        visible: pane.state === "writing"
        spacing: Theme.spacingWide

        ShimmerOrNot {
            active: parent.visible
            width: writingLabel.implicitWidth
            height: writingLabel.implicitHeight
            TightLabel {
                id: writingLabel
                symbol: "sparkles"
                text: "Claude is writing your notes\u2026"
                font: Theme.font("callout", Font.Medium)
                color: Theme.accentInk
            }
        }
        Repeater {
            model: 6
            ShimmerOrNot {
                required property int index
                active: parent ? parent.visible : false
                width: parent ? (index % 3 === 2 ? Math.min(220, parent.width) : parent.width) : 0
                height: 12
                Rectangle {
                    width: parent.width
                    height: 12
                    radius: Theme.radiusXSmall
                    color: Theme.subtleFill
                }
            }
        }
    }

    // MARK: Empty
    Column {
        objectName: "notesEmpty"
        anchors.centerIn: parent
        width: Math.min(parent.width, 360)
        visible: pane.state === "empty"
        spacing: Theme.spacingWide

        SymbolImage {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "sparkles"
            tint: Theme.accent
            symbolSize: 34
        }
        Text {
            width: parent.width
            text: "Notes that write themselves"
            textFormat: Text.PlainText
            font: Theme.font("title3", Font.DemiBold)
            color: Theme.ink
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            text: "After the meeting, Claude turns your shorthand and the transcript into clean notes with decisions and action items. Your own points stay front and centre."
            textFormat: Text.PlainText
            font: Theme.font("callout")
            color: Theme.secondaryInk
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        TightLabel {
            objectName: "enhanceError"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, parent.width)
            visible: Meetings.enhanceError.length > 0
            symbol: "exclamationmark.triangle.fill"
            text: Meetings.enhanceError
            color: Theme.warningInk
        }
        // Notes that failed are still there to be written: when Ondrel
        // tries again by itself, and a way to try now.
        Text {
            objectName: "enhanceRetry"
            width: parent.width
            visible: text.length > 0 && Meetings.enhanceError.length > 0
            text: Meetings.enhanceRetry
            textFormat: Text.PlainText
            font: Theme.font("callout")
            color: Theme.secondaryInk
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        GlassButton {
            objectName: "retryNotes"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: Meetings.enhanceError.length > 0 && Meetings.hasAPIKey
            text: "Try Again"
            symbol: "arrow.clockwise"
            large: false
            active: Meetings.notesButtonEnabled
            help: Meetings.notesButtonHelp
            onActivated: Meetings.enhanceNotes()
        }
        GlassButton {
            objectName: "addAPIKey"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !Meetings.hasAPIKey
            text: "Add Claude API Key\u2026"
            large: false
            onActivated: Meetings.openSettings()
        }
    }
}
