pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Ondrel.Views
import Ondrel.Home

// The large search field and its example requests. Submitting hands the
// trimmed text to the Search screen and clears the field; only white space
// submits nothing and stays in the field.
Column {
    id: hero
    objectName: "heroSearch"

    property var suggestions: []
    readonly property alias text: field.text
    readonly property bool focused: field.activeFocus

    spacing: Theme.spacingWide

    function submit(request) {
        if (Home.submitSearch(request))
            field.text = ""
    }

    Item {
        id: box
        width: hero.width
        height: fieldRow.height + 36

        // The glow under the field and its border: amber while the field has
        // the keys, the hairline otherwise; the two looks cross-fade.
        component Glow: BorderImage {
            id: glow
            property real blur
            property real strength
            readonly property real reach: Views.cardShadowReach(glow.blur)
            x: -glow.reach
            y: -glow.reach + 6
            width: box.width + 2 * glow.reach
            height: box.height + 2 * glow.reach
            source: Views.glowSource(20, glow.blur, glow.strength, Theme.amber)
            border.left: Views.cardShadowBorder(20, glow.blur)
            border.right: border.left
            border.top: border.left
            border.bottom: border.left
        }
        Glow {
            blur: 12
            strength: 0.07
            opacity: 1 - focusedLook.opacity
        }
        Glow {
            blur: 22
            strength: 0.22
            opacity: focusedLook.opacity
        }
        Rectangle {
            anchors.fill: parent
            radius: Theme.radiusXLarge
            color: Theme.surface
            border.width: 1
            border.color: Theme.border
        }
        Rectangle {
            id: focusedLook
            anchors.fill: parent
            radius: Theme.radiusXLarge
            opacity: hero.focused ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Theme.amber }
                GradientStop { position: 1; color: Qt.rgba(Theme.amber.r, Theme.amber.g, Theme.amber.b, 0.35) }
            }
            Rectangle {
                anchors.fill: parent
                anchors.margins: 2
                radius: 18
                color: Theme.surface
            }
        }

        Row {
            id: fieldRow
            x: 22
            anchors.verticalCenter: parent.verticalCenter
            width: box.width - 44
            spacing: Theme.spacingWide

            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                name: "sparkle.magnifyingglass"
                tint: Theme.accent
                symbolSize: 22
            }
            TextField {
                id: field
                objectName: "homeSearchField"
                anchors.verticalCenter: parent.verticalCenter
                width: fieldRow.width - 22 - 14 - (returnButton.visible ? returnButton.width + 14 : 0)
                placeholderText: "Find anything\u2026 try \u201cmy home electricity plan\u201d"
                font.family: Theme.heroFont.family
                font.pixelSize: 19
                color: Theme.ink
                placeholderTextColor: Theme.tertiaryInk
                leftPadding: 0
                rightPadding: 0
                topPadding: 2
                bottomPadding: 2
                background: Item {}
                onAccepted: hero.submit(text)
                onActiveFocusChanged: {
                    if (activeFocus)
                        Home.prepareSearch()
                }
            }
            AbstractButton {
                id: returnButton
                objectName: "homeSearchReturn"
                anchors.verticalCenter: parent.verticalCenter
                visible: field.text.length > 0
                padding: 7
                Accessible.name: "Search"
                contentItem: SymbolImage {
                    name: "return"
                    tint: Views.textOn(Theme.accent)
                    textStyle: "callout"
                }
                focusPolicy: Qt.TabFocus
                background: Rectangle {
                    radius: height / 2
                    color: returnButton.down ? Qt.darker(Theme.accent, 1.15) : Theme.accent

                    FocusRing {
                        control: returnButton
                        shapeRadius: parent.radius
                        gap: 2
                    }
                }
                onClicked: hero.submit(field.text)
            }
        }
    }

    // The suggestions wrap onto another line rather than run out of sight
    // (beside the inspector the field is narrower than they are long).
    Flow {
        id: chips
        objectName: "homeSuggestions"
        width: hero.width
        spacing: Theme.spacingNormal
        Repeater {
            model: hero.suggestions
            SuggestionChip {
                required property string modelData
                required property int index
                objectName: "homeSuggestion" + index
                text: modelData
                action: () => hero.submit(modelData)
            }
        }
    }
}
