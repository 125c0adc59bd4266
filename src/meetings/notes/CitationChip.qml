import QtQuick
import QtQuick.Controls
import Ondrel.Views
import Ondrel.Meetings

// The capsule naming one source of an AI answer: its number when it has one,
// a symbol for its kind and its title on one line; the tooltip is the
// source's detail line, and a click runs `action`.
Item {
    id: chip

    // The cited source: an object with `kind` ("file", "note" or
    // "transcript"), `title` and `detail` (a citation item).
    property var citation: ({})
    // The source number shown first; none when below 1 (live answers).
    property int number: 0
    // A function run on a click.
    property var action: null
    // The widest the chip grows before its title is cut off.
    property real maximumWidth: 280

    readonly property string kind: citation && citation.kind ? String(citation.kind) : "file"
    readonly property string title: citation && citation.title ? String(citation.title) : ""
    readonly property string detail: citation && citation.detail ? String(citation.detail) : ""
    readonly property string numberText: MeetingTexts.citationNumber(number)
    readonly property alias hovered: button.hovered

    // A click, by pointer or key; runs `action`.
    signal clicked()

    implicitWidth: Math.min(maximumWidth, label.implicitWidth + 16)
    implicitHeight: label.implicitHeight + 8

    onClicked: {
        const run = chip.action
        if (typeof run === "function")
            run()
    }

    AbstractButton {
        id: button
        anchors.fill: parent
        hoverEnabled: true
        focusPolicy: Qt.TabFocus
        Accessible.name: (chip.numberText.length > 0 ? chip.numberText + " " : "") + chip.title
        Accessible.description: chip.detail
        HelpTip {
            shown: button.hovered
            text: chip.detail
        }
        background: Rectangle {
            radius: height / 2
            color: button.down ? Qt.darker(Theme.subtleFill, 1.2) : Theme.subtleFill
            border.width: 1
            border.color: Theme.border

            FocusRing {
                control: button
                shapeRadius: parent.radius
            }
        }
        onClicked: chip.clicked()
    }

    Item {
        id: label
        x: 8
        y: 4
        width: Math.max(0, chip.width - 16)
        height: Math.max(0, chip.height - 8)
        implicitWidth: numberLabel.width + icon.width + titleLabel.implicitWidth + (chip.numberText.length > 0 ? 10 : 5)
        implicitHeight: Math.max(titleLabel.implicitHeight, icon.height)

        Text {
            id: numberLabel
            objectName: "citationNumber"
            anchors.verticalCenter: parent.verticalCenter
            visible: chip.numberText.length > 0
            // Not from `visible`: that follows the ancestors too, and a
            // chip shown late would lay itself out again in a loop.
            width: chip.numberText.length > 0 ? implicitWidth : 0
            text: chip.numberText
            textFormat: Text.PlainText
            font: Theme.font("caption2", Font.Bold)
            color: Theme.accentInk
        }
        SymbolImage {
            id: icon
            objectName: "citationSymbol"
            x: chip.numberText.length > 0 ? numberLabel.width + 5 : 0
            anchors.verticalCenter: parent.verticalCenter
            name: MeetingTexts.citationSymbol(chip.kind)
            tint: Theme.ink
            textStyle: "caption2"
        }
        Text {
            id: titleLabel
            objectName: "citationTitle"
            x: icon.x + icon.width + 5
            width: Math.max(0, label.width - x)
            anchors.verticalCenter: parent.verticalCenter
            text: chip.title
            textFormat: Text.PlainText
            font: Theme.font("caption", Font.Medium)
            color: Theme.ink
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
}
