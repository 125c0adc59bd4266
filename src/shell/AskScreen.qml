import QtQuick
import Ondrel.Shell
import Ondrel.Ask

// The Ask screen as the window shows it.
AskView {
    // The Ask screen's starter questions.
    starters: [
        "What's the usage rate on my electricity plan?",
        "What did we decide in my last meeting?",
        "When does my lease end?",
        "What did I download from Gmail this week?"
    ]
    // The key is Claude's setting: Settings opens on it.
    onSettingsRequested: Commands.settingsTab("Claude")
}
