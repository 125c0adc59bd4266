import QtQuick
import Ondrel.Views

// A titled block of the inspector: the title in small capitals over its content.
Column {
    id: section

    property string title

    spacing: Theme.spacingRelaxed

    Text {
        text: section.title.toUpperCase()
        textFormat: Text.PlainText
        font: Theme.font("caption", Font.DemiBold)
        color: Theme.secondaryInk
    }
}
