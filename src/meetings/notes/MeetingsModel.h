#pragma once

#include "meetings/recording/Meeting.h"
#include "meetings/recording/TranscriptSegment.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class AppSettings;
class ClaudeClient;
class IndexStore;
class MeetingRecorder;
class MeetingStore;

// The meetings list and the selected meeting, also driven from the home screen.
class MeetingsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int meetingCount READ meetingCount NOTIFY meetingsChanged)
    Q_PROPERTY(QString selectedID READ selectedIDText NOTIFY selectedIDChanged)

public:
    // Empty list, nothing selected; starts nothing.
    MeetingsModel(MeetingStore& store, IndexStore& index, MeetingRecorder& recorder, ClaudeClient& claude,
                  AppSettings& settings, QObject* parent = nullptr);

    static constexpr int64_t listLimit = 500;

    const QList<Meeting>& meetings() const { return meetings_; }
    int meetingCount() const { return int(meetings_.size()); }

    const std::optional<QString>& selectedID() const { return selectedID_; }
    QString selectedIDText() const { return selectedID_.value_or(QString()); }
    // Stores the id; only a different id opens that meeting.
    void setSelectedID(const std::optional<QString>& id);

    // Reloads the newest meetings (a store error gives an empty list) and
    // selects the newest when nothing is selected.
    Q_INVOKABLE void reload();

    // Hands a stored segment to the open meeting's session when it belongs to it.
    void onSegmentHandler(const TranscriptSegment& segment);

signals:
    void meetingsChanged();
    void selectedIDChanged();

private:
    MeetingStore& store_;
    IndexStore& index_;
    MeetingRecorder& recorder_;
    ClaudeClient& claude_;
    AppSettings& settings_;
    QList<Meeting> meetings_;
    std::optional<QString> selectedID_;
};
