#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>

class IndexingStatus;
class LibraryModel;

// What the indexing footer draws: the status line and the size of the library
// below it, taken at one moment, so that the two lines never tell different
// stories ("Reading contents · 4,952 left" over "4,400 items"). The status
// moves at once and the library's figures are read in the background after
// it: while indexing runs, a new status line waits until figures read since
// it was said are published, and both show together, with the progress mark's
// step. A figure that could not be read keeps its last good value (the
// library model's own rule), so the size line never drops out for a moment.
class IndexingFooterModel : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(double totalCount READ totalCountNumber NOTIFY changed)
    Q_PROPERTY(double totalBytes READ totalBytesNumber NOTIFY changed)
    Q_PROPERTY(int beat READ beat NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // Nothing has run yet.
    Q_PROPERTY(bool idle READ idle NOTIFY changed)

public:
    // Both outlive the model; `library` follows `status`.
    IndexingFooterModel(const IndexingStatus& status, LibraryModel& library, QObject* parent = nullptr);

    const QString& statusText() const { return shown_.text; }
    qint64 totalCount() const { return totalCount_; }
    qint64 totalBytes() const { return totalBytes_; }
    int beat() const { return shown_.beat; }
    bool busy() const { return shown_.busy; }
    bool idle() const { return shown_.idle; }
    double totalCountNumber() const { return double(totalCount_); }
    double totalBytesNumber() const { return double(totalBytes_); }

    // Whether a status line waits for the figures that go with it.
    bool waiting() const { return waiting_.has_value(); }

signals:
    // Everything the footer draws changed together.
    void changed();

private:
    // A status line as said, and the index revision it was said at.
    struct Moment {
        QString text;
        int beat = 0;
        bool busy = false;
        bool idle = false;
        qint64 revision = 0;
        // Everything drawn from it, not the revision.
        bool looksLike(const Moment& other) const
        {
            return text == other.text && beat == other.beat && busy == other.busy && idle == other.idle;
        }
    };
    Moment now() const;
    void statusMoved();
    void figuresPublished(quint64 generation, bool published);
    void figuresChanged();
    // Whether the library's published figures hold every change up to `revision`.
    bool figuresCover(qint64 revision) const;
    void show(const Moment& moment);
    void load();

    const IndexingStatus& status_;
    LibraryModel& library_;
    Moment shown_;
    qint64 totalCount_ = 0;
    qint64 totalBytes_ = 0;
    // The newest line not shown yet, waiting for its figures.
    std::optional<Moment> waiting_;
    // Whether a load begun for a waiting line has yet to publish, and the
    // revision it began at.
    bool loading_ = false;
    qint64 loadingRevision_ = 0;
};
