pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Ondrel.Shell
import Ondrel.Views

// The main window's menus, laid out as Linux applications lay theirs out:
// File, Edit, View, Library and Help, with About and Check for Updates under
// Help. Every item runs a command of `Commands`. A closed menu is no part of
// the window, and most runs never open one: a menu makes its entries as it
// first opens, and the other menus, which the pointer may pass over next,
// make theirs a moment after it. The keys of the commands are the window's
// own shortcuts and work without them.
MenuBar {
    id: bar

    required property var window
    readonly property var keys: window.keys

    function makeEntries() {
        for (const menu of [fileMenu, editMenu, viewMenu, libraryMenu, helpMenu])
            menu.makeEntries()
    }

    // After the menu that opens has drawn its entries.
    function makeEntriesSoon() {
        if (!otherEntries.running)
            otherEntries.start()
    }

    Timer {
        id: otherEntries
        interval: 100
        onTriggered: bar.makeEntries()
    }

    // A title, highlighted while its menu is down or the pointer is on it
    // as the menus' own rows are: rounded, in the accent.
    delegate: MenuBarItem {
        id: title
        objectName: "menuTitle:" + text
        font: Theme.font("body")
        leftPadding: 10
        rightPadding: 10
        topPadding: 4
        bottomPadding: 4
        contentItem: Text {
            text: title.text
            textFormat: Text.PlainText
            font: title.font
            color: title.highlighted ? Views.textOn(Theme.systemAccent) : Theme.ink
            verticalAlignment: Text.AlignVCenter
        }
        background: Item {
            implicitHeight: 26
            Rectangle {
                objectName: "menuTitleHighlight"
                anchors.fill: parent
                anchors.topMargin: 2
                anchors.bottomMargin: 2
                radius: Theme.radiusXSmall
                color: Theme.systemAccent
                visible: title.highlighted
            }
        }
    }

    CommandMenu {
        id: fileMenu
        window: bar.window
        menuBar: bar
        objectName: "fileMenu"
        title: "File"

        entries: Component {
            CommandMenuEntries {
                PopupMenuItem { objectName: "newWindowItem"; text: "New Window"; shortcutText: bar.keys.newWindow; enabled: Commands.enabled.newWindow; onTriggered: Commands.newWindow() }
                PopupMenuItem {
                    objectName: "newMeetingItem"
                    text: "New Meeting"
                    shortcutText: bar.keys.newMeeting
                    enabled: Commands.enabled.newMeeting
                    onTriggered: Commands.newMeeting()
                }
                PopupMenuItem {
                    objectName: "recordMeetingItem"
                    text: Commands.recordTitle
                    enabled: Commands.canRecord
                    shortcutText: bar.keys.recordMeeting
                    onTriggered: Commands.recordMeeting()
                }
                PopupMenuSeparator {}
                PopupMenuItem { text: "Settings\u2026"; shortcutText: bar.keys.settings; onTriggered: Commands.settings() }
                PopupMenuSeparator {}
                PopupMenuItem { text: "Close Window"; shortcutText: bar.keys.closeWindow; onTriggered: bar.window.close() }
                PopupMenuItem { text: "Quit"; shortcutText: bar.keys.quit; onTriggered: Commands.quit() }
            }
        }
    }

    CommandMenu {
        id: editMenu
        window: bar.window
        menuBar: bar
        objectName: "editMenu"
        title: "Edit"

        // The text field that had the focus when the menu opened.
        property Item target: null
        function can(name) { return !!target && typeof target[name] === "function" }
        function run(name) { if (can(name)) target[name]() }

        onAboutToShow: target = bar.window.activeFocusItem

        entries: Component {
            CommandMenuEntries {
                PopupMenuItem { text: "Undo"; shortcutText: "Ctrl+Z"; enabled: editMenu.can("undo"); onTriggered: editMenu.run("undo") }
                PopupMenuItem { text: "Redo"; shortcutText: "Ctrl+Shift+Z"; enabled: editMenu.can("redo"); onTriggered: editMenu.run("redo") }
                PopupMenuSeparator {}
                PopupMenuItem { text: "Cut"; shortcutText: "Ctrl+X"; enabled: editMenu.can("cut"); onTriggered: editMenu.run("cut") }
                PopupMenuItem { text: "Copy"; shortcutText: "Ctrl+C"; enabled: editMenu.can("copy"); onTriggered: editMenu.run("copy") }
                PopupMenuItem { text: "Paste"; shortcutText: "Ctrl+V"; enabled: editMenu.can("paste"); onTriggered: editMenu.run("paste") }
                PopupMenuItem { text: "Select All"; shortcutText: "Ctrl+A"; enabled: editMenu.can("selectAll"); onTriggered: editMenu.run("selectAll") }
                PopupMenuSeparator {}
                PopupMenuItem { objectName: "searchItem"; text: "Search"; shortcutText: bar.keys.search; enabled: Commands.enabled.search; onTriggered: Commands.search() }
            }
        }
    }

    CommandMenu {
        id: viewMenu
        window: bar.window
        menuBar: bar
        objectName: "viewMenu"
        title: "View"

        entries: Component {
            CommandMenuEntries {
                PopupMenuItem { text: "Grid"; shortcutText: bar.keys.grid; enabled: Commands.enabled.grid; onTriggered: Commands.grid() }
                PopupMenuItem { text: "List"; shortcutText: bar.keys.list; enabled: Commands.enabled.list; onTriggered: Commands.list() }
                PopupMenuItem {
                    objectName: "inspectorItem"
                    text: Commands.inspectorTitle
                    shortcutText: bar.keys.inspector
                    enabled: Commands.enabled.inspector
                    onTriggered: Commands.toggleInspector()
                }
            }
        }
    }

    CommandMenu {
        id: libraryMenu
        window: bar.window
        menuBar: bar
        objectName: "libraryMenu"
        title: "Library"

        entries: Component {
            CommandMenuEntries {
                PopupMenuItem { text: "Ask Ondrel"; shortcutText: bar.keys.ask; enabled: Commands.enabled.ask; onTriggered: Commands.ask() }
                PopupMenuSeparator {}
                PopupMenuItem { text: "Downloaded From"; shortcutText: bar.keys.downloadedFrom; enabled: Commands.enabled.downloadedFrom; onTriggered: Commands.downloadedFrom() }
                PopupMenuItem { text: "Duplicates"; shortcutText: bar.keys.duplicates; enabled: Commands.enabled.duplicates; onTriggered: Commands.duplicates() }
                PopupMenuItem { text: "Clean Up"; shortcutText: bar.keys.cleanUp; enabled: Commands.enabled.cleanUp; onTriggered: Commands.cleanUp() }
                PopupMenuSeparator {}
                PopupMenuItem {
                    objectName: "copyTextItem"
                    text: "Copy Text from Image"
                    shortcutText: bar.keys.copyText
                    enabled: Commands.canCopyText
                    onTriggered: Commands.copyTextFromImage()
                }
            }
        }
    }

    CommandMenu {
        id: helpMenu
        window: bar.window
        menuBar: bar
        objectName: "helpMenu"
        title: "Help"

        entries: Component {
            CommandMenuEntries {
                PopupMenuItem { text: "Corvath Ondrel Help"; onTriggered: Commands.openLink("help") }
                PopupMenuItem { text: "Contact Support"; onTriggered: Commands.openLink("support") }
                PopupMenuItem { text: "Send Feedback\u2026"; onTriggered: Commands.openLink("feedback") }
                PopupMenuSeparator {}
                PopupMenuItem { text: "Privacy Policy"; onTriggered: Commands.openLink("privacy") }
                PopupMenuItem { text: "Terms of Use"; onTriggered: Commands.openLink("terms") }
                PopupMenuSeparator {}
                PopupMenuItem { text: "More from Corvath Suite"; onTriggered: Commands.openLink("more") }
                PopupMenuSeparator {}
                PopupMenuItem {
                    objectName: "checkForUpdatesItem"
                    text: "Check for Updates\u2026"
                    visible: Commands.showsCheckForUpdates
                    enabled: Commands.canCheckForUpdates
                    onTriggered: Commands.checkForUpdates()
                }
                PopupMenuItem { text: "About Corvath Ondrel"; onTriggered: Commands.about() }
            }
        }
    }
}
