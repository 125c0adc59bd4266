#pragma once

#include "MeetingListModel.h"
#include "MeetingSession.h"
#include "MeetingsModel.h"
#include "TranscriptModel.h"

#include "meetings/recording/MeetingRecorder.h"
#include "retrieval/Citation.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqml.h>

#include <functional>

class AppSettings;
class QJSEngine;
class QQmlEngine;

// What the Meetings screens (the QML module Ondrel.Meetings) read from the
// application, as the singleton `Meetings`: the meetings model, the
// recorder, the open meeting's session, the rows of the list and of the
// transcript, and every text the screens show, worked out here from those
// models (MeetingTexts) so that QML only lays them out. Its actions are the
// model's and the session's, plus copying and saving the Markdown and
// opening a cited source. The root model makes it and keeps it.
class MeetingScreens : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Meetings)
    QML_SINGLETON
    Q_PROPERTY(MeetingsModel* model READ model CONSTANT)
    Q_PROPERTY(MeetingRecorder* recorder READ recorder CONSTANT)
    Q_PROPERTY(MeetingListModel* list READ list CONSTANT)
    Q_PROPERTY(TranscriptModel* transcript READ transcript CONSTANT)
    Q_PROPERTY(MeetingSession* session READ session NOTIFY sessionChanged)
    Q_PROPERTY(QString selectedID READ selectedID NOTIFY selectedIDChanged)
    // Why the list could not be read, or a meeting created, opened or deleted.
    Q_PROPERTY(QString listError READ listError NOTIFY listErrorChanged)
    // The recorder's warning while no meeting is open to show it (a
    // recording that could not start took its empty meeting away).
    Q_PROPERTY(QString listWarning READ listWarning NOTIFY detailChanged)
    Q_PROPERTY(bool hasAPIKey READ hasAPIKey NOTIFY hasAPIKeyChanged)
    Q_PROPERTY(bool liveAnswersEnabled READ liveAnswersEnabled NOTIFY liveAnswersEnabledChanged)
    // The list's record button.
    Q_PROPERTY(QString recordLabel READ recordLabel NOTIFY recorderChanged)
    Q_PROPERTY(QString recordSymbol READ recordSymbol NOTIFY recorderChanged)
    Q_PROPERTY(bool recordEnabled READ recordEnabled NOTIFY recorderChanged)
    Q_PROPERTY(QString recordingMeetingID READ recordingMeetingID NOTIFY recorderChanged)
    // The open meeting's header.
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY detailChanged)
    Q_PROPERTY(QString controlMode READ controlMode NOTIFY detailChanged)
    Q_PROPERTY(QString recordHelp READ recordHelp NOTIFY detailChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY detailChanged)
    Q_PROPERTY(QString clockText READ clockText NOTIFY clockChanged)
    Q_PROPERTY(bool showsWarning READ showsWarning NOTIFY detailChanged)
    Q_PROPERTY(QString warning READ warning NOTIFY detailChanged)
    // Why the open meeting's last save failed; empty while its saves work.
    Q_PROPERTY(QString saveError READ saveError NOTIFY detailChanged)
    // The warning banner: the save failure and the recorder's warning shown here.
    Q_PROPERTY(QString banner READ banner NOTIFY detailChanged)
    Q_PROPERTY(QString notesButtonTitle READ notesButtonTitle NOTIFY detailChanged)
    Q_PROPERTY(QString notesButtonHelp READ notesButtonHelp NOTIFY detailChanged)
    Q_PROPERTY(bool notesButtonEnabled READ notesButtonEnabled NOTIFY detailChanged)
    Q_PROPERTY(QStringList tabTitles READ tabTitles NOTIFY detailChanged)
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY detailChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY detailChanged)
    Q_PROPERTY(QString userNotes READ userNotes WRITE setUserNotes NOTIFY detailChanged)
    // The written notes pane: its state, the notes as lists and maps, the footer.
    Q_PROPERTY(QString notesPaneState READ notesPaneState NOTIFY detailChanged)
    Q_PROPERTY(QVariantMap notes READ notes NOTIFY detailChanged)
    Q_PROPERTY(QString writtenByClaude READ writtenByClaude NOTIFY clockChanged)
    Q_PROPERTY(QString enhanceError READ enhanceError NOTIFY detailChanged)
    // Below a failed write-up of owed notes: when they are tried again.
    Q_PROPERTY(QString enhanceRetry READ enhanceRetry NOTIFY detailChanged)
    // The transcript and live answers panes.
    Q_PROPERTY(QString transcriptEmptyTitle READ transcriptEmptyTitle NOTIFY detailChanged)
    Q_PROPERTY(QString transcriptEmptyText READ transcriptEmptyText NOTIFY detailChanged)
    Q_PROPERTY(QVariantList answers READ answers NOTIFY answersChanged)
    Q_PROPERTY(QString answeringText READ answeringText NOTIFY detailChanged)
    Q_PROPERTY(QString liveAnswersEmptySubtitle READ liveAnswersEmptySubtitle NOTIFY detailChanged)
    Q_PROPERTY(QString suggestedFileName READ suggestedFileName NOTIFY detailChanged)
    // Where the save dialog opens: the Documents folder, else the home folder.
    Q_PROPERTY(QUrl saveFolder READ saveFolder CONSTANT)

