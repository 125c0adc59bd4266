import QtQuick
import Ondrel.App
import Ondrel.Shell
import Ondrel.Library
import Ondrel.Home
import Ondrel.Tidy
import Ondrel.Ask
import Ondrel.Meetings
import Ondrel.Search

// The detail area: the screen of the destination selected in the sidebar.
// A library destination gets a file browser of its own, kept while the
// selection stays on it and made anew for any other destination.
Item {
    id: detail

    // What the selection shows: its screen's name, or for a library
    // destination "library:" and the destination's id.
    readonly property var selection: App.selectedItem
    readonly property string route: !selection ? "home"
                                    : selection.screen === "library" ? "library:" + selection.id : selection.screen
    property string shownRoute: ""

    function show() {
        if (route === shownRoute)
            return
        shownRoute = route
        // Set to none first: a different library destination must not keep the old browser.
        loader.sourceComponent = undefined
        loader.sourceComponent = route.startsWith("library:") ? libraryScreen : (screens[route] || homeScreen)
    }

    readonly property var screens: ({
        home: homeScreen,
        search: searchScreen,
        ask: askScreen,
        sources: sourcesScreen,
        duplicates: duplicatesScreen,
        cleanup: cleanupScreen,
        meetings: meetingsScreen
    })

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
