import QtQuick
import QtQuick.Window
import Ondrel.Views

// A page and a picture, both white, on a white card.
Window {
    width: 300
    height: 160
    visible: true
    color: Theme.surface

    readonly property bool settled: page.ready && picture.ready

    Row {
        x: 20
        y: 20
        spacing: 20
        Thumbnail { id: page; objectName: "page"; file: fixtures.page; size: 120; cornerRadius: 10 }
        Thumbnail { id: picture; objectName: "picture"; file: fixtures.picture; size: 120; cornerRadius: 10 }
    }
}
