import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ondrel.Views
import Ondrel.Shell

// The Updates section of the General tab, shown only where the updater has
// a controller (it has none under tests).
SettingsSection {
    id: section
    objectName: "updateSettings"

    // The application's updater (AppUpdater).
    property QtObject updater
    readonly property AboutModel suite: AboutModel {}

    visible: !!updater && !!updater.controller
    header: "Updates"
    footer: "Corvath Ondrel downloads its update list from " + suite.webDomain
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
        label: "Version " + suite.version
        Button {
            objectName: "checkNow"
            text: "Check Now"
            enabled: !!section.updater && section.updater.canCheckForUpdates
            onClicked: section.checkNow()
        }
    }
}
