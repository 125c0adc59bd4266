import QtQuick
import Ondrel.App
import Ondrel.Views

// The detail area: the screen of the destination selected in the sidebar.
// A library destination gets a file browser of its own, kept while the
// selection stays on it and made anew for any other destination. A screen's
// QML is read when it is first shown: a window starts with Home alone.
Item {
    id: detail

    // What the selection shows: a fixed screen, or for a library
    // destination its own browser, so the destination's id is in the route.
    readonly property var selection: App.selectedItem
    readonly property bool library: selection ? selection.isLibrary : false
    readonly property int screen: selection ? selection.screenID : ScreenID.Home
    readonly property string route: library ? "library:" + selection.id : "screen:" + screen
    property string shownRoute: ""

    // A screen's file in its module, or in the shell's for the screens that
    // carry the window's own settings.
    function screenFile(module, name) {
        return "qrc:/qt/qml/Ondrel/" + module + "/" + name + ".qml"
    }

    function show() {
        if (route === shownRoute)
            return
        shownRoute = route
        // Set to none first: a different library destination must not keep the old browser.
        loader.source = ""
        if (library) {
            loader.setSource(screenFile("Shell", "LibraryScreen"))
            return
        }
        switch (screen) {
        case ScreenID.Search:
            loader.setSource(screenFile("Search", "SearchView"))
            break
        case ScreenID.Ask:
            loader.setSource(screenFile("Shell", "AskScreen"))
            break
        case ScreenID.Sources:
            loader.setSource(screenFile("Library", "SourcesView"), { objectName: "screen:sources" })
            break
        case ScreenID.Duplicates:
            loader.setSource(screenFile("Tidy", "DuplicatesView"), { objectName: "screen:duplicates" })
            break
        case ScreenID.Cleanup:
            loader.setSource(screenFile("Tidy", "CleanUpView"), { objectName: "screen:cleanup" })
            break
        case ScreenID.Meetings:
            loader.setSource(screenFile("Meetings", "MeetingsView"))
            break
        default:
            loader.setSource(screenFile("Home", "HomeView"))
        }
    }

    onRouteChanged: show()
    Component.onCompleted: show()

    Loader {
        id: loader
        objectName: "screenLoader"
        anchors.fill: parent
    }
}
