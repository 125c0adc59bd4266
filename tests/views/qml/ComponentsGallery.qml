import QtQuick
import QtQuick.Window
import Ondrel.Views

// Every shared view but the file views, in the states their rules name.
Window {
    id: window
    width: 1280
    height: 1120
    visible: true
    color: Theme.background

    property bool settled: true

    Flow {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 28

        Column {
            spacing: 10
            width: 380
            Label { text: "Card, padding 16 · padding 0" }
            Card {
                width: 380
                padding: 16
                Text { text: "Padded content on a card"; font: Theme.font("body"); color: Theme.ink }
            }
            Card {
                width: 380
                padding: 0
                Rectangle { width: 120; height: 30; color: Theme.coral }
            }
            Label { text: "PageHeader with subtitle and trailing" }
            PageHeader {
                width: 380
                title: "Documents"
                subtitle: "1,204 files · 3.2 GB"
                Chip { label: "Grid"; symbol: "square.grid.2x2"; tint: Theme.blue }
            }
            Label { text: "PageHeader, title alone" }
            PageHeader { width: 380; title: "Recents" }
            Label { text: "SectionHeader with subtitle and trailing" }
            SectionHeader {
                width: 380
                title: "Recent files"
                subtitle: "Opened this week"
                Text { text: "See all"; font: Theme.font("callout"); color: Theme.accent }
            }
            Label { text: "SectionHeader, title alone" }
            SectionHeader { width: 380; title: "Downloaded from" }
        }

        Column {
            spacing: 10
            Label { text: "KindIcon 40 · 28" }
            Row {
                spacing: 14
                Repeater {
                    model: ["image", "video", "audio", "document", "archive", "app", "other"]
                    KindIcon { required property string modelData; kind: modelData; size: 40 }
                }
            }
            Row {
                spacing: 14
                Repeater {
                    model: ["image", "video", "audio", "document", "archive", "app", "other"]
                    KindIcon { required property string modelData; kind: modelData; size: 28 }
                }
            }
            Label { text: "SourceIcon 32: gmail, github, slack, drive, web, unknown" }
            Row {
                spacing: 14
                Repeater {
                    model: ["gmail", "github", "slack", "drive", "web:example.org", "mystery"]
                    SourceIcon { required property string modelData; sourceID: modelData; size: 32 }
                }
            }
            Label { text: "SourceBadge" }
            Flow {
                width: 440
                spacing: 8
                Repeater {
                    model: ["gmail", "chatgpt", "whatsapp", "web:news.example.org", "mystery-id"]
                    SourceBadge { required property string modelData; sourceID: modelData }
                }
            }
            Label { text: "AIBadge" }
            AIBadge { text: "Best matches" }
            Label { text: "Chip: label · symbol · remove · both" }
            Row {
                spacing: 8
                Chip { label: "PDF"; tint: Theme.blue }
                Chip { label: "Last week"; symbol: "calendar"; tint: Theme.teal }
                Chip { label: "Over 5 MB"; tint: Theme.amber; removeAction: function() {} }
                Chip { label: "Gmail"; symbol: "envelope.fill"; tint: Theme.coral; removeAction: function() {} }
            }
            Label { text: "SuggestionChip" }
            Row {
                spacing: 8
                SuggestionChip { text: "pdfs from last week"; action: function() {} }
                SuggestionChip { text: "screenshots over 2 mb"; action: function() {} }
            }
        }

        Column {
            spacing: 10
            width: 380
            Label { text: "EmptyStateView with a button" }
            Rectangle {
                width: 380; height: 250; radius: 12
                color: "transparent"; border.color: Theme.border
                EmptyStateView {
                    anchors.fill: parent
                    symbol: "magnifyingglass"
                    title: "No results"
                    message: "Try other words, or a filter such as \"pdfs from last week\"."
                    actionTitle: "Clear Search"
                    action: function() {}
                }
            }
            Label { text: "EmptyStateView, action title without action" }
            Rectangle {
                width: 380; height: 200; radius: 12
                color: "transparent"; border.color: Theme.border
                EmptyStateView {
                    anchors.fill: parent
                    symbol: "square.and.arrow.down"
                    title: "Nothing here yet"
                    message: "Files appear here as soon as they are indexed."
                    actionTitle: "Rescan"
                }
            }
        }

        Column {
            spacing: 10
            Label { text: "ShimmerOrNot active · inactive" }
            ShimmerOrNot {
                active: true
                TightLabel { symbol: "sparkle"; text: "Claude is reading your request…"; color: Theme.accent }
            }
            ShimmerOrNot {
                active: false
                TightLabel { symbol: "sparkle"; text: "Ranking the best matches…"; color: Theme.accent }
            }
            Label { text: "PulsingDot beside text" }
            Row {
                spacing: 8
                PulsingDot { anchors.verticalCenter: parent.verticalCenter; color: Theme.recording }
                Text { text: "Recording"; font: Theme.font("callout"); color: Theme.ink }
            }
            Label { text: "LevelBars 0 · 0.2 · 0.21 · 0.5 · 1 · -1 · NaN" }
            Row {
                spacing: 16
                Repeater {
                    model: [0, 0.2, 0.21, 0.5, 1, -1, NaN]
                    LevelBars { required property var modelData; level: modelData; tint: Theme.speakerMe }
                }
            }
            Label { text: "TightLabel" }
            TightLabel { symbol: "sparkle"; text: "Mentions the invoice total"; color: Theme.accent }
        }
    }
}
