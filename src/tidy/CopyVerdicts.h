#pragma once

#include "CopyGroups.h"
#include "DuplicateScanner.h"

#include "index/DuplicateFactStore.h"

#include <QByteArray>
#include <QHash>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class IndexStore;

// The similar pass's judge of pairs of pictures (CopyGroups::Judge): the
// verdict kept in the library while both pictures' stored prints are still
// those it was made on, else the copy check's, made on several threads and
// kept. Only the pictures of pairs that are checked are prepared, so a pass
// over pictures that did not change prepares and checks none. It may be
// freed on any thread, after the store and the options are gone: going, it
// only frees what it holds.
class CopyVerdicts {
public:
    struct Picture {
        int64_t id = 0;
        // The print as stored (encodeDescribed) and its printDigest.
        QByteArray stored;
        int64_t digest = 0;
        // The file, read again at a finer detail for the pairs every other
        // step calls copies (see FineMarks).
        QString path;
    };
    // Reads the verdicts kept on pairs of `pictures`; a library that cannot
    // be read holds none.
    CopyVerdicts(IndexStore& store, std::vector<Picture> pictures, const DuplicateScanner::Options& options);
    ~CopyVerdicts();

    // The verdicts on pairs of positions in `pictures`; none when the token
    // was cancelled. What was checked before a cancel is kept all the same:
    // each verdict holds on its own.
    std::optional<std::vector<CopyCheck::Answer>> judge(const std::vector<CopyGroups::Pair>& pairs);

private:
    // Prepares the pictures `pairs` need that are not yet; false when cancelled.
    bool prepare(const std::vector<CopyGroups::Pair>& pairs);
    // The verdicts of pairs every other step calls copies, once both
    // pictures are read again at a finer detail (see FineMarks): into
    // `said` at `at`. False when cancelled.
    struct Confirmed {
        size_t at = 0;
        CopyGroups::Pair pair;
        CopyCheck::Likeness likeness;
    };
    bool lookCloser(const std::vector<Confirmed>& confirmed, std::vector<CopyCheck::Answer>& said);
    // Keeps a verdict made now.
    void record(CopyGroups::Pair pair, CopyCheck::Answer answer);
    // Stores the verdicts made since the last time; a library that cannot be
    // written keeps none, and they still serve this pass.
    void keep();

    IndexStore& store_;
    std::vector<Picture> pictures_;
    const DuplicateScanner::Options& options_;
    QHash<CopyGroups::Pair, CopyCheck::Answer> known_;
    // Shared with the checks in flight, which a cancel does not wait for.
    std::vector<std::shared_ptr<const CopyCheck::Prepared>> prepared_;
    QList<CopyVerdict> unkept_;
};
