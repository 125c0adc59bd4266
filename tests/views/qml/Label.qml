import QtQuick
import Ondrel.Views

// A caption naming the state shown below it.
Text {
    textFormat: Text.PlainText
    font: Theme.font("caption", Font.DemiBold)
    color: Theme.secondaryInk
}
