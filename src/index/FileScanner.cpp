#include "FileScanner.h"

#include "ContentTypes.h"
#include "DownloadSource.h"
#include "IsolatedExtractor.h"

#include "platform/DirectoryWalker.h"
#include "platform/ExtendedAttributes.h"
#include "platform/StandardLocations.h"
#include "platform/UserError.h"

#include <QDir>
#include <QHash>
#include <QMimeDatabase>
#include <QRegularExpression>

#include <mutex>

namespace {
QString extensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot + 1 >= name.size())
        return {};
    return name.mid(dot + 1).toLower();
}

// The content type and kind of a file name, as ContentTypes::forFileName
// and FileKinds::fromContentType give them, remembered: asking the MIME
// database costs more than the rest of a record together. A name's type
// depends only on what follows its first dot, unless the name matches one of
// the database's few patterns that are no plain "*.ext" (literal names such as
// "Makefile", "README*", "*~"); such names are always asked afresh.
class NameTypes {
public:
    struct Answer {
        std::optional<QString> contentType;
        FileKind kind = FileKind::Other;
    };

    static NameTypes& shared()
    {
        static NameTypes instance;
        return instance;
    }

    Answer of(const QString& name)
    {
        const qsizetype dot = name.indexOf(QLatin1Char('.'), 1);
        if (dot < 0 || matchesOtherPattern(name))
            return ask(name);
        const QString key = name.mid(dot + 1);
        {
            std::lock_guard lock(mutex_);
            const auto found = answers_.constFind(key);
            if (found != answers_.constEnd())
                return *found;
        }
        Answer answer = ask(name);
        std::lock_guard lock(mutex_);
        if (answers_.size() >= 20000)
            answers_.clear();
        answers_.insert(key, answer);
        return answer;
    }

private:
    NameTypes()
    {
        static const QRegularExpression plainSuffix(QStringLiteral("^\\*\\.[^*?\\[\\]]+$"));
        for (const QMimeType& type : QMimeDatabase().allMimeTypes()) {
            for (const QString& glob : type.globPatterns()) {
                if (plainSuffix.match(glob).hasMatch())
                    continue;
                const QString lowered = glob.toLower();
                const qsizetype firstWild = lowered.indexOf(QRegularExpression(QStringLiteral("[*?\\[]")));
                if (firstWild < 0) {
                    literals_.insert(lowered);
                    continue;
                }
                const qsizetype lastWild = lowered.lastIndexOf(QRegularExpression(QStringLiteral("[*?\\]]")));
                patterns_.append(
                    Pattern{lowered.left(firstWild), lowered.mid(lastWild + 1),
                            QRegularExpression(QRegularExpression::wildcardToRegularExpression(lowered),
                                               QRegularExpression::CaseInsensitiveOption)});
            }
        }
    }

    struct Pattern {
        // What every match begins and ends with: most names fail these
        // cheap tests and never reach the expression.
        QString prefix;
        QString suffix;
        QRegularExpression expression;
    };

    bool matchesOtherPattern(const QString& name) const
    {
        if (literals_.contains(name.toLower()))
            return true;
        for (const Pattern& pattern : patterns_) {
            if (!name.startsWith(pattern.prefix, Qt::CaseInsensitive) ||
                !name.endsWith(pattern.suffix, Qt::CaseInsensitive))
                continue;
            if (pattern.expression.match(name).hasMatch())
                return true;
        }
        return false;
    }

    static Answer ask(const QString& name)
    {
        Answer answer;
        answer.contentType = ContentTypes::forFileName(name);
        answer.kind = FileKinds::fromContentType(answer.contentType);
        return answer;
    }

    QSet<QString> literals_;
    QList<Pattern> patterns_;
    std::mutex mutex_;
    QHash<QString, Answer> answers_;
};

QStringList applicationFolders()
{
    QStringList folders{StandardLocations::dataHome() + QStringLiteral("/applications")};
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& folder : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder))
            folders.append(QDir::cleanPath(folder) + QStringLiteral("/applications"));
    }
    return folders;
}
} // namespace

