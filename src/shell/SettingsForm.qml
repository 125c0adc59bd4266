import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ondrel.Views

// A settings tab: its sections one under another, scrolling when they are
// taller than the window.
ScrollView {
    id: form

    default property alias sections: column.data

    contentWidth: availableWidth
    contentHeight: column.implicitHeight + 36
    clip: true

    ColumnLayout {
        id: column
        x: 20
        y: 18
        width: form.availableWidth - 40
        spacing: 18
    }
}
