#include "IndexingFooterModel.h"

#include "LibraryModel.h"

#include "index/IndexingStatus.h"

#include <utility>

IndexingFooterModel::IndexingFooterModel(const IndexingStatus& status, LibraryModel& library, QObject* parent)
    : QObject(parent), status_(status), library_(library), shown_(now()), totalCount_(library.totalCount()),
      totalBytes_(library.totalBytes())
{
    connect(&status_, &IndexingStatus::shownTextChanged, this, &IndexingFooterModel::statusMoved);
    connect(&status_, &IndexingStatus::beatChanged, this, &IndexingFooterModel::statusMoved);
    connect(&status_, &IndexingStatus::phaseChanged, this, &IndexingFooterModel::statusMoved);
    connect(&library_, &LibraryModel::loadFinished, this, &IndexingFooterModel::figuresPublished);
    connect(&library_, &LibraryModel::totalCountChanged, this, &IndexingFooterModel::figuresChanged);
    connect(&library_, &LibraryModel::totalBytesChanged, this, &IndexingFooterModel::figuresChanged);
}

IndexingFooterModel::Moment IndexingFooterModel::now() const
{
    return {status_.shownText(), status_.beat(), status_.busy(), status_.phaseName() == QLatin1String("idle"),
            status_.revision()};
}

bool IndexingFooterModel::figuresCover(qint64 revision) const
{
    return library_.figuresRevision() >= revision;
}

void IndexingFooterModel::statusMoved()
{
    const Moment moment = now();
    // A phase may change before its line does (the line waits for the
    // beat): nothing the footer draws moved.
    if (moment.looksLike(waiting_.value_or(shown_)))
        return;
    // No window shows the figures, or the library cannot be read yet (while
    // it opens, say): the line has nothing to wait for.
    if (figuresCover(moment.revision) || !library_.isShown() || !library_.isStoreReady()) {
        waiting_.reset();
        show(moment);
        return;
    }
    waiting_ = moment;
    if (!loading_)
        load();
}

void IndexingFooterModel::load()
{
    // A load that cannot start yet (the library file still opening) is
    // waited for all the same: it runs once it may.
    loading_ = true;
    loadingRevision_ = status_.revision();
    library_.load();
}

void IndexingFooterModel::figuresPublished(quint64, bool published)
{
    // A load begun later publishes in its turn, with figures at least as new.
    if (!published)
        return;
    loading_ = false;
    if (!waiting_)
        return;
    // Figures read since the line was said, or, where a read failed, the
    // last good ones, which another read would not better.
    if (figuresCover(waiting_->revision) || waiting_->revision <= loadingRevision_) {
        show(*std::exchange(waiting_, std::nullopt));
        return;
    }
    // The line moved on while they were read.
    load();
}

void IndexingFooterModel::figuresChanged()
{
    // While indexing runs the figures join the next line; otherwise the line
    // stands still, and the new figures are as true beside it as the old.
    if (waiting_ || status_.busy())
        return;
    show(now());
}

void IndexingFooterModel::show(const Moment& moment)
{
    const qint64 count = library_.totalCount();
    const qint64 bytes = library_.totalBytes();
    if (moment.looksLike(shown_) && count == totalCount_ && bytes == totalBytes_)
        return;
    shown_ = moment;
    totalCount_ = count;
    totalBytes_ = bytes;
    emit changed();
}
