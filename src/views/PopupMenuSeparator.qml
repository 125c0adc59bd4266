import QtQuick
import QtQuick.Controls
import Ondrel.Views

// The line between groups of a PopupMenu's rows.
MenuSeparator {
    topPadding: 4
    bottomPadding: 4
    leftPadding: 8
    rightPadding: 8
    contentItem: Rectangle {
        implicitWidth: 180
        implicitHeight: 1
        color: Theme.border
    }
}
