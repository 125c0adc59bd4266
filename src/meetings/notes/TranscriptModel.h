#pragma once

#include "MeetingTexts.h"

#include "retrieval/TranscriptSegment.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The rows of the Transcript tab: every final line of the open meeting in
// the meeting's order, then the recorder's partial lines ("Them" before
// "You"). Lines added at the end are inserted, not reset, so that a long
// transcript does not lay itself out again on every line; partial lines
// change in place between final lines.
class TranscriptModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int segmentCount READ segmentCount NOTIFY segmentCountChanged)
    Q_PROPERTY(int partialCount READ partialCount NOTIFY partialsChanged)

public:
    enum Role { SpeakerRole = Qt::UserRole + 1, SpeakerLabelRole, TimeRole, TextRole, VolatileRole };

    explicit TranscriptModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int segmentCount() const { return int(segments_.size()); }
    int partialCount() const { return int(partials_.size()); }

    // Another transcript: the rows are made anew.
    void reset(const QList<TranscriptSegment>& segments);
    // The same transcript, grown or changed: lines added after the shown
    // ones are inserted; any other change makes the rows anew.
    void update(const QList<TranscriptSegment>& segments);
    // A line put in at `row` of the final lines (a late one may come before
    // lines already shown).
    void insert(int row, const TranscriptSegment& segment);
    void setPartials(const QList<MeetingTexts::PartialLine>& partials);

signals:
    void segmentCountChanged();
    void partialsChanged();

private:
    QList<TranscriptSegment> segments_;
    QList<MeetingTexts::PartialLine> partials_;
};
