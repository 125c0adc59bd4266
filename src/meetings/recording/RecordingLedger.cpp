/*
 * Stores the transcript lines and live answers of a recording as they arrive, and tracks those
 * that fail. When a stop is still coming, failed items are kept in unsaved_ and retried once by
 * storeUnsaved. Items that fail for good add to the missing_ counts. Every failure shows a warning
 * through the showWarning_ callback, phrased from those counts. begin resets both lists for each
 * recording, before any store; storeUnsaved belongs at the stop.
 */
#include "RecordingLedger.h"

#include "MeetingStore.h"
#include "MeetingsLog.h"

#include "platform/UserError.h"

#include <QStringList>

#include <algorithm>

namespace {
// "A transcript line", "3 transcript lines and a live answer", "2 live answers".
QString unsavedText(qsizetype lines, qsizetype answers)
{
    // For example, (3, 1) gives "3 transcript lines and a live answer", (0, 2) gives "2 live
    // answers", and (0, 0) gives "".
    QStringList parts;
    if (lines > 0)
        parts.append(lines == 1 ? QStringLiteral("a transcript line")
                                : QStringLiteral("%1 transcript lines").arg(lines));
    if (answers > 0)
        parts.append(answers == 1 ? QStringLiteral("a live answer")
                                  : QStringLiteral("%1 live answers").arg(answers));
    QString text = parts.join(QStringLiteral(" and "));
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// Any item that is not a TranscriptSegment is counted as a live answer.
template <typename Items> std::pair<qsizetype, qsizetype> countKinds(const Items& items)
{
    const auto lines = std::count_if(items.cbegin(), items.cend(), [](const auto& item) {
        return std::holds_alternative<TranscriptSegment>(item);
    });
    return {lines, items.size() - lines};
}

QString missingWarning(qsizetype lines, qsizetype answers, const QString& description)
{
    return unsavedText(lines, answers) +
           QStringLiteral(" couldn't be saved (%1). They are missing from the stored meeting.")
               .arg(description);
}
} // namespace

QString RecordingLedger::unsavedWarning(qsizetype lines, qsizetype answers, const QString& description)
{
    return unsavedText(lines, answers) +
           QStringLiteral(" couldn't be saved (%1). They stay shown here and are "
                          "saved again when the recording stops.")
               .arg(description);
}

RecordingLedger::RecordingLedger(MeetingStore& meetings, ShowWarning showWarning)
    : meetings_(meetings), showWarning_(std::move(showWarning))
{}

void RecordingLedger::begin()
{
    unsaved_.clear();
    // missing_ is reset here only, so its counts add up across the whole recording.
    missing_ = {};
}

int64_t RecordingLedger::write(const Storable& item)
{
    // Returns the new row id for a line and 0 for an answer.
    if (const auto* line = std::get_if<TranscriptSegment>(&item))
        return meetings_.insertSegment(*line);
    meetings_.saveLiveAnswer(std::get<LiveAnswer>(item));
    return 0;
}

std::optional<int64_t> RecordingLedger::store(const Storable& item, bool stopComing)
{
    try {
        return write(item);
    } catch (const std::exception&) {
        const QString description = failureText(std::current_exception());
        if (const auto* line = std::get_if<TranscriptSegment>(&item))
            qCWarning(meetingsLog).noquote() << "A transcript line of meeting" << line->meetingID << "at"
                                             << line->start << "s couldn't be stored:" << description;
        else
            qCWarning(meetingsLog).noquote()
                << "A live answer of meeting" << std::get<LiveAnswer>(item).meetingID
                << "couldn't be stored:" << description;
        if (!stopComing) {
            // No stop is coming to store it again. Counted with what the
            // stop could not store, which the warning keeps saying.
            addMissing(QList<Storable>{item});
            // The counts include earlier losses. For example, 2 lines already missing and this
            // answer give "2 transcript lines and a live answer".
            showWarning_(missingWarning(missing_.first, missing_.second, description));
            return std::nullopt;
        }
        unsaved_.append(item);
        // The warning counts every item still unsaved, not just this one, and is kept so
        // storeUnsaved can tell whether it is still the one shown.
        const auto [lines, answers] = countKinds(unsaved_);
        unsavedWarning_ = unsavedWarning(lines, answers, description);
        showWarning_(unsavedWarning_);
        return std::nullopt;
    }
}

bool RecordingLedger::storeUnsaved(const std::optional<QString>& shown)
{
    if (unsaved_.isEmpty())
        return false;
    // Cleared only while it is still the one these gave.
    const bool oursShown = shown == unsavedWarning_;
    QList<Storable> failed;
    QString description;
    for (const Storable& item : std::as_const(unsaved_)) {
        try {
            // Each item is tried once, and the loop goes on past failures. The description kept is
            // the last failure's.
            write(item);
        } catch (const std::exception&) {
            description = failureText(std::current_exception());
            failed.append(item);
        }
    }
    // The list is emptied whether or not the writes succeeded; failures move into the missing
    // counts instead.
    unsaved_.clear();
    if (failed.isEmpty()) {
        qCInfo(meetingsLog) << "Transcript lines and live answers that had failed to store are stored now.";
        // True only when the warning shown is still the one these items gave, so the caller may
        // clear it.
        return oursShown;
    }
    qCWarning(meetingsLog).noquote()
        << failed.size()
        << "transcript lines and live answers couldn't be stored at the end either:" << description;
    addMissing(failed);
    showWarning_(missingWarning(missing_.first, missing_.second, description));
    // A new warning has replaced the old one, so the caller must not clear it.
    return false;
}

void RecordingLedger::addMissing(const QList<Storable>& items)
{
    const auto [lines, answers] = countKinds(items);
    missing_.first += lines;
    missing_.second += answers;
}
