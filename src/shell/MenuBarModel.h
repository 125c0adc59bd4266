#pragma once

#include "AppCommands.h"
#include "meetings/recording/MeetingRecorder.h"

#include <QList>
#include <QObject>
#include <QString>

class AppModel;

// The entries of the menu-bar extra (the tray icon's menu): start or stop a
// recording, jump to Search or Ask, read the indexing status, quit. It holds
// no state: the entries follow from the recorder's state and the status line,
// and change as they do. The tray draws it (MenuBarExtra). Main thread.
class MenuBarModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString symbol READ symbol NOTIFY entriesChanged)

public:
    enum class Action { None, RecordMeeting, StopRecording, SearchFiles, AskOndrel, Quit };

    struct Entry {
        enum class Kind { Button, Text, Separator };
        Kind kind = Kind::Button;
        Action action = Action::None;
        QString title;
        // The key sequence shown beside the title (portable text), or empty.
        QString shortcut;
        bool operator==(const Entry& other) const = default;
    };

    MenuBarModel(AppModel& app, AppCommands::Hooks hooks, QObject* parent = nullptr);

    // The entries for a recorder state and an indexing status line, in order.
    // While the first-run sheet is up, Record Meeting is greyed as in the
    // main menu (a recording must not start under the sheet).
    static QList<Entry> entries(MeetingRecorder::State state, const QString& statusText, bool onboarding = false);
    // The symbol of the extra's icon: "waveform.circle.fill" while recording, else "house".
    static QString symbol(MeetingRecorder::State state);

    QList<Entry> entries() const;
    QString symbol() const;

    // Runs an entry's action: the ones that lead to a screen show the main
    // window first (the existing one, raised), then choose the screen. While
    // the first-run sheet is up they only bring its window back: the screen
    // under the sheet stays as it is.
    void trigger(Action action);

signals:
    void entriesChanged();

private:
    AppModel& app_;
    AppCommands::Hooks hooks_;
};
