import QtQuick
import QtQuick.Controls

ApplicationWindow {
    width: 1100
    height: 720
    visible: true
    title: "Corvath Ondrel"

    Label {
        anchors.centerIn: parent
        text: databaseError.length > 0 ? databaseError : "Corvath Ondrel"
        textFormat: Text.PlainText
    }
}
