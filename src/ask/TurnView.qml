import QtQuick
import QtQuick.Controls
import Ondrel.Views
import Ondrel.Ask
import Ondrel.Meetings

// One turn of the Ask chat: the question as a bubble at the trailing side,
// the progress notes, the answer (streaming, then final) with its citation
// links, the error line, and once done one chip per source the answer cites.
Column {
    id: turn

    required property int index
    required property string question
    required property string shownText
    required property var steps
    required property string error
    required property bool done
    required property var chips

    objectName: "turn:" + index
    spacing: Theme.spacingLoose

    // MARK: Question
    Item {
        width: turn.width
        height: bubble.height

        Rectangle {
            id: bubble
            anchors.right: parent.right
            width: Math.min(questionText.implicitWidth + 28, Math.max(0, turn.width - 80))
            height: questionText.height + 20
            radius: Theme.radiusLarge
            color: Qt.rgba(Theme.systemAccent.r, Theme.systemAccent.g, Theme.systemAccent.b, 0.14)

            TextEdit {
                id: questionText
                objectName: "question"
                x: 14
                y: 10
                width: Math.min(implicitWidth, Math.max(0, turn.width - 80 - 28))
                text: turn.question
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                readOnly: true
                selectByMouse: true
                font: Theme.font("body")
                color: Theme.ink
                selectionColor: Qt.rgba(Theme.systemAccent.r, Theme.systemAccent.g, Theme.systemAccent.b, 0.35)
                selectedTextColor: Theme.ink
            }
        }
    }

    // MARK: Progress notes
    Column {
        objectName: "steps"
        visible: turn.steps.length > 0
        width: turn.width
        spacing: Theme.spacingTight
        Repeater {
            model: turn.steps
            TightLabel {
                required property string modelData
                width: Math.min(implicitWidth, parent.width)
                symbol: "magnifyingglass"
                text: modelData
                font: Theme.font("caption")
                color: Theme.secondaryInk
            }
        }
    }

    // MARK: Answer
    ShimmerOrNot {
        objectName: "thinking"
        visible: turn.shownText.length === 0 && !turn.done
        active: visible
        implicitWidth: thinkingLabel.implicitWidth
        implicitHeight: thinkingLabel.implicitHeight
        TightLabel {
            id: thinkingLabel
            symbol: "sparkle"
            text: "Thinking\u2026"
            font: Theme.font("callout")
            color: Theme.accentInk
        }
    }
    TextEdit {
        id: answerText
        objectName: "answer"
        visible: turn.shownText.length > 0
        width: turn.width
        text: visible ? Ask.renderAnswer(turn.shownText, Theme.accentInk, Theme.linkInk, 14) : ""
        textFormat: TextEdit.RichText
        wrapMode: TextEdit.Wrap
        readOnly: true
        selectByMouse: true
        font: Theme.font("body")
        color: Theme.ink
        selectionColor: Qt.rgba(Theme.systemAccent.r, Theme.systemAccent.g, Theme.systemAccent.b, 0.35)
        selectedTextColor: Theme.ink
        onLinkActivated: link => Ask.openLink(turn.index, link)

        HoverHandler {
            cursorShape: answerText.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.IBeamCursor
        }
    }

    // MARK: Error
    TightLabel {
        objectName: "error"
        visible: turn.error.length > 0
        width: Math.min(implicitWidth, turn.width)
        symbol: "exclamationmark.triangle.fill"
        text: turn.error
        font: Theme.font("callout")
        color: Theme.warningInk
    }

    // MARK: Sources
    Flow {
        objectName: "chips"
        visible: turn.done && turn.chips.length > 0
        width: turn.width
        spacing: Theme.spacingCompact
        Repeater {
            model: turn.done ? turn.chips : []
            CitationChip {
                required property var modelData
                objectName: "chip:" + modelData.number
                citation: modelData
                number: modelData.number
                action: () => Ask.openCitation(turn.index, modelData.number)
            }
        }
    }
}
