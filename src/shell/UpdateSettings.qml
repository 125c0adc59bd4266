import QtQuick
import QtQuick.Controls
import Ondrel.Views
import Ondrel.Shell

// The Updates section of the General tab, shown only where the updater has
// a controller (it has none under tests).
SettingsSection {
    id: section
    objectName: "updateSettings"

    // The application's updater (AppUpdater).
    property var updater
    readonly property AboutModel suite: AboutModel {}

    visible: !!updater && !!updater.controller
    header: "Updates"
    footer: "Corvath Ondrel downloads its update list from " + section.suite.webDomain
            + ". The check doesn't send anything about you or your library."

    function checkNow() {
        if (updater && updater.controller)
            updater.checkForUpdates()
    }

    SettingsSwitch {
        objectName: "automaticUpdates"
        label: "Check for updates automatically"
        checked: !!section.updater && section.updater.automaticallyChecks
        onToggled: on => section.updater.automaticallyChecks = on
    }
    SettingsRow {
        objectName: "versionRow"
        label: "Version " + section.suite.version
        GlassButton {
            objectName: "checkNow"
            text: "Check Now"
            large: false
            enabled: !!section.updater && section.updater.canCheckForUpdates
            onActivated: section.checkNow()
        }
    }
}
