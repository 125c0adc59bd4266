import QtQuick

// The detail area: the screen of the destination selected in the sidebar.
// A library destination gets a file browser of its own, kept while the
// selection stays on it and made anew for any other destination.
Item {
    id: detail

    // The Ask screen's starter questions.
    readonly property var starters: [
        "What's the usage rate on my electricity plan?",
        "What did we decide in my last meeting?",
        "When does my lease end?",
        "What did I download from Gmail this week?"
    ]

    // What the selection shows: a screen's name, or "library:" and the destination.
    function routeFor(id) {
        switch (id) {
        case "":
        case "home":
            return "home"
        case "search":
        case "ask":
        case "sources":
        case "duplicates":
        case "cleanup":
        case "meetings":
            return id
        }
        return "library:" + id
    }

    readonly property string route: routeFor(App.selectionID)
    // The destination of the browser shown; set when the route changes only.
    property string libraryID: ""
    property string shownRoute: ""

    function show() {
        if (route === shownRoute)
            return
        shownRoute = route
        const library = route.startsWith("library:")
        libraryID = library ? route.slice("library:".length) : ""
        // Set to none first: a different library destination must not keep the old browser.
        loader.sourceComponent = undefined
        loader.sourceComponent = library ? libraryScreen : (screens[route] || homeScreen)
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
        ScreenPlaceholder {
            objectName: "screen:home"
            itemID: "home"
        }
    }
    Component {
        id: searchScreen
        ScreenPlaceholder {
            objectName: "screen:search"
            itemID: "search"
        }
    }
    Component {
        id: askScreen
        ScreenPlaceholder {
            objectName: "screen:ask"
            itemID: "ask"
            suggestions: detail.starters
        }
    }
    Component {
        id: sourcesScreen
        ScreenPlaceholder {
            objectName: "screen:sources"
            itemID: "sources"
        }
    }
    Component {
        id: duplicatesScreen
        ScreenPlaceholder {
            objectName: "screen:duplicates"
            itemID: "duplicates"
        }
    }
    Component {
        id: cleanupScreen
        ScreenPlaceholder {
            objectName: "screen:cleanup"
            itemID: "cleanup"
        }
    }
    Component {
        id: meetingsScreen
        ScreenPlaceholder {
            objectName: "screen:meetings"
            itemID: "meetings"
        }
    }
    Component {
        id: libraryScreen
        ScreenPlaceholder {
            objectName: "screen:library"
            itemID: detail.libraryID
        }
    }
}
