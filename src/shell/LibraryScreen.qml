import QtQuick
import Ondrel.App
import Ondrel.Library

// A library destination's screen: a file browser of its own, made anew for
// every other library destination.
LibraryBrowserView {
    objectName: "screen:library"
    itemID: App.selectionID
    browser: Library.browser(App.selectionID)
    title: App.selectedItem ? App.selectedItem.title : ""
    symbol: App.selectedItem ? App.selectedItem.symbol : ""
}
