// The indexer's real sources: the folder scanner over the file system and
// content extraction in helper processes.
#include "IndexerSources.h"

#include "ExtractionLoop.h"
#include "FileScanner.h"
#include "IsolatedExtractor.h"

#include "platform/FileStatus.h"
#include "platform/RecentlyUsed.h"

#include <memory>

namespace {
// What the sources share for the life of the indexer that holds them.
struct Readers {
    // A helper kept for each lane of the walk's headers and of extraction:
    // one started anew for each file would load its readers each time. The
    // lanes keep a picture on every core, so a helper recognises its picture
    // on its one thread; threads helping it would take cores from the others.
    IsolatedExtractor extractor{
        IsolatedExtractor::Options{.idleHelpers = FileScanner::kLanes + ExtractionLoop::lanes(),
                                   .recognitionHelpers = ExtractionLoop::recognitionHelpers()}};
    RecentlyUsedCache recentlyUsed;
    FileScanner scanner{extractor, recentlyUsed};
};
} // namespace

IndexerSources IndexerSources::standard()
{
    auto readers = std::make_shared<Readers>();
    IndexerSources sources;
    sources.walk = [readers](const QString& root, int batchSize, const Batch& onBatch,
                             const CancellationToken& token, const HeaderLookup& recorded,
                             std::optional<double> originsKnownBefore) {
        return readers->scanner.walk(root, batchSize, onBatch, token, recorded, originsKnownBefore);
    };
    sources.record = [readers](const QString& path) { return readers->scanner.record(path); };
    sources.isPackage = [](const QString& path) {
        const std::optional<FileStatus> status = FileStatus::of(path);
        return status && status->type == FileType::Directory &&
               FileScanner::isPackageName(path.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty));
    };
    sources.extract = [readers](const FileRecord& record,
                                const CancellationToken& token) -> std::optional<Text> {
        const ExtractionOutcome outcome = readers->extractor.extract(record, &token);
        if (outcome.status == ExtractionOutcome::Status::Failed)
            throw ExtractionFailed(QStringLiteral("The reader of “%1” failed.").arg(record.path));
        if (outcome.status != ExtractionOutcome::Status::Text)
            return outcome.headers == HeaderFacts{} ? std::nullopt
                                                    : std::optional(Text{QString(), std::nullopt, outcome.headers});
        return Text{outcome.text, outcome.pages, outcome.headers};
    };
    sources.headers = [readers](const FileRecord& record) {
        return readers->scanner.headersOf(record.path, record.kind, record.uti);
    };
    sources.rest = [readers] { readers->extractor.endWaitingHelpers(); };
    sources.skippedFolderNames = FileScanner::skippedFolderNames();
    return sources;
}