FileScanner::FileScanner(IsolatedExtractor& extractor, RecentlyUsedCache& recentlyUsed)
    : extractor_(extractor), recentlyUsed_(recentlyUsed)
{}

const QSet<QString>& FileScanner::skippedFolderNames()
{
    static const QSet<QString> names{
        QStringLiteral("node_modules"), QStringLiteral("DerivedData"), QStringLiteral("Pods"),
        QStringLiteral(".build"),       QStringLiteral("build"),       QStringLiteral("__pycache__"),
        QStringLiteral("venv"),         QStringLiteral(".venv"),       QStringLiteral("Library"),
        QStringLiteral("Caches"),       QStringLiteral("vendor"),      QStringLiteral("target"),
        QStringLiteral("dist"),
    };
    return names;
}

const QStringList& FileScanner::packageExtensions()
{
    static const QStringList extensions{
        QStringLiteral("app"),          QStringLiteral("pages"),     QStringLiteral("key"),
        QStringLiteral("numbers"),      QStringLiteral("rtfd"),      QStringLiteral("photoslibrary"),
        QStringLiteral("musiclibrary"), QStringLiteral("xcodeproj"), QStringLiteral("bundle"),
    };
    return extensions;
}

bool FileScanner::isPackageName(const QString& name)
{
    const QString ext = extensionOf(name);
    return !ext.isEmpty() && packageExtensions().contains(ext);
}

ScanResult FileScanner::walk(const QString& root, int batchSize, const BatchHandler& onBatch,
                             const CancellationToken& token) const
{
    const std::shared_ptr<const RecentlyUsedList> recent = recentlyUsed_.current();
    const qsizetype size = std::max(1, batchSize);
    QList<FileRecord> batch;
    batch.reserve(size);
    ScanResult result;

    DirectoryWalker::Options options;
    options.skipHidden = true;
    options.token = &token;
    const WalkSummary summary = DirectoryWalker::walk(root, options, [&](const WalkEntry& entry) {
        switch (entry.status.type) {
        case FileType::SymbolicLink:
        case FileType::Other:
            return WalkStep::Continue;
        case FileType::Directory:
            if (isPackageName(entry.name)) {
                // One item: recorded (when its kind is known) and never entered.
                if (std::optional<FileRecord> record =
                        makeRecord(entry.path, entry.name, entry.status, *recent, &token))
                    batch.append(std::move(*record));
            } else if (skippedFolderNames().contains(entry.name)) {
                return WalkStep::SkipDescendants;
            } else {
                return WalkStep::Continue;
            }
            break;
        case FileType::Regular:
            if (std::optional<FileRecord> record =
                    makeRecord(entry.path, entry.name, entry.status, *recent, &token))
                batch.append(std::move(*record));
            break;
        }
        // Cancelled while this record was built: it may lack what the
        // cancelled read would have told, so it is not handed over.
        if (token.isCancelled() && !batch.isEmpty() && batch.constLast().path == entry.path)
            batch.removeLast();
        if (batch.size() >= size) {
            result.count += batch.size();
            onBatch(batch);
            batch.clear();
        }
        return entry.status.type == FileType::Directory ? WalkStep::SkipDescendants : WalkStep::Continue;
    });
    if (!batch.isEmpty()) {
        result.count += batch.size();
        onBatch(batch);
    }
    result.cancelled = summary.cancelled;
    result.unreadPaths = summary.unreadPaths;
    result.complete = summary.complete();
    return result;
}

std::optional<FileRecord> FileScanner::record(const QString& path) const
{
    const std::optional<FileStatus> status = FileStatus::of(path);
    if (!status)
        return std::nullopt;
    QString name = path;
    while (name.size() > 1 && name.endsWith(QLatin1Char('/')))
        name.chop(1);
    name = name.section(QLatin1Char('/'), -1);
    if (status->type == FileType::Directory && !isPackageName(name))
        return std::nullopt;
    if (status->type != FileType::Regular && status->type != FileType::Directory)
        return std::nullopt;
    return makeRecord(path, name, *status, *recentlyUsed_.current());
}

