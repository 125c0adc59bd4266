import QtQuick
import QtQuick.Controls
import Ondrel.Views

// A choice of one from a list, the one picker of every screen: a capsule as
// the buttons beside it, showing the current choice, whose list opens below
// it on the same raised surface as a PopupMenu. The keys work as in any
// desktop picker: Space opens, the arrows move, Enter chooses, Escape closes.
ComboBox {
    id: picker

    hoverEnabled: true
    font: Theme.font("body")
    leftPadding: 12
    rightPadding: 10 + indicator.width + spacing
    spacing: Theme.spacingCompact
    implicitHeight: 26

    // The list is as wide as its widest row, so that no choice is cut short
    // where the capsule has to elide it.
    readonly property real widestText: {
        let widest = 0
        for (let i = 0; i < count; ++i)
            widest = Math.max(widest, metrics.advanceWidth(textAt(i)))
        return Math.ceil(widest)
    }
    FontMetrics {
        id: metrics
        font: picker.font
    }

    contentItem: Text {
        text: picker.displayText
        textFormat: Text.PlainText
        font: picker.font
        color: Theme.ink
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        opacity: picker.enabled ? 1 : 0.45
    }
    indicator: SymbolImage {
        x: picker.width - width - 10
        y: (picker.height - height) / 2
        name: "chevron.down"
        tint: Theme.secondaryInk
        symbolSize: 11
    }
    background: Rectangle {
        implicitWidth: 110
        implicitHeight: 26
        radius: height / 2
        color: Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b,
                       picker.pressed || picker.popup.visible ? 0.16 : picker.hovered ? 0.11 : 0.07)
        border.width: 1
        border.color: Theme.border

        FocusRing {
            control: picker
            shapeRadius: parent.radius
        }
    }

    // The rows read the model as the toolkit's own pickers do: a role of a
    // list model, a key of a list's maps, or the list's plain strings.
    // qmllint disable unqualified
    delegate: PopupMenuItem {
        width: ListView.view.width
        text: picker.textRole ? (Array.isArray(picker.model) ? modelData[picker.textRole] : model[picker.textRole])
                              : modelData
        current: picker.currentIndex === index
        highlighted: picker.highlightedIndex === index
        hoverEnabled: picker.hoverEnabled
    }
    // qmllint enable unqualified

    popup: Popup {
        objectName: "pickerList"
        y: picker.height + 4
        x: picker.width - width
        // The row's text plus its paddings, check mark and the list's own padding.
        width: Math.min(picker.Window.width - leftMargin - rightMargin,
                        Math.max(picker.width, 170, picker.widestText + 58 + leftPadding + rightPadding))
        height: Math.min(contentItem.implicitHeight + topPadding + bottomPadding,
                         picker.Window.height - topMargin - bottomMargin)
        topMargin: 6
        bottomMargin: 6
        leftMargin: 6
        rightMargin: 6
        padding: 5

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: picker.delegateModel
            currentIndex: picker.highlightedIndex
            highlightMoveDuration: 0
            highlightRangeMode: ListView.ApplyRange

            ScrollIndicator.vertical: ScrollIndicator {}
        }
        background: PopupSurface {}
    }
}
