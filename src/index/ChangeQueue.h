#pragma once

#include "platform/BackgroundTask.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <mutex>

// Changes reported by the file-system watcher, gathered so that a burst of
// them is applied together: the first change after a quiet spell starts a
// wait, every change until the batch is taken joins it, and `ready` says once
// per batch, `delay` after its first change, that it is there to take.
//
// Changes may be added from any thread; the wait is a timer of the thread the
// queue lives on (the GUI thread for the indexer's).
class ChangeQueue : public QObject {
    Q_OBJECT

public:
    struct Batch {
        // Changed items (created, changed, moved or removed), each once.
        QSet<QString> paths;
        // Roots whose changes were lost, to be read again in full.
        QSet<QString> rescanRoots;
        // Folders without a watch, to be read again in full.
        QSet<QString> rescanFolders;
        bool isEmpty() const { return paths.isEmpty() && rescanRoots.isEmpty() && rescanFolders.isEmpty(); }
    };

    explicit ChangeQueue(std::chrono::milliseconds delay, QObject* parent = nullptr);
    ~ChangeQueue() override;

    // Adds changes to the waiting batch. Adding nothing starts no wait.
    void add(const QStringList& paths, const QStringList& rescanRoots = {},
             const QStringList& rescanFolders = {});
    // Takes the waiting batch, possibly empty. What is added after it makes
    // the next batch, with a wait of its own.
    Batch take();
    // The roots of the waiting batch that are to be read again in full; they stay in the batch.
    QSet<QString> waitingRescans() const;
    // Whether a batch waits, its wait running or over, that has not been taken.
    bool isWaiting() const;

signals:
    void ready();

private:
    const std::chrono::milliseconds delay_;
    mutable std::mutex mutex_; // guards the two fields below
    Batch waiting_;
    bool scheduled_ = false;
    PostChannel posts_{this};
};
