import QtQuick
import QtQuick.Controls
import Ondrel.App
import Ondrel.Views
import Ondrel.Home

// The first-run sheet over the window's content, shown while the root
// model asks for it. Escape and clicks outside it do nothing: only finishing
// the flow closes it. It holds the content, not the whole window: the window
// shades its content and takes no clicks there, while the menus and their
// keys (Quit among them) work as everywhere else. Each time it opens its
// steps start again, with an empty key field.
Popup {
    id: sheet

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 640
    height: 520
    // A modal popup would hold the menu bar and every shortcut of the window too.
    modal: false
    dim: false
    closePolicy: Popup.NoAutoClose
    visible: App.showOnboarding
    padding: 0
    // The sheet takes the keys while it is up: Return presses its default button.
    focus: true

    // Gives the keys back to the sheet: Tab past its last control went on to
    // the shaded window under it; they come back to its first control, with
    // its focus ring, as Tab goes round within a dialog.
    function takeKeys() {
        if (!sheet.opened)
            return
        const view = content.item
        // qmllint disable type
        let first = view ? view.nextItemInFocusChain(true) : null
        // qmllint enable type
        // Only one of the sheet's own controls will do.
        let inside = false
        for (let item = first; item && !inside; item = item.parent)
            inside = item === view
        if (first && first !== view && inside)
            first.forceActiveFocus(Qt.TabFocusReason)
        else
            content.forceActiveFocus()
    }

    background: Rectangle {
        radius: Theme.radiusLarge
        color: Theme.background
        border.width: 1
        border.color: Theme.border
    }

    FolderChooser {
        id: chooser
        onChosen: (paths) => {
            const view = content.item as OnboardingView
            if (view && view.onboarding)
                view.onboarding.addFolders(paths)
        }
    }

    Loader {
        id: content
        anchors.fill: parent
        active: App.showOnboarding
        focus: true
        sourceComponent: OnboardingView {
            onboarding: Home.newOnboarding()
            radius: Theme.radiusLarge
            focus: true
        }
    }

    // The sheet's own view asks; the chooser answers into its state.
    Connections {
        target: content.item as OnboardingView
        function onAddFoldersRequested() {
            chooser.choose(sheet.Window.window, "Add Folders")
        }
    }
}
