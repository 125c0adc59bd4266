import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A settings tab: its sections one under another, scrolling when they are
// taller than the window.
ScrollView {
    id: form

    default property alias sections: column.data

    contentWidth: availableWidth
    contentHeight: column.implicitHeight + 36
    clip: true
    // Shown whenever there is more below, not only while scrolling.
    ScrollBar.vertical.policy: contentHeight > availableHeight ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff

    ColumnLayout {
        id: column
        x: 20
        y: 18
        width: form.availableWidth - 40
        spacing: 18
    }
}
