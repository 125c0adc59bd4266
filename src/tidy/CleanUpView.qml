pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Ondrel.Views
import Ondrel.Tidy

// The Clean Up screen: the library's clean-up suggestions as category cards
// that open into their files with checkboxes, and the confirmation before
// the ticked files of a category go to the Trash. Fresh suggestions are
// asked for each time it is shown, on Refresh and after each move.
Item {
    id: screen

    readonly property CleanUpScreenModel cleanUp: Tidy.cleanUp()

    function askToTrash() {
        if (screen.cleanUp.confirmTrash())
            confirmation.open()
    }

    Flickable {
        id: scroller
        objectName: "cleanUpScroller"
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: column.height + 56
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            objectName: "cleanUpScrollBar"
            policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }

        Column {
            id: column
            // At the indent and height of every screen's title.
            width: Math.min(980, scroller.width - 2 * Theme.pageMargin)
            x: Theme.pageMargin
            y: Theme.contentMargin
            spacing: 18

            PageHeader {
                width: parent.width
                title: "Clean Up"
                subtitle: screen.cleanUp.subtitle

                GlassButton {
                    objectName: "cleanUpRefresh"
                    text: "Refresh"
                    symbol: "arrow.clockwise"
                    onClicked: screen.cleanUp.refresh()
                }
            }

            Text {
                width: parent.width
                text: "Suggestions are based on file age and when you last opened things. Everything goes to the Trash, so you can change your mind."
                textFormat: Text.PlainText
                font: Theme.font("callout")
                color: Theme.secondaryInk
                wrapMode: Text.Wrap
            }

            EmptyStateView {
                objectName: "cleanUpEmpty"
                width: parent.width
                // The rest of the page, margins kept: nothing to scroll.
                height: Math.max(320, scroller.height - y - 56)
                visible: !screen.cleanUp.hasCategories
                symbol: "sparkles"
                title: "All tidy"
                message: screen.cleanUp.emptyMessage
            }

            Repeater {
                model: screen.cleanUp.categories

                CleanUpCategoryCard {
                    width: column.width
                    cleanUp: screen.cleanUp
                    onTrashRequested: screen.askToTrash()
                }
            }
        }
    }

    Confirmation {
        id: confirmation
        objectName: "trashConfirmation"
        title: screen.cleanUp.confirmTitle
        message: screen.cleanUp.confirmMessage
        onConfirmed: screen.cleanUp.trashPending()
    }
}
