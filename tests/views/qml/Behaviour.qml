import QtQuick
import QtQuick.Window
import Ondrel.Views

// Shared views in the states whose behaviour the tests check, found by objectName.
Window {
    width: 700
    height: 900
    visible: true
    color: Theme.background

    property int removed: 0
    property int suggested: 0
    property int emptyActions: 0

    Column {
        spacing: 10

        Row {
            spacing: 10
            Chip { objectName: "chipRemovable"; label: "PDF"; tint: Theme.blue; removeAction: function() { removed++ } }
            Chip { objectName: "chipPlain"; label: "PDF"; tint: Theme.blue }
            SuggestionChip { objectName: "suggestion"; text: "pdfs from last week"; action: function() { suggested++ } }
            PulsingDot { objectName: "dot" }
            LevelBars { objectName: "levelOneFifth"; level: 0.2 }
            LevelBars { objectName: "levelJustOver"; level: 0.21 }
            LevelBars { objectName: "levelNaN"; level: NaN }
        }
        Row {
            spacing: 10
            EmptyStateView { objectName: "emptyBoth"; width: 200; height: 150; symbol: "magnifyingglass"; title: "T"; message: "M"; actionTitle: "Go"; action: function() { emptyActions++ } }
            EmptyStateView { objectName: "emptyTitleOnly"; width: 200; height: 150; symbol: "magnifyingglass"; title: "T"; message: "M"; actionTitle: "Go" }
            EmptyStateView { objectName: "emptyActionOnly"; width: 200; height: 150; symbol: "magnifyingglass"; title: "T"; message: "M"; action: function() {} }
        }
        SectionHeader { objectName: "sectionAlone"; width: 300; title: "Recent files" }
        SectionHeader { objectName: "sectionWithSubtitle"; width: 300; title: "Recent files"; subtitle: "This week" }
        PageHeader { objectName: "pageAlone"; width: 300; title: "Recents" }
        PageHeader { objectName: "pageWithSubtitle"; width: 300; title: "Recents"; subtitle: "12 files" }
        PageHeader {
            objectName: "pageBesideTools"; width: 700; title: "Documents"; subtitle: "11 items \u00b7 150 KB"
            Item { width: 360; height: 26 }
        }
        PageHeader {
            objectName: "pageOverTools"; width: 408; title: "Documents"; subtitle: "11 items \u00b7 150 KB"
            Item { width: 360; height: 26 }
        }
        Row {
            spacing: 10
            ShimmerOrNot { objectName: "shimmerOff"; active: false; Text { text: "Thinking…"; color: Theme.accent } }
            ShimmerOrNot { objectName: "shimmerOn"; active: true; Text { text: "Thinking…"; color: Theme.accent } }
        }
        Row {
            spacing: 10
            GlassButton { objectName: "redGlassButton"; text: "Move to Trash"; symbol: "trash"; prominent: true; tint: Theme.recording }
            Confirmation { objectName: "redConfirmation"; title: "Move 2 files to the Trash?"; message: "4 KB will be freed." }
        }
        Row {
            spacing: 10
            Thumbnail { objectName: "thumbnailMissing"; file: fixtures.missing; size: 128; cornerRadius: 10 }
            FileTile { objectName: "tile"; file: fixtures.missing; size: 64 }
            FileResultRow { objectName: "row"; width: 300; hit: fixtures.bareHit }
        }
    }
}
