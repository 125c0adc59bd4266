import QtQuick
import Ondrel.Views

// A symbol over a title and a message, centred in the space given: what the
// stand-ins of screens still to come show. Its width never depends on its
// texts, so it lays out in one pass at any size.
Item {
    id: view

    property string symbol
    property string title
    property string message

    Column {
        anchors.centerIn: parent
        width: Math.max(0, Math.min(view.width - 48, 380))
        spacing: Theme.spacingRelaxed

        SymbolImage {
            anchors.horizontalCenter: parent.horizontalCenter
            name: view.symbol
            tint: Theme.tertiaryInk
            symbolSize: 40
        }
        Text {
            width: parent.width
            text: view.title
            textFormat: Text.PlainText
            font: Theme.font("title3", Font.DemiBold)
            color: Theme.ink
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            visible: view.message.length > 0
            text: view.message
            textFormat: Text.PlainText
            font: Theme.font("callout")
            color: Theme.secondaryInk
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