public:
    // What of the root model the screens reach besides the meetings model.
    struct Host {
        MeetingsModel& meetings;
        AppSettings& settings;
        std::function<bool()> hasAPIKey;
        std::function<void(const QString&)> toast;
        std::function<void(const Citation&)> openCitation;
    };

    explicit MeetingScreens(Host host, QObject* parent = nullptr);
    ~MeetingScreens() override;

    static MeetingScreens* create(QQmlEngine* engine, QJSEngine*);

    MeetingsModel* model() const { return &host_.meetings; }
    MeetingRecorder* recorder() const;
    MeetingListModel* list() { return &list_; }
    TranscriptModel* transcript() { return &transcript_; }
    MeetingSession* session() const { return session_.data(); }
    QString selectedID() const { return host_.meetings.selectedIDText(); }
    bool hasAPIKey() const { return host_.hasAPIKey(); }
    bool liveAnswersEnabled() const;

    QString recordLabel() const;
    QString recordSymbol() const;
    bool recordEnabled() const;
    QString recordingMeetingID() const;

    QString subtitle() const;
    QString controlMode() const;
    QString recordHelp() const;
    bool isRecording() const;
    // Whether the recorder prepares the recording of the open meeting.
    bool isPreparing() const;
    QString clockText() const;
    bool showsWarning() const;
    QString warning() const;
    QString saveError() const;
    QString banner() const;
    QString listError() const;
    QString listWarning() const;
    QString notesButtonTitle() const;
    QString notesButtonHelp() const;
    bool notesButtonEnabled() const;
    QStringList tabTitles() const;
    int tab() const;
    void setTab(int tab);
    QString title() const;
    void setTitle(const QString& title);
    QString userNotes() const;
    void setUserNotes(const QString& notes);

    QString notesPaneState() const;
    QVariantMap notes() const;
    QString writtenByClaude() const;
    QString enhanceError() const;
    QString enhanceRetry() const;

    QString transcriptEmptyTitle() const;
    QString transcriptEmptyText() const;
    QVariantList answers() const { return answers_; }
    QString answeringText() const;
    QString liveAnswersEmptySubtitle() const;
    QString suggestedFileName() const;
    QUrl saveFolder() const;

    // MARK: Actions
    // Selects a meeting in the list (the model opens it).
    Q_INVOKABLE void select(const QString& meetingID);
    Q_INVOKABLE void reload();
    Q_INVOKABLE void newMeeting(bool startRecording);
    // The list's record button: stops a running recording, else records a new meeting.
    Q_INVOKABLE void recordOrStop();
    // The open meeting's control.
    Q_INVOKABLE void startRecording();
    Q_INVOKABLE void stopRecording();
    Q_INVOKABLE void deleteMeeting(const QString& meetingID);
    Q_INVOKABLE void enhanceNotes();
    // Writes the open meeting's edits now (the detail view going away).
    Q_INVOKABLE void saveNow();
    // The open meeting's Markdown to the clipboard, and the toast.
    Q_INVOKABLE void copyMarkdown();
    // Writes the open meeting's Markdown to a local file; a failure goes to
    // the toast and leaves no file. Returns whether it was written.
    Q_INVOKABLE bool saveMarkdown(const QUrl& file);
    // A citation item of a live answer opened in the application.
    Q_INVOKABLE void openCitation(const QVariantMap& citation);
    // Whether the recorder is busy with this meeting (a row's pulsing dot).
    Q_INVOKABLE bool isRecordingMeeting(const QString& meetingID) const;
    // A link in an answer is handed to the system only when it is http,
    // https or mailto; returns whether it was.
    Q_INVOKABLE bool openLink(const QUrl& link) const;

    // The notes pane's "Add Claude API Key…": the shell opens the settings window.
    Q_INVOKABLE void openSettings() { emit settingsRequested(); }

    // The root model tells of a change of the key.
    void notifyHasAPIKey();

signals:
    void sessionChanged();
    void selectedIDChanged();
    void listErrorChanged();
    void hasAPIKeyChanged();
    void liveAnswersEnabledChanged();
    void recorderChanged();
    void detailChanged();
    void clockChanged();
    void answersChanged();
    void settingsRequested();

private:
    void followSession();
    void updateAnswers();
    void updatePartials();
    void recorderStateChanged();

    Host host_;
    MeetingListModel list_;
    TranscriptModel transcript_;
    QPointer<MeetingSession> session_;
    QVariantList answers_;
    QTimer clock_;
    QTimer days_;
};
