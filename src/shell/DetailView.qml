import QtQuick
import Ondrel.App
import Ondrel.Shell
import Ondrel.Library
import Ondrel.Home
import Ondrel.Tidy
import Ondrel.Ask
import Ondrel.Meetings
import Ondrel.Search
import Ondrel.Views

// The detail area: the screen of the destination selected in the sidebar.
// A library destination gets a file browser of its own, kept while the
// selection stays on it and made anew for any other destination.
Item {
    id: detail

    // What the selection shows: a fixed screen, or for a library
    // destination its own browser, so the destination's id is in the route.
    readonly property var selection: App.selectedItem
    readonly property bool library: selection ? selection.isLibrary : false
    readonly property int screen: selection ? selection.screenID : ScreenID.Home
    readonly property string route: library ? "library:" + selection.id : "screen:" + screen
    property string shownRoute: ""

    function show() {
        if (route === shownRoute)
            return
        shownRoute = route
        // Set to none first: a different library destination must not keep the old browser.
        loader.sourceComponent = undefined
        loader.sourceComponent = library ? libraryScreen : screenOf(screen)
    }

    function screenOf(id) {
        switch (id) {
        case ScreenID.Search:
            return searchScreen
        case ScreenID.Ask:
            return askScreen
        case ScreenID.Sources:
            return sourcesScreen
        case ScreenID.Duplicates:
            return duplicatesScreen
        case ScreenID.Cleanup:
            return cleanupScreen
        case ScreenID.Meetings:
            return meetingsScreen
        default:
            return homeScreen
        }
    }

    onRouteChanged: show()
    Component.onCompleted: show()

    Loader {
        id: loader
        objectName: "screenLoader"
        anchors.fill: parent
    }

    Component {
        id: homeScreen
        HomeView {}
    }
    Component {
        id: searchScreen
        SearchView {}
    }
    Component {
        id: askScreen
        AskView {
            // The Ask screen's starter questions.
            starters: [
                "What's the usage rate on my electricity plan?",
                "What did we decide in my last meeting?",
                "When does my lease end?",
                "What did I download from Gmail this week?"
            ]
            // The key is Claude's setting: Settings opens on it.
            onSettingsRequested: Commands.settingsTab("Claude")
        }
    }
    Component {
        id: sourcesScreen
        SourcesView {
            objectName: "screen:sources"
        }
    }
    Component {
        id: duplicatesScreen
        DuplicatesView {
            objectName: "screen:duplicates"
        }
    }
    Component {
        id: cleanupScreen
        CleanUpView {
            objectName: "screen:cleanup"
        }
    }
    Component {
        id: meetingsScreen
        MeetingsView {}
    }
    Component {
        id: libraryScreen
        LibraryBrowserView {
            objectName: "screen:library"
            // A browser is made anew for every other library destination.
            itemID: App.selectionID
            browser: Library.browser(App.selectionID)
            title: App.selectedItem ? App.selectedItem.title : ""
            symbol: App.selectedItem ? App.selectedItem.symbol : ""
        }
    }
}
