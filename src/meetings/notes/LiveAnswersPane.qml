import QtQuick
import QtQuick.Controls
import Ondrel.Views
import Ondrel.Meetings

// The Live answers tab: the question being answered now, then every answer
// given, newest first, each card with its question, text, sources and time;
// with none yet, what the feature does or why it is off.
Item {
    id: pane

    readonly property var answers: Meetings.answers
    readonly property string answering: Meetings.answeringText

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn

        Column {
            width: scroll.availableWidth - 12
            spacing: Theme.spacingLoose

            ShimmerOrNot {
                objectName: "answeringRow"
                visible: pane.answering.length > 0
                active: visible
                width: parent.width
                height: visible ? answeringBox.height : 0

                Rectangle {
                    id: answeringBox
                    width: parent.width
                    height: answeringLine.height + 24
                    radius: Theme.radiusMedium
                    color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.08)

                    BusyIndicator {
                        id: spinner
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        implicitWidth: 16
                        implicitHeight: 16
                        running: pane.answering.length > 0
                    }
                    Text {
                        id: answeringLine
                        x: spinner.x + spinner.width + 10
                        y: 12
                        width: parent.width - x - 12
                        text: pane.answering
                        textFormat: Text.PlainText
                        font: Theme.font("callout")
                        color: Theme.accentInk
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
            }

            Repeater {
                objectName: "answerCards"
                model: pane.answers
                Rectangle {
                    id: card
                    required property var modelData
                    objectName: "answerCard"
                    width: parent.width
                    height: cardColumn.implicitHeight + 28
                    radius: Theme.radiusCard
                    color: Theme.surfaceRaised
                    border.width: 1
                    border.color: Theme.border

                    Column {
                        id: cardColumn
                        x: 14
                        y: 14
                        width: parent.width - 28
                        spacing: Theme.spacingNormal

                        TightLabel {
                            width: parent.width
                            symbol: "questionmark.bubble.fill"
                            text: card.modelData.question
                            font: Theme.font("callout", Font.DemiBold)
                        }
                        TextEdit {
                            objectName: "answerText"
                            width: parent.width
                            // Escaped text whose web and mail addresses are links.
                            text: card.modelData.answerHTML
                            textFormat: TextEdit.RichText
                            readOnly: true
                            selectByMouse: true
                            font: Theme.font("body")
                            color: Theme.ink
                            wrapMode: TextEdit.Wrap
                            onLinkActivated: (link) => Meetings.openLink(link)
                        }
                        Flow {
                            objectName: "answerCitations"
                            width: parent.width
                            visible: card.modelData.citations.length > 0
                            spacing: Theme.spacingCompact
                            Repeater {
                                model: card.modelData.citations
                                CitationChip {
                                    required property var modelData
                                    citation: modelData
                                    action: function () { Meetings.openCitation(modelData) }
                                }
                            }
                        }
                        Text {
                            text: card.modelData.time
                            textFormat: Text.PlainText
                            font: Theme.font("caption2")
                            color: Theme.tertiaryInk
                        }
                    }
                }
            }

            Column {
                objectName: "answersEmpty"
                width: parent.width
                visible: pane.answers.length === 0 && pane.answering.length === 0
                topPadding: 60
                spacing: Theme.spacingLoose

                SymbolImage {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "lightbulb"
                    tint: Theme.tertiaryInk
                    symbolSize: 30
                }
                Text {
                    width: parent.width
                    text: "Answers, right when you need them"
                    textFormat: Text.PlainText
                    font: Theme.font("title3", Font.DemiBold)
                    color: Theme.ink
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "answersEmptySubtitle"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width, 360)
                    text: Meetings.liveAnswersEmptySubtitle
                    textFormat: Text.PlainText
                    font: Theme.font("callout")
                    color: Theme.secondaryInk
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
