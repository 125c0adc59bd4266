#pragma once

#include "platform/BackgroundTask.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <cstdint>
#include <variant>

// What the library index is doing and when its data changed, for the
// interface. Lives on the GUI thread: the indexer hops there to write it, and
// observers are notified there, only when a value really changes.
class IndexingStatus : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString text READ text NOTIFY phaseChanged)
    Q_PROPERTY(QString phaseName READ phaseName NOTIFY phaseChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY phaseChanged)
    Q_PROPERTY(qint64 revision READ revision WRITE setRevision NOTIFY revisionChanged)
    Q_PROPERTY(QString libraryError READ libraryError NOTIFY libraryErrorChanged)
    Q_PROPERTY(bool changesMayBeLate READ changesMayBeLate NOTIFY phaseChanged)
    Q_PROPERTY(QString shownText READ shownText NOTIFY shownTextChanged)
    Q_PROPERTY(int beat READ beat NOTIFY beatChanged)

public:
    // A full scan is walking a root: its display name and the records stored so far.
    struct Scanning {
        QString folder;
        int64_t found = 0;
        bool operator==(const Scanning& other) const = default;
    };
    // Text extraction is running with this many files still waiting.
    struct Reading {
        int64_t remaining = 0;
        bool operator==(const Reading& other) const = default;
    };
    // Nothing reported yet (the state at start-up).
    struct Idle {
        bool operator==(const Idle& other) const = default;
    };
    // No file waits for text extraction.
    struct Ready {
        bool operator==(const Ready& other) const = default;
    };
    using Phase = std::variant<Scanning, Reading, Idle, Ready>;

    explicit IndexingStatus(QObject* parent = nullptr);
    ~IndexingStatus() override;

    const Phase& phase() const { return phase_; }
    // Stores and notifies only when `phase` differs from the current one.
    void setPhase(const Phase& phase);

    qint64 revision() const { return revision_; }
    void setRevision(qint64 revision);
    // What writers do after every change of indexed data.
    Q_INVOKABLE void increaseRevision();

    // How many full scans have read all their roots. A scan that changed
    // nothing leaves the revision as it was: this is what tells that it ended.
    qint64 scansFinished() const { return scansFinished_; }

    // Some folders could not be watched (the system's watches ran out): their
    // changes are seen only when they are read again, every few minutes. The
    // status line says so.
    bool changesMayBeLate() const { return changesMayBeLate_; }
    void setChangesMayBeLate(bool late);

    // The library file is still being opened (its schema upgraded, say) and
    // has taken more than a moment: nothing can be indexed yet, and the status
    // line says so, busy, whatever the phase.
    bool openingLibrary() const { return openingLibrary_; }
    void setOpeningLibrary(bool opening);
    static inline const QString openingLibraryText = QStringLiteral("Updating the library\u2026");

    // From any thread, without waiting: the change is made on the status's
    // thread, after every change posted before it.
    void postPhase(const Phase& phase);
    void postRevisionIncrease();
    void postScanFinished();
    void postChangesMayBeLate(bool late);
    void postLibraryError(const QString& description);

    // The one-line status, e.g. "Scanning Documents · 1,200 items"; digits are
    // grouped the way the current locale groups them. While changes may be
    // late it ends in " · Changes may show late"; while the library opens it
    // is `openingLibraryText`.
    QString text() const;
    // The status line as a window draws it. Counts change many times a second
    // while indexing runs, and without a GPU every change drawn is a frame
    // the indexer pays for: a new count of the same phase shows at the next
    // beat, anything else the line says (another phase, another folder, the
    // library opening, changes showing late) at once.
    const QString& shownText() const { return shownText_; }
    // Grows by one every `beatInterval` while busy, and stands still
    // otherwise: a window's progress mark moves on it, together with the
    // counts of the shown line. Each beat is a frame of the whole window,
    // which a software driver draws in some tens of milliseconds; counts
    // that move every two seconds still show the work going on.
    int beat() const { return beat_; }
    static constexpr std::chrono::milliseconds beatInterval{2000};

    // "scanning", "reading", "idle" or "ready".
    QString phaseName() const;
    // Scanning or reading, or opening the library.
    bool busy() const;

    // The status line of a phase.
    static QString text(const Phase& phase);

    // The first failure of the library file itself in this run, as the user
    // reads it ("SQLite error 11: database disk image is malformed"), or empty.
    const QString& libraryError() const { return libraryError_; }
    // Keeps the first failure only: once the file is damaged or the disk full,
    // every write fails alike, and the user is told once.
    void reportLibraryError(const QString& description);

signals:
    void phaseChanged();
    void revisionChanged();
    void scanFinished();
    void libraryErrorChanged();
    void shownTextChanged();
    void beatChanged();

private:
    // After every change of the line: `onlyCounts` when it is the same phase
    // with other counts, which wait for the next beat.
    void lineChanged(bool onlyCounts);
    void showText();
    void beatOnce();

    Phase phase_ = Idle{};
    qint64 revision_ = 0;
    qint64 scansFinished_ = 0;
    QString libraryError_;
    bool changesMayBeLate_ = false;
    bool openingLibrary_ = false;
    QString shownText_;
    int beat_ = 0;
    QTimer beatTimer_;
    PostChannel posts_{this};
};
