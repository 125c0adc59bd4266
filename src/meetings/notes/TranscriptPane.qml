import QtQuick
import QtQuick.Controls
import Ondrel.Views
import Ondrel.Meetings

// The Transcript tab: each final line with its speaker and time, then the
// recorder's partial lines of this meeting in italics, following the newest
// text to the bottom; before the first words, whether it is listening.
Item {
    id: pane

    readonly property var transcript: Meetings.transcript
    readonly property bool empty: list.count === 0

    Column {
        objectName: "transcriptEmpty"
        anchors.centerIn: parent
        width: Math.min(parent.width, 340)
        visible: pane.empty
        spacing: Theme.spacingLoose

        SymbolImage {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "waveform"
            tint: Theme.tertiaryInk
            symbolSize: 32
        }
        Text {
            objectName: "transcriptEmptyTitle"
            width: parent.width
            text: Meetings.transcriptEmptyTitle
            textFormat: Text.PlainText
            font: Theme.font("title3", Font.DemiBold)
            color: Theme.ink
            horizontalAlignment: Text.AlignHCenter
        }
        Text {
            width: parent.width
            objectName: "transcriptEmptyText"
            text: Meetings.transcriptEmptyText
            textFormat: Text.PlainText
            font: Theme.font("callout")
            color: Theme.secondaryInk
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }

    ListView {
        id: list
        objectName: "transcriptList"
        anchors.fill: parent
        visible: !pane.empty
        clip: true
        model: pane.transcript
        spacing: Theme.spacingLoose
        topMargin: 4
        bottomMargin: 4
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        // Shown for good only while there is more than fits.
        ScrollBar.vertical: ScrollBar {
            objectName: "transcriptScrollBar"
            policy: list.contentHeight + list.topMargin + list.bottomMargin > list.height ? ScrollBar.AlwaysOn
                                                                                         : ScrollBar.AsNeeded
        }

        delegate: Item {
            id: line
            required property string speaker
            required property string speakerLabel
            required property string time
            required property string text
            required property bool isVolatile

            width: ListView.view ? ListView.view.width - 12 : 0
            height: Math.max(lineText.y + lineText.height + (timeText.visible ? 2 + timeText.height : 0), speakerText.height)

            Text {
                id: speakerText
                width: 42
                y: lineText.baselineOffset - baselineOffset
                text: line.speakerLabel
                textFormat: Text.PlainText
                font: Theme.font("caption", Font.Bold)
                color: line.speaker === "me" ? Theme.speakerMeInk : Theme.speakerThemInk
            }
            TextEdit {
                id: lineText
                x: 42 + 10
                width: line.width - x
                text: line.text
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                font.family: Theme.font("body").family
                font.pixelSize: Theme.font("body").pixelSize
                font.italic: line.isVolatile
                color: line.isVolatile ? Theme.secondaryInk : Theme.ink
                wrapMode: TextEdit.Wrap
            }
            Text {
                id: timeText
                x: lineText.x
                y: lineText.y + lineText.height + 2
                visible: line.time.length > 0
                text: line.time
                textFormat: Text.PlainText
                font: Theme.font("caption2")
                color: Theme.tertiaryInk
            }
        }

        // The very end, bottom margin included (positionViewAtEnd leaves it
        // out), once the last rows are built.
        function toEnd() {
            positionViewAtEnd()
            contentY = Math.max(originY - topMargin, contentHeight + originY + bottomMargin - height)
        }

        // Follows the newest text: animated for a new final line, at once
        // for a partial one; nothing when the tab is first shown.
        Connections {
            target: pane.transcript
            function onSegmentCountChanged() { followTimer.animated = true; followTimer.restart() }
            function onPartialsChanged() { followTimer.restart() }
        }
        Timer {
            id: followTimer
            property bool animated: false
            interval: 0
            onTriggered: {
                if (animated) {
                    scrollAnimation.to = Math.max(list.originY - list.topMargin,
                                                  list.contentHeight + list.originY + list.bottomMargin - list.height)
                    scrollAnimation.restart()
                } else {
                    list.toEnd()
                }
                animated = false
            }
        }
        NumberAnimation {
            id: scrollAnimation
            target: list
            property: "contentY"
            duration: 250
            easing.type: Easing.InOutQuad
            // The rows are built lazily, so the end aimed at was an estimate.
            onFinished: list.toEnd()
        }
    }
}
