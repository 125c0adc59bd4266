#pragma once

#include "retrieval/LiveAnswer.h"
#include "retrieval/TranscriptSegment.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <variant>

class MeetingStore;

// Stores what a recording produces, its final lines and its live answers, so
// that none is lost without a word: one that fails to store stays shown, is
// said in the recorder's warning and logged, and is stored again when the
// recording stops; what still fails then is counted as missing until the
// next recording. Main thread only.
class RecordingLedger {
public:
    using Storable = std::variant<TranscriptSegment, LiveAnswer>;
    // Shows a warning in place of the recorder's current one.
    using ShowWarning = std::function<void(const QString& warning)>;

    // The warning when transcript lines or live answers could not be stored:
    // they stay shown and are stored again when the recording stops.
    static QString unsavedWarning(qsizetype lines, qsizetype answers, const QString& description);

    RecordingLedger(MeetingStore& meetings, ShowWarning showWarning);

    // A new recording: nothing is unsaved or missing.
    void begin();
    // Stores `item`; `stopComing` while a stop of the recording will still
    // store again what fails now. The row id of a stored line, else none.
    std::optional<int64_t> store(const Storable& item, bool stopComing);
    // At the stop: stores what failed before. True when the warning
    // `shown` now was this ledger's and everything is stored, so that it
    // can go; what still fails is shown as missing.
    bool storeUnsaved(const std::optional<QString>& shown);

private:
    // Stores a line (giving its row id) or an answer; throws the store's error.
    int64_t write(const Storable& item);
    void addMissing(const QList<Storable>& items);

    MeetingStore& meetings_;
    ShowWarning showWarning_;
    // Lines and answers of this recording whose storing failed, kept to
    // store again at the stop.
    QList<Storable> unsaved_;
    // The warning the latest of them gave.
    QString unsavedWarning_;
    // Lines and answers of the last recording that could not be stored even
    // at its stop or came after it: the warning names them all until the
    // next recording, whatever failed later.
    std::pair<qsizetype, qsizetype> missing_;
};
