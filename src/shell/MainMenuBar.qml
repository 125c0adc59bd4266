pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Ondrel.Shell

// The main window's menus, laid out as Linux applications lay theirs out:
// File, Edit, View, Library and Help, with About and Check for Updates under
// Help. Every item runs a command of `Commands`. A closed menu is no part of
// the window's first frame: the entries are made after it.
MenuBar {
    id: bar

    required property var window
    readonly property var keys: window.keys

    function makeEntries() {
        for (const menu of [fileMenu, editMenu, viewMenu, libraryMenu, helpMenu])
            menu.makeEntries()
    }

    Connections {
        id: firstFrame
        target: bar.window
        function onFrameSwapped() {
            firstFrame.enabled = false
            afterFirstFrame.start()
        }
    }
    // Not inside the swap: a render loop on this thread is still drawing then.
    Timer {
        id: afterFirstFrame
        interval: 0
        onTriggered: bar.makeEntries()
    }

    CommandMenu {
        id: fileMenu
        window: bar.window
        menuBar: bar
        objectName: "fileMenu"
        title: "File"

        entries: Component {
            CommandMenuEntries {
                CommandMenuItem { objectName: "newWindowItem"; text: "New Window"; shortcutText: bar.keys.newWindow; enabled: Commands.enabled.newWindow; onTriggered: Commands.newWindow() }
                CommandMenuItem {
                    objectName: "newMeetingItem"
                    text: "New Meeting"
                    shortcutText: bar.keys.newMeeting
                    enabled: Commands.enabled.newMeeting
                    onTriggered: Commands.newMeeting()
                }
                CommandMenuItem {
                    objectName: "recordMeetingItem"
                    text: Commands.recordTitle
                    enabled: Commands.canRecord
                    shortcutText: bar.keys.recordMeeting
                    onTriggered: Commands.recordMeeting()
                }
                MenuSeparator {}
                CommandMenuItem { text: "Settings\u2026"; shortcutText: bar.keys.settings; onTriggered: Commands.settings() }
                MenuSeparator {}
                CommandMenuItem { text: "Close Window"; shortcutText: bar.keys.closeWindow; onTriggered: bar.window.close() }
                CommandMenuItem { text: "Quit"; shortcutText: bar.keys.quit; onTriggered: Commands.quit() }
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
                CommandMenuItem { text: "Undo"; shortcutText: "Ctrl+Z"; enabled: editMenu.can("undo"); onTriggered: editMenu.run("undo") }
                CommandMenuItem { text: "Redo"; shortcutText: "Ctrl+Shift+Z"; enabled: editMenu.can("redo"); onTriggered: editMenu.run("redo") }
                MenuSeparator {}
                CommandMenuItem { text: "Cut"; shortcutText: "Ctrl+X"; enabled: editMenu.can("cut"); onTriggered: editMenu.run("cut") }
                CommandMenuItem { text: "Copy"; shortcutText: "Ctrl+C"; enabled: editMenu.can("copy"); onTriggered: editMenu.run("copy") }
                CommandMenuItem { text: "Paste"; shortcutText: "Ctrl+V"; enabled: editMenu.can("paste"); onTriggered: editMenu.run("paste") }
                CommandMenuItem { text: "Select All"; shortcutText: "Ctrl+A"; enabled: editMenu.can("selectAll"); onTriggered: editMenu.run("selectAll") }
                MenuSeparator {}
                CommandMenuItem { objectName: "searchItem"; text: "Search"; shortcutText: bar.keys.search; enabled: Commands.enabled.search; onTriggered: Commands.search() }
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
                CommandMenuItem { text: "Grid"; shortcutText: bar.keys.grid; enabled: Commands.enabled.grid; onTriggered: Commands.grid() }
                CommandMenuItem { text: "List"; shortcutText: bar.keys.list; enabled: Commands.enabled.list; onTriggered: Commands.list() }
                CommandMenuItem {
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
                CommandMenuItem { text: "Ask Ondrel"; shortcutText: bar.keys.ask; enabled: Commands.enabled.ask; onTriggered: Commands.ask() }
                MenuSeparator {}
                CommandMenuItem { text: "Downloaded From"; shortcutText: bar.keys.downloadedFrom; enabled: Commands.enabled.downloadedFrom; onTriggered: Commands.downloadedFrom() }
                CommandMenuItem { text: "Duplicates"; shortcutText: bar.keys.duplicates; enabled: Commands.enabled.duplicates; onTriggered: Commands.duplicates() }
                CommandMenuItem { text: "Clean Up"; shortcutText: bar.keys.cleanUp; enabled: Commands.enabled.cleanUp; onTriggered: Commands.cleanUp() }
                MenuSeparator {}
                CommandMenuItem {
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
                CommandMenuItem { text: "Corvath Ondrel Help"; onTriggered: Commands.openLink("help") }
                CommandMenuItem { text: "Contact Support"; onTriggered: Commands.openLink("support") }
                CommandMenuItem { text: "Send Feedback\u2026"; onTriggered: Commands.openLink("feedback") }
                MenuSeparator {}
                CommandMenuItem { text: "Privacy Policy"; onTriggered: Commands.openLink("privacy") }
                CommandMenuItem { text: "Terms of Use"; onTriggered: Commands.openLink("terms") }
                MenuSeparator {}
                CommandMenuItem { text: "More from Corvath Suite"; onTriggered: Commands.openLink("more") }
                MenuSeparator {}
                CommandMenuItem {
                    objectName: "checkForUpdatesItem"
                    text: "Check for Updates\u2026"
                    visible: Commands.showsCheckForUpdates
                    enabled: Commands.canCheckForUpdates
                    onTriggered: Commands.checkForUpdates()
                }
                CommandMenuItem { text: "About Corvath Ondrel"; onTriggered: Commands.about() }
            }
        }
    }
}
