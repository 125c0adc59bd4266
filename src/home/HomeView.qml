import QtQuick
import QtQuick.Controls
import Ondrel.Views
import Ondrel.Home

// The Home destination: the greeting and how much is indexed, the search
// field with its examples, then the summary cards (those below the fold made
// after the window's first frame). Every value comes from
// the singleton `Home`; the screen itself only asks for fresh clean-up
// suggestions each time it comes into view.
Flickable {
    id: screen
    objectName: "screen:home"

    contentWidth: width
    contentHeight: column.height
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.vertical: ScrollBar {
        policy: screen.contentHeight > screen.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
    }

    Component.onCompleted: Home.appeared()

    // The recent files are drawn only while some of their card is scrolled into sight.
    Binding {
        target: recents.item
        property: "inSight"
        value: recents.y < screen.contentY + screen.height && recents.y + recents.height > screen.contentY
    }

    Column {
        id: column
        objectName: "homeColumn"
        width: Math.min(1180, screen.width)
        x: Math.max(0, (screen.width - width) / 2)
        leftPadding: 36
        rightPadding: 36
        topPadding: 30
        bottomPadding: 30
        spacing: 28

        readonly property real inner: Math.max(0, width - leftPadding - rightPadding)

        Column {
            width: column.inner
            spacing: Theme.spacingCompact
            Text {
                objectName: "greeting"
                width: parent.width
                // Read again whenever the header's figures change: the hour's band follows.
                text: { Home.subtitle; return Home.greeting() }
                textFormat: Text.PlainText
                font: Theme.heroFont
                color: Theme.ink
                elide: Text.ElideRight
            }
            Text {
                objectName: "subtitle"
                width: parent.width
                text: Home.subtitle
                textFormat: Text.PlainText
                font: Theme.font("title3")
                color: Theme.secondaryInk
                elide: Text.ElideRight
            }
        }

        HeroSearch {
            width: column.inner
            suggestions: Home.suggestions
        }

        CategoryGrid {
            width: column.inner
        }

        Row {
            width: column.inner
            spacing: 18
            StorageCard {
                width: Math.max(0, column.inner - 18 - insights.width)
            }
            InsightsColumn {
                id: insights
                width: 320
            }
        }

        // Below the fold: made once the window's first frame is on screen.
        Loader {
            id: recents
            width: column.inner
            active: Views.firstFrameShown
            sourceComponent: RecentsCard {}
        }

        Loader {
            width: column.inner
            visible: Home.sources.length > 0
            active: Views.firstFrameShown
            sourceComponent: SourcesStrip {}
        }
    }
}
