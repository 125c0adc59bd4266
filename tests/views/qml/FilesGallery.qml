import QtQuick
import QtQuick.Window
import Ondrel.Views

// Thumbnails, file tiles and search-result rows in the states their rules name.
Window {
    id: window
    width: 1280
    height: 1180
    visible: true
    color: Theme.background

    // Every thumbnail that can have a picture has it.
    readonly property bool settled: pngThumb.ready && jpegThumb.ready && pdfThumb.ready && movieThumb.ready

    Column {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 14

        Label { text: "Thumbnail 96: picture · turned JPEG · PDF · movie · missing file · text file · wide picture · size 0 · size NaN" }
        Row {
            spacing: 22
            Thumbnail { id: pngThumb; file: fixtures.png; size: 96; cornerRadius: 10 }
            Thumbnail { id: jpegThumb; file: fixtures.jpeg; size: 96; cornerRadius: 10 }
            Thumbnail { id: pdfThumb; file: fixtures.pdf; size: 96; cornerRadius: 10 }
            Thumbnail { id: movieThumb; file: fixtures.movie; size: 96; cornerRadius: 10 }
            Thumbnail { file: fixtures.missing; size: 96; cornerRadius: 10 }
            Thumbnail { file: fixtures.text; size: 96; cornerRadius: 10 }
            Thumbnail { file: fixtures.wide; size: 96; cornerRadius: 10 }
            Thumbnail { file: fixtures.png; size: 0; cornerRadius: 10 }
            Thumbnail { file: fixtures.png; size: NaN; cornerRadius: 10 }
        }

        Label { text: "FileTile 128: selected · hovered · plain · long name · song · PDF · markup name · right-to-left name" }
        Row {
            spacing: 6
            FileTile { file: fixtures.photo; size: 128; isSelected: true }
            FileTile { objectName: "hoveredTile"; file: fixtures.png; size: 128 }
            FileTile { file: fixtures.jpeg; size: 128 }
            FileTile { file: fixtures.longName; size: 128 }
            FileTile { file: fixtures.song; size: 128 }
            FileTile { file: fixtures.pdf; size: 128 }
            FileTile { file: fixtures.markupName; size: 128 }
            FileTile { file: fixtures.rtlName; size: 128 }
        }

        Label { text: "FileResultRow: reason, snippet and source · selected · name and subtitle only · long name · markup and right-to-left" }
        Column {
            width: 900
            spacing: 8
            Repeater {
                model: fixtures.hits
                FileResultRow {
                    required property var modelData
                    required property int index
                    width: 900
                    hit: modelData
                    isSelected: index === 1
                }
            }
        }
    }
}
