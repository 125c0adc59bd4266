import QtQuick
import Ondrel.Views
import Ondrel.Home

// The three insight cards: Clean Up, Duplicates and Meetings.
Column {
    id: insights
    objectName: "insights"
    spacing: Theme.spacingWide

    InsightCard {
        objectName: "insight:cleanup"
        width: insights.width
        symbol: "wand.and.sparkles"
        tint: Theme.teal
        title: "Clean Up"
        value: Home.cleanUpValue
        detail: Home.cleanUpDetail
        onClicked: Home.openCleanUp()
    }
    InsightCard {
        objectName: "insight:duplicates"
        width: insights.width
        symbol: "square.on.square.fill"
        tint: Theme.violet
        title: "Duplicates"
        value: Home.duplicatesValue
        detail: Home.duplicatesDetail
        onClicked: Home.openDuplicates()
    }
    InsightCard {
        objectName: "insight:meetings"
        width: insights.width
        symbol: "waveform"
        tint: Theme.recording
        title: "Meetings"
        value: Home.meetingsValue
        detail: Home.meetingsDetail
        onClicked: Home.openMeetings()
    }
}
