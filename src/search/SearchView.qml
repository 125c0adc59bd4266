import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Ondrel.Views
import Ondrel.Search

// The Search destination: one large field over the chips of the current
// reading and a status line, then the examples (nothing typed), the results
// (Claude's best matches above the others) or "No matches". Everything it
// shows comes from the search model; it keeps only the field's focus, and
// the result list which result is chosen.
Item {
    id: screen
    objectName: "screen:search"

    readonly property var search: Search.model
    readonly property bool aiReady: Search.aiSearchEnabled && Search.hasAPIKey
    readonly property bool blankRequest: search.text.replace(/[ \t]/g, "").length === 0
    readonly property bool hasResults: search.results.count > 0 || search.ranked.count > 0

    // Shown, the screen gives its field the keys, unless the person is
    // stepping through the sidebar with them.
    Component.onCompleted: {
        search.prepareReading()
        for (let item = Window.activeFocusItem; item; item = item.parent) {
            if (item.objectName === "sidebar")
                return
        }
        field.forceActiveFocus()
    }

    Connections {
        target: Search
        function onFocusSearchFieldChanged() {
            if (!Search.focusSearchField)
                return
            field.forceActiveFocus()
            Search.focusSearchField = false
        }
    }

    // The control points of an easing curve made of `pieces` cubic pieces
    // through the critically damped spring of response 0.5 s over 0.5 s.
    function springCurve(pieces) {
        const omega = 2 * Math.PI / 0.5
        const at = t => 1 - (1 + omega * t) * Math.exp(-omega * t)
        const slope = t => omega * omega * t * Math.exp(-omega * t)
        const end = at(0.5)
        const points = []
        for (let i = 0; i < pieces; ++i) {
            const t0 = 0.5 * i / pieces
            const t1 = 0.5 * (i + 1) / pieces
            const u0 = i / pieces
            const u1 = (i + 1) / pieces
            const du = u1 - u0
            // Slopes per unit of u: the curve's time runs 0.5 s for u's 1.
            const y0 = at(t0) / end, y1 = at(t1) / end
            const s0 = slope(t0) * 0.5 / end, s1 = slope(t1) * 0.5 / end
            points.push(u0 + du / 3, y0 + s0 * du / 3, u1 - du / 3, y1 - s1 * du / 3,
                        u1, i === pieces - 1 ? 1 : y1)
        }
        return points
    }

    Column {
        id: header
        x: 28
        y: 22
        width: screen.width - 56
        spacing: Theme.spacingWide

        Rectangle {
            id: fieldPlate
            width: parent.width
            height: fieldRow.implicitHeight + 28
            radius: Theme.radiusLarge
            color: Theme.surface
            border.width: field.activeFocus ? 1.5 : 1
            border.color: field.activeFocus ? Qt.rgba(Theme.amber.r, Theme.amber.g, Theme.amber.b, 0.7) : Theme.border

            Row {
                id: fieldRow
                x: 18
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 36
                spacing: Theme.spacingLoose

                SymbolImage {
                    id: fieldSymbol
                    anchors.verticalCenter: parent.verticalCenter
                    name: "sparkle.magnifyingglass"
                    tint: Theme.brand
                    symbolSize: 20
                }
                TextField {
                    id: field
                    objectName: "searchField"
                    anchors.verticalCenter: parent.verticalCenter
                    width: fieldRow.width - fieldSymbol.width - (spinner.visible ? spinner.width + 12 : 0)
                           - (clearButton.visible ? clearButton.width + 12 : 0) - 12
                    text: screen.search.text
                    placeholderText: "Describe what you're looking for"
                    font.pixelSize: 20
                    color: Theme.ink
                    placeholderTextColor: Theme.tertiaryInk
                    leftPadding: 0
                    rightPadding: 0
                    background: Item {}
                    onTextEdited: screen.search.text = text
                    onAccepted: screen.search.submit()
                    Keys.onDownPressed: {
                        results.forceActiveFocus()
                        results.moveSelection(1)
                    }
                }
                BusyIndicator {
                    id: spinner
                    objectName: "searchSpinner"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: screen.search.busy
                    running: visible
                    width: 18
                    height: 18
                    padding: 0
                }
                Item {
                    id: clearButton
                    objectName: "clearButton"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: screen.search.text.length > 0
                    width: 18
                    height: 18
                    SymbolImage {
                        anchors.centerIn: parent
                        name: "xmark.circle.fill"
                        tint: Theme.tertiaryInk
                        symbolSize: 16
                    }
                    TapHandler {
                        onTapped: screen.search.text = ""
                    }
                }
            }
        }

        // The chips keep their identity across changes of the reading, so
        // that a chip that comes grows in, one that goes shrinks away and the
        // others slide over, all on one critically damped spring.
        ListView {
            id: chipRow
            objectName: "chipRow"

            // A critically damped spring of half a second's response,
            // 1 − (1 + ωt)·e^(−ωt) with ω = 2π / 0.5 s, over 0.5 s and
            // scaled to end at 1, as cubic pieces through its values and slopes.
            readonly property var spring: screen.springCurve(6)
            readonly property int springDuration: 500

            visible: screen.search.chips.count > 0
            width: parent.width
            height: 30
            orientation: ListView.Horizontal
            spacing: Theme.spacingNormal
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            model: screen.search.chips

            add: Transition {
                NumberAnimation {
                    properties: "scale"
                    from: 0.00001
                    to: 1
                    duration: chipRow.springDuration
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: chipRow.spring
                }
                NumberAnimation {
                    properties: "opacity"
                    from: 0
                    to: 1
                    duration: chipRow.springDuration
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: chipRow.spring
                }
            }
            remove: Transition {
                NumberAnimation {
                    properties: "scale"
                    to: 0.00001
                    duration: chipRow.springDuration
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: chipRow.spring
                }
                NumberAnimation {
                    properties: "opacity"
                    to: 0
                    duration: chipRow.springDuration
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: chipRow.spring
                }
            }
            displaced: Transition {
                NumberAnimation {
                    properties: "x"
                    duration: chipRow.springDuration
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: chipRow.spring
                }
                // A chip caught mid-way by another change still ends whole.
                NumberAnimation {
                    properties: "scale,opacity"
                    to: 1
                    duration: chipRow.springDuration
                }
            }

            delegate: Chip {
                id: chipItem

                // A chip on its way out keeps the face it last had.
                required property var chip

                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                objectName: "chip:" + (chip.facet || "") + ":" + (chip.value || "")
                label: chip.label || ""
                symbol: chip.symbol || ""
                tint: Theme.dark ? (chip.dark || Theme.accent) : (chip.light || Theme.accent)
                removeAction: () => screen.search.removeChip(chipItem.chip)
            }
        }

        Item {
            id: status
            objectName: "statusRow"
            width: parent.width
            height: Math.max(readingLabel.visible ? readingLabel.implicitHeight : 0,
                             failedRow.visible ? failedRow.implicitHeight : 0,
                             understoodRow.visible ? understoodRow.implicitHeight : 0,
                             hintRow.visible ? hintRow.implicitHeight : 0)

            ShimmerOrNot {
                id: readingLabel
                objectName: "readingStatus"
                visible: screen.search.phase === "understanding" || screen.search.phase === "ranking"
                active: visible
                implicitWidth: readingRow.implicitWidth
                implicitHeight: readingRow.implicitHeight
                Row {
                    id: readingRow
                    spacing: Theme.spacingCompact
                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "sparkle"
                        tint: Theme.brand
                        textStyle: "callout"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: screen.search.phase === "ranking" ? "Ranking the best matches…" : "Claude is reading your request…"
                        font: Theme.font("callout")
                        color: Theme.accentInk
                    }
                }
            }

            Row {
                id: failedRow
                objectName: "failedStatus"
                visible: screen.search.phase === "failed"
                spacing: Theme.spacingNormal
                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "exclamationmark.triangle.fill"
                    tint: Theme.amber
                    textStyle: "callout"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, status.width - 80)
                    text: screen.search.failureMessage
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Theme.font("callout")
                    color: Theme.warningInk
                }
                Text {
                    objectName: "retryButton"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Retry"
                    font: Theme.font("callout", Font.Medium)
                    color: Theme.accentInk
                    TapHandler {
                        onTapped: screen.search.retry()
                    }
                }
            }

            Row {
                id: understoodRow
                objectName: "understoodStatus"
                visible: !readingLabel.visible && !failedRow.visible && screen.search.aiAnswered
                         && screen.search.summary.length > 0
                spacing: Theme.spacingNormal
                AIBadge {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Understood by Claude"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, status.width - 180)
                    text: screen.search.summary
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Theme.font("callout")
                    color: Theme.secondaryInk
                }
            }

            Row {
                id: hintRow
                objectName: "returnHint"
                visible: !readingLabel.visible && !failedRow.visible && !understoodRow.visible && screen.aiReady
                         && screen.search.text.length > 0 && !screen.search.aiAnswered
                spacing: Theme.spacingCompact
                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "return"
                    tint: Theme.tertiaryInk
                    textStyle: "callout"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Press Return to ask Claude"
                    font: Theme.font("callout")
                    color: Theme.tertiaryInk
                }
            }
        }
    }

    Item {
        id: content
        anchors.top: header.bottom
        anchors.topMargin: Theme.spacingLoose
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Flickable {
            id: examples
            objectName: "examples"
            visible: screen.blankRequest
            anchors.fill: parent
            contentHeight: exampleColumn.implicitHeight + 24
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: exampleColumn
                x: 28
                y: 12
                width: examples.width - 56
                spacing: 22

                Column {
                    width: parent.width
                    spacing: Theme.spacingRelaxed
                    Text {
                        text: "Ask in plain English"
                        font: Theme.font("headline")
                        color: Theme.ink
                    }
                    Text {
                        width: Math.min(560, parent.width)
                        text: "Ondrel reads the text inside your documents, screenshots and scanned PDFs, so you can describe what a file says, not just what it's called."
                        wrapMode: Text.WordWrap
                        font: Theme.font("callout")
                        color: Theme.secondaryInk
                    }
                }
                ExampleGroup {
                    width: parent.width
                    title: "Describe it"
                    symbol: "text.quote"
                    examples: ["find me a file that has my home electricity plan", "the lease agreement for the apartment", "passport scan"]
                }
                ExampleGroup {
                    width: parent.width
                    title: "Filter it"
                    symbol: "line.3.horizontal.decrease"
                    examples: ["pdfs from last week over 5 mb", "screenshots from yesterday", "videos larger than 1 gb"]
                }
                ExampleGroup {
                    width: parent.width
                    title: "Remember where it came from"
                    symbol: "arrow.down.circle"
                    examples: ["invoices from gmail", "images downloaded from chatgpt", "zip files from slack"]
                }
            }
        }

        SearchResultList {
            id: results
            visible: !screen.blankRequest && (screen.hasResults || screen.search.busy)
            anchors.fill: parent
        }

        EmptyStateView {
            objectName: "noMatches"
            visible: !screen.blankRequest && !results.visible
            anchors.fill: parent
            symbol: "magnifyingglass"
            title: "No matches"
            message: screen.aiReady ? "Try describing what's inside the file, or remove a filter."
                                    : "Try other words, or add a Claude API key in Settings for smarter search."
        }
    }
}