std::optional<FileRecord> FileScanner::makeRecord(const QString& path, const QString& name,
                                                  const FileStatus& status,
                                                  const RecentlyUsedList& recentlyUsed,
                                                  const CancellationToken* token) const
{
    const bool package = status.type == FileType::Directory;
    if (!package && status.type != FileType::Regular)
        return std::nullopt;
    const NameTypes::Answer type = NameTypes::shared().of(name);
    const std::optional<QString>& contentType = type.contentType;
    const FileKind kind = type.kind;
    if (package && kind == FileKind::Other)
        return std::nullopt;

    FileRecord record;
    record.path = path;
    record.name = name;
    record.ext = extensionOf(name);
    record.uti = contentType;
    record.kind = kind;
    record.size = status.size;
    if (status.born)
        record.created = status.born->toDateTime();
    record.modified = status.modified.toDateTime();
    // Linux keeps no date of arrival in a folder; a move into one sets this.
    record.added = status.changed.toDateTime();

    const QStringList froms = whereFroms(path);
    if (!froms.isEmpty()) {
        // Linux records no downloading application.
        if (const std::optional<QString> source = DownloadSource::classify(froms, std::nullopt)) {
            record.sourceID = source;
            record.sourceURL = froms.size() >= 2 ? froms[1] : froms[0];
        }
    }

    record.opened = recentlyUsed.lastUsed(path);
    const HeaderFacts headers = headersOf(path, kind, contentType, token);
    record.width = headers.width;
    record.height = headers.height;
    record.duration = headers.duration;
    record.pages = headers.pages;

    // No screen-capture attribute on Linux: the name alone decides.
    if (kind == FileKind::Image)
        record.isScreenshot = FileRecord::isScreenshotName(name);
    if (kind == FileKind::App && !package && contentType == QLatin1String("application/x-desktop"))
        record.bundleID = desktopFileID(path);
    if (package)
        record.size = bundleAllocatedSize(path);
    return record;
}

FileMetadata FileScanner::metadata(const QString& path, FileKind kind,
                                   const std::optional<QString>& contentType,
                                   const CancellationToken* token) const
{
    return FileMetadata{recentlyUsed_.current()->lastUsed(path), headersOf(path, kind, contentType, token)};
}

HeaderFacts FileScanner::headersOf(const QString& path, FileKind kind,
                                   const std::optional<QString>& contentType,
                                   const CancellationToken* token) const
{
    // What the metadata index would hold by kind: picture size, movie size
    // and length, sound length, a PDF's pages.
    const bool isPDF = kind == FileKind::Document && contentType && ContentTypes::isPDF(*contentType);
    if (kind != FileKind::Image && kind != FileKind::Video && kind != FileKind::Audio && !isPDF)
        return {};
    try {
        return extractor_.readHeaders(path, kind, isPDF, token).value_or(HeaderFacts{});
    } catch (const TaskCancelled&) {
        // A cancelled walk is no failure; it drops this record and stops.
        return {};
    }
}

QStringList FileScanner::whereFroms(const QString& path)
{
    return ExtendedAttributes::whereFroms(path);
}

int64_t FileScanner::bundleAllocatedSize(const QString& path)
{
    int64_t total = 0;
    DirectoryWalker::Options options;
    options.skipHidden = false;
    try {
        DirectoryWalker::walk(path, options, [&](const WalkEntry& entry) {
            if (entry.status.type != FileType::Directory)
                total += entry.status.allocated;
            return WalkStep::Continue;
        });
    } catch (const UserError&) {
        return 0;
    }
    return total;
}

QString FileScanner::desktopFileID(const QString& path)
{
    for (const QString& folder : applicationFolders()) {
        if (path.startsWith(folder + QLatin1Char('/'))) {
            QString relative = path.mid(folder.size() + 1);
            relative.replace(QLatin1Char('/'), QLatin1Char('-'));
            return relative;
        }
    }
    return path.section(QLatin1Char('/'), -1);
}
