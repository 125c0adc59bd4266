#pragma once

#include "CleanUpRules.h"
#include "platform/BackgroundTask.h"

#include <QList>
#include <QObject>

#include <functional>
#include <optional>

class IndexStore;
class IndexingStatus;
class LibraryModel;

// The clean-up suggestions that the Clean Up screen and the home screen show:
// the categories the rules make of the index's candidates. Each computation
// runs in a background task at utility priority and publishes on the main
// thread; of overlapping computations only the latest publishes, and the
// categories notify only when a publication changes them. Each computation
// looks at every suggested file once, to know later which item was listed.
// Never writes to the library.
class CleanUpModel : public QObject {
    Q_OBJECT

public:
    using RulesMaker = std::function<CleanUpRules()>;

    // No suggestions; computes nothing until asked and cannot fail. `rules`
    // makes the rules of each computation (by default CleanUpRules::current()).
    explicit CleanUpModel(IndexStore& store, QObject* parent = nullptr);
    CleanUpModel(IndexStore& store, RulesMaker rules, QObject* parent = nullptr);
    // Waits for the computation still running: it uses the store.
    ~CleanUpModel() override;

    const QList<CleanUpCategory>& categories() const { return categories_; }
    // The size of every suggested file, computed on each read.
    qint64 bytes() const;

    // Computes the suggestions anew, dropping the publication of the
    // computation still running.
    void refresh();

    // Computes the suggestions anew each time `indexing` becomes ready while
    // a view shows the library's statistics (`library`'s views), unless the
    // library was not written since the last computation read it (then
    // nothing publishes). Call once; both outlive the model.
    void follow(const IndexingStatus& indexing, const LibraryModel& library);

    // Whether the store may be read (true unless set otherwise). While it may
    // not, as before a library that opens after the window's first frame is
    // open, computations asked for wait: one runs when it may.
    void setStoreReady(bool ready);
    bool isStoreReady() const { return storeReady_; }

signals:
    void categoriesChanged();
    // A computation has ended: what it read is published, or nothing was
    // written since the last read and what is shown is current.
    void finished();

private:
    struct Computed {
        // The connection's changes as the computation began.
        int64_t changes = 0;
        // None when the candidates were not read again.
        std::optional<QList<CleanUpCategory>> categories;
    };
    void compute(bool onlyIfWritten);

    IndexStore& store_;
    RulesMaker rules_;
    QList<CleanUpCategory> categories_;
    bool storeReady_ = true;
    bool waiting_ = false;
    // The library's changes when the published categories were read.
    std::optional<int64_t> readAtChanges_;
    // The number of the latest computation once it has ended.
    uint64_t settledJob_ = 0;
    // Declared last: destroyed first, so the computation is done before the fields it publishes to go.
    LatestTask tasks_;
};
