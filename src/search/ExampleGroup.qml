import QtQuick
import Ondrel.Views
import Ondrel.Search

// One group of example requests on the empty Search screen: its title and
// symbol over the examples, each of which runs when clicked.
Column {
    id: group

    property string title
    property string symbol
    property var examples: []

    spacing: Theme.spacingNormal

    function use(example) {
        Search.runExample(example)
    }

    Row {
        spacing: Theme.spacingCompact
        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            name: group.symbol
            tint: Theme.secondaryInk
            textStyle: "callout"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: group.title
            textFormat: Text.PlainText
            font: Theme.font("callout", Font.DemiBold)
            color: Theme.secondaryInk
        }
    }

    FlowLayout {
        id: flow
        width: group.width
        spacing: Theme.spacingNormal

        Repeater {
            model: group.examples
            onItemAdded: (index, item) => flow.watch(item)

            SuggestionChip {
                required property string modelData
                objectName: "example:" + modelData
                text: modelData
                action: () => group.use(modelData)
            }
        }
    }
}
