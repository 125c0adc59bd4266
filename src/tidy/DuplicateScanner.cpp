#include "DuplicateScanner.h"
#include "TidyLog.h"

#include "ListedFile.h"

#include "index/FileFilter.h"
#include "index/IndexStore.h"
#include "platform/FileStatus.h"
#include "platform/OrderedWork.h"
#include "platform/SHA256.h"
#include "platform/StandardLocations.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <tuple>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(tidyLog, "ondrel.tidy", QtCriticalMsg)

namespace {

// MARK: Keeper rule

QString stemOf(const QString& name)
{
    // The last extension goes, as a path's extension is removed: a leading
    // dot starts a name, not an extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

QString nameOf(const FileRecord& file)
{
    return file.name.isEmpty() ? file.path.section(QLatin1Char('/'), -1) : file.name;
}

// User-perceived characters, not bytes or code units.
qsizetype characterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// The date a file is judged by; none counts as the distant future.
std::optional<QDateTime> keeperDate(const FileRecord& file)
{
    if (file.created && file.created->isValid())
        return file.created;
    if (file.modified && file.modified->isValid())
        return file.modified;
    return std::nullopt;
}

// Whether `candidate` should replace `current` as the keeper: the first test
// that tells them apart decides.
bool winsKeep(const FileRecord& candidate, const FileRecord& current, const QString& downloadsPrefix)
{
    const bool candidateCopy = DuplicateScanner::isCopyLikeName(nameOf(candidate));
    const bool currentCopy = DuplicateScanner::isCopyLikeName(nameOf(current));
    if (candidateCopy != currentCopy)
        return !candidateCopy;
    const bool candidateDownloaded = candidate.path.startsWith(downloadsPrefix);
    const bool currentDownloaded = current.path.startsWith(downloadsPrefix);
    if (candidateDownloaded != currentDownloaded)
        return !candidateDownloaded;
    const std::optional<QDateTime> candidateDate = keeperDate(candidate);
    const std::optional<QDateTime> currentDate = keeperDate(current);
    if (candidateDate != currentDate) {
        if (!candidateDate || !currentDate)
            return bool(candidateDate);
        return *candidateDate < *currentDate;
    }
    const qsizetype candidateLength = characterCount(candidate.path);
    const qsizetype currentLength = characterCount(current.path);
    return candidateLength < currentLength;
}

// MARK: Similar photos

int64_t pixelCount(const FileRecord& file)
{
    if (!file.width || !file.height)
        return 0;
    return *file.width * *file.height;
}

FileRecord largestPicture(const QList<FileRecord>& files)
{
    FileRecord keeper = files.first();
    for (qsizetype i = 1; i < files.size(); ++i) {
        const FileRecord& file = files[i];
        const int64_t pixels = pixelCount(file);
        const int64_t keeperPixels = pixelCount(keeper);
        if (pixels > keeperPixels || (pixels == keeperPixels && file.size > keeper.size))
            keeper = file;
    }
    return keeper;
}

void sortByWaste(QList<DuplicateGroup>& groups)
{
    std::stable_sort(groups.begin(), groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
        return a.wastedBytes() > b.wastedBytes();
    });
}

// Which file a path names: its device and inode, with the number of names
// the file has. None when it cannot be looked at; such a file counts as a
// file of its own with that one name.
using FileIdentity = std::pair<uint64_t, uint64_t>;
struct Identity {
    FileIdentity file;
    uint64_t links = 1;
};
std::optional<Identity> identityOf(const QString& path)
{
    const std::optional<FileStatus> status = FileStatus::of(path);
    if (!status || status->type != FileType::Regular)
        return std::nullopt;
    return Identity{{status->device, status->inode}, status->links};
}

struct Member {
    FileRecord file;
    std::optional<Identity> identity;
};

// The names beyond `listed` a file has: those the library does not hold, or
// could not look at.
int64_t namesElsewhere(const std::optional<Identity>& identity, qsizetype listed)
{
    return identity ? std::max<int64_t>(0, int64_t(identity->links) - listed) : 0;
}

struct OneNameEach {
    QList<FileRecord> files;
    QMap<int64_t, DuplicateGroup::Names> names;
};

// One member per file: the names of one inode are one file, the keeper rule
// picks the name that stands for it, and the others go with it.
// First-appearance order.
OneNameEach oneNamePerFile(const QList<Member>& members, const QString& downloads)
{
    QList<QList<FileRecord>> names;
    QList<std::optional<Identity>> identities;
    QHash<FileIdentity, qsizetype> places;
    for (const Member& member : members) {
        if (member.identity) {
            const auto place = places.constFind(member.identity->file);
            if (place != places.constEnd()) {
                names[*place].append(member.file);
                continue;
            }
            places.insert(member.identity->file, names.size());
        }
        names.append({member.file});
        identities.append(member.identity);
    }
    OneNameEach result;
    result.files.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QList<FileRecord>& same = names[i];
        const FileRecord chosen =
            same.size() == 1 ? same.first() : DuplicateScanner::chooseKeeper(same, downloads);
        result.files.append(chosen);
        DuplicateGroup::Names more;
        for (const FileRecord& name : same) {
            if (name.id != chosen.id)
                more.others.append(name);
        }
        more.elsewhere = namesElsewhere(identities[i], same.size());
        if (!more.others.isEmpty() || more.elsewhere > 0)
            result.names.insert(chosen.id, std::move(more));
    }
    return result;
}

bool isLeftOutPicture(const FileRecord& file)
{
    static const QSet<QString> extensions{QStringLiteral("svg"), QStringLiteral("gif"), QStringLiteral("ico"),
                                          QStringLiteral("icns")};
    return extensions.contains(file.ext) || file.isScreenshot;
}

// The clusters of two or more of `members` (each item's cluster, by its
// root), each in ascending order, ordered by their first item.
QList<QList<int>> groupsOfTwoOrMore(std::vector<QList<int>>& members)
{
    QList<QList<int>> result;
    for (QList<int>& list : members) {
        if (list.size() < 2)
            continue;
        std::sort(list.begin(), list.end());
        result.append(std::move(list));
    }
    std::sort(result.begin(), result.end(),
              [](const QList<int>& a, const QList<int>& b) { return a.first() < b.first(); });
    return result;
}

} // namespace

namespace DuplicateScanner {

int Options::defaultThreads()
{
    // Reading and decoding several files at once pays on every disk but the
    // slowest; beyond four the disk is the limit and decoded pictures fill memory.
    return std::clamp(QThread::idealThreadCount(), 1, 4);
}

// MARK: Identical files

QString sha256(const QString& path)
{
    return SHA256::ofFile(path);
}

QList<DuplicateGroup> identicalGroups(const QList<QList<FileRecord>>& sizeBuckets, int64_t& count,
                                      const Progress& progress, int64_t total, IndexStore& store,
                                      const Options& options)
{
    struct Item {
        qsizetype bucket;
        const FileRecord* file;
    };
    std::vector<Item> items;
    for (qsizetype b = 0; b < sizeBuckets.size(); ++b) {
        if (sizeBuckets[b].size() < 2)
            continue; // its files are not counted either
        for (const FileRecord& file : sizeBuckets[b])
            items.push_back({b, &file});
    }
    const double denominator = double(std::max<int64_t>(total, 1));

    // Per bucket, the files of each digest in the order the digests first came.
    struct Bucket {
        QList<QString> digests;
        QHash<QString, QList<Member>> files;
    };
    std::vector<Bucket> buckets(size_t(sizeBuckets.size()));

    struct Digest {
        QString hex;
        bool stored = false;
        std::optional<Identity> identity;
    };
    const CancellationToken& token = options.token;
    bool stopped = false;
    OrderedWork::forEach<std::optional<Digest>>(
        items.size(), options.threads,
        [&](size_t i) -> std::optional<Digest> {
            const FileRecord& file = *items[i].file;
            if (file.sha256)
                return Digest{*file.sha256, true, identityOf(file.path)};
            if (token.isCancelled())
                return std::nullopt;
            try {
                const std::optional<Identity> identity = identityOf(file.path);
                // A file whose size moved since it was listed is not the file of the bucket.
                return Digest{SHA256::ofFile(file.path, file.size, &token), false, identity};
            } catch (const TaskCancelled&) {
                return std::nullopt;
            } catch (const std::exception& error) {
                // Unreadable: left out, tried again next time.
                qCInfo(tidyLog).noquote()
                    << "The contents of" << file.path << "couldn't be read:" << error.what();
                return std::nullopt;
            }
        },
        [&](size_t i, std::optional<Digest> digest) {
            if (token.isCancelled()) {
                stopped = true;
                return false;
            }
            const FileRecord& file = *items[i].file;
            ++count;
            if (count % 20 == 0 && progress)
                progress(double(count) / denominator);
            if (!digest)
                return true;
            if (!digest->stored) {
                try {
                    store.duplicateFacts().storeDigest(file.id, file.size, digest->hex);
                } catch (const std::exception& error) {
                    // The digest still serves this pass.
                    qCInfo(tidyLog) << "A digest couldn't be stored:" << error.what();
                }
            }
            Bucket& bucket = buckets[size_t(items[i].bucket)];
            auto it = bucket.files.find(digest->hex);
            if (it == bucket.files.end()) {
                bucket.digests.append(digest->hex);
                it = bucket.files.insert(digest->hex, {});
            }
            Member member{file, digest->identity};
            member.file.sha256 = digest->hex;
            it->append(std::move(member));
            return true;
        });
    if (stopped)
        return {};

    const QString downloads = downloadsFolder();
    QList<DuplicateGroup> groups;
    for (const Bucket& bucket : buckets) {
        for (const QString& digest : bucket.digests) {
            OneNameEach members = oneNamePerFile(bucket.files.value(digest), downloads);
            if (members.files.size() < 2)
                continue;
            std::sort(members.files.begin(), members.files.end(),
                      [](const FileRecord& a, const FileRecord& b) { return a.path < b.path; });
            DuplicateGroup group;
            group.kind = DuplicateGroup::Kind::Identical;
            group.keeper = chooseKeeper(members.files, downloads);
            group.files = std::move(members.files);
            group.names = std::move(members.names);
            groups.append(std::move(group));
        }
    }
    sortByWaste(groups);
    return groups;
}

FileRecord chooseKeeper(const QList<FileRecord>& among)
{
    return chooseKeeper(among, downloadsFolder());
}

FileRecord chooseKeeper(const QList<FileRecord>& among, const QString& downloadsFolder)
{
    Q_ASSERT(!among.isEmpty());
    const QString prefix = downloadsFolder + QLatin1Char('/');
    FileRecord keeper = among.first();
    for (qsizetype i = 1; i < among.size(); ++i) {
        if (winsKeep(among[i], keeper, prefix))
            keeper = among[i];
    }
    return keeper;
}

bool isCopyLikeName(const QString& name)
{
    static const QRegularExpression copyLike(QStringLiteral("( copy( \\d+)?| \\(\\d+\\)|-copy|_copy)$"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    return copyLike.match(stemOf(name).toLower()).hasMatch();
}

QString downloadsFolder()
{
    const QString path = StandardLocations::downloads();
    return path.isEmpty() ? QStringLiteral("~/Downloads") : path;
}

// MARK: Similar photos

QList<DuplicateGroup> similarPhotoGroups(const QSet<int64_t>& excluding, IndexStore& store, int limit,
                                         float threshold, const Progress& progress, const Options& options)
{
    FileFilter pictures;
    pictures.kinds = {FileKind::Image};
    const QList<FileRecord> listed = store.fileRows().files(pictures, FileSort::Recent, limit, 0);
    // The names of one file (hard links) are one picture: the first listed
    // stands for it and the others go with it, and an excluded name
    // excludes them all.
    std::vector<std::optional<Identity>> identities(size_t(listed.size()));
    QSet<FileIdentity> excludedFiles;
    for (qsizetype i = 0; i < listed.size(); ++i) {
        identities[size_t(i)] = identityOf(listed[i].path);
        if (identities[size_t(i)] && excluding.contains(listed[i].id))
            excludedFiles.insert(identities[size_t(i)]->file);
    }
    QList<FileRecord> remaining;
    // File → the name that stands for it, with the file's identity.
    QHash<FileIdentity, std::pair<int64_t, Identity>> standing;
    QMap<int64_t, DuplicateGroup::Names> names;
    for (qsizetype i = 0; i < listed.size(); ++i) {
        const FileRecord& file = listed[i];
        const std::optional<Identity>& identity = identities[size_t(i)];
        if (identity && excludedFiles.contains(identity->file))
            continue;
        if (identity) {
            const auto stands = standing.constFind(identity->file);
            if (stands != standing.constEnd()) {
                names[stands->first].others.append(file);
                continue;
            }
        }
        if (excluding.contains(file.id) || isLeftOutPicture(file))
            continue;
        if (identity)
            standing.insert(identity->file, {file.id, *identity});
        remaining.append(file);
    }
    for (const auto& [id, identity] : std::as_const(standing)) {
        const qsizetype known = 1 + names.value(id).others.size();
        if (const int64_t elsewhere = namesElsewhere(identity, known); elsewhere > 0)
            names[id].elsewhere = elsewhere;
    }
    try {
        store.duplicateFacts().adoptFeaturePrintVersion(FeaturePrint::version);
    } catch (const std::exception& error) {
        // A library that cannot be written keeps what it has; the prints
        // made now are not stored either.
        qCInfo(tidyLog) << "The print version couldn't be stored:" << error.what();
    }
    QList<int64_t> ids;
    ids.reserve(remaining.size());
    for (const FileRecord& file : remaining)
        ids.append(file.id);
    const QHash<int64_t, QByteArray> cached = store.duplicateFacts().featurePrints(ids);

    const qsizetype n = remaining.size();
    const double denominator = double(std::max<qsizetype>(n, 1));
    struct Made {
        Print print;
        bool fresh = false;
    };
    QList<FileRecord> candidates;
    std::vector<Print> prints;
    const CancellationToken& token = options.token;
    bool stopped = false;
    OrderedWork::forEach<std::optional<Made>>(
        size_t(n), options.threads,
        [&](size_t i) -> std::optional<Made> {
            const FileRecord& file = remaining[qsizetype(i)];
            const auto stored = cached.constFind(file.id);
            if (stored != cached.constEnd())
                return Made{decodePrint(*stored), false};
            if (token.isCancelled())
                return std::nullopt;
            std::optional<Print> print = featurePrint(file.path);
            if (!print)
                return std::nullopt;
            return Made{std::move(*print), true};
        },
        [&](size_t i, std::optional<Made> made) {
            if (token.isCancelled()) {
                stopped = true;
                return false;
            }
            if (i % 25 == 0 && progress)
                progress(double(i) * 0.9 / denominator);
            if (!made)
                return true;
            const FileRecord& file = remaining[qsizetype(i)];
            if (made->fresh) {
                try {
                    store.duplicateFacts().storeFeaturePrint(file.id, encodePrint(made->print));
                } catch (const std::exception& error) {
                    // The print still serves this pass.
                    qCInfo(tidyLog) << "A print couldn't be stored:" << error.what();
                }
            }
            candidates.append(file);
            prints.push_back(std::move(made->print));
            return true;
        });
    if (stopped)
        return {};

    const QList<QList<int>> linked = clusters(
        int(candidates.size()), [&](int i, int j) { return distance(prints[size_t(i)], prints[size_t(j)]); },
        threshold);
    // Pictures of one layout (notes on white, pages of a template, forms,
    // slides of a theme, objects on white) lie as close in shape as copies
    // do; the words read in them and their colours tell them apart. Only the
    // pictures that link are read, and each group found so is made again
    // with what tells its pictures apart.
    QList<QList<int>> found;
    for (const QList<int>& group : linked) {
        std::vector<QSet<QString>> words(size_t(group.size()));
        QHash<QString, int> sharedBy;
        for (qsizetype k = 0; k < group.size(); ++k) {
            try {
                words[size_t(k)] = recognisedWords(store.passages().filePassages(candidates[group[k]].id));
            } catch (const std::exception& error) {
                qCInfo(tidyLog) << "A picture's text couldn't be read:" << error.what();
            }
            for (const QString& word : std::as_const(words[size_t(k)]))
                sharedBy[word] += 1;
        }
        const QList<QList<int>> parts = clusters(
            int(group.size()),
            [&](int a, int b) { return distance(prints[size_t(group[a])], prints[size_t(group[b])]); },
            threshold,
            [&](int a, int b) {
                return wordsTellApart(words[size_t(a)], words[size_t(b)], sharedBy) ||
                       FeaturePrint::coloursTellApart(prints[size_t(group[a])], prints[size_t(group[b])]);
            });
        for (const QList<int>& part : parts) {
            QList<int> positions;
            for (int k : part)
                positions.append(group[k]);
            found.append(std::move(positions));
        }
    }
    std::sort(found.begin(), found.end(),
              [](const QList<int>& a, const QList<int>& b) { return a.first() < b.first(); });
    if (progress)
        progress(1.0);

    QList<DuplicateGroup> groups;
    for (const QList<int>& cluster : found) {
        DuplicateGroup group;
        group.kind = DuplicateGroup::Kind::Similar;
        for (int position : cluster) {
            const FileRecord& file = candidates[position];
            group.files.append(file);
            const auto more = names.constFind(file.id);
            if (more != names.constEnd())
                group.names.insert(file.id, *more);
        }
        group.keeper = largestPicture(group.files);
        groups.append(std::move(group));
    }
    sortByWaste(groups);
    return groups;
}

QSet<QString> recognisedWords(const QStringList& passages)
{
    // A number keeps its points, commas, colons and slashes: a price, a time
    // or a date is one word, as a flight or a seat is.
    static const QRegularExpression wordPattern(QStringLiteral("\\p{N}+(?:[.,:/-]\\p{N}+)+|[\\p{L}\\p{N}]+"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    QSet<QString> words;
    for (const QString& passage : passages) {
        for (const QString& line : passage.split(QLatin1Char('\n'))) {
            QString previous;
            const QString lower = line.toLower();
            for (auto match = wordPattern.globalMatch(lower); match.hasNext();) {
                const QString word = match.next().captured();
                // Shorter words, and short numbers (days of a calendar,
                // amounts), are in many pictures and read unsteadily.
                if (word.size() < 3)
                    continue;
                words.insert(word);
                if (!previous.isEmpty())
                    words.insert(previous + QLatin1Char(' ') + word);
                previous = word;
            }
        }
    }
    return words;
}

double wordLikeness(const QSet<QString>& a, const QSet<QString>& b, const QHash<QString, int>& sharedBy)
{
    auto weight = [&](const QString& word) { return 1.0 / double(std::max(1, sharedBy.value(word, 1))); };
    double inA = 0, inB = 0, inBoth = 0;
    for (const QString& word : a) {
        inA += weight(word);
        if (b.contains(word))
            inBoth += weight(word);
    }
    for (const QString& word : b)
        inB += weight(word);
    const double smaller = std::min(inA, inB);
    return smaller > 0 ? inBoth / smaller : 1.0;
}

bool wordsTellApart(const QSet<QString>& a, const QSet<QString>& b, const QHash<QString, int>& sharedBy)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    return wordLikeness(a, b, sharedBy) < 0.5;
}

std::optional<Print> featurePrint(const QString& path)
{
    return FeaturePrint::ofFile(path);
}

float distance(const Print& a, const Print& b)
{
    if (a.empty() || a.size() != b.size())
        return std::numeric_limits<float>::infinity();
    // A print's colour follows its shape and is compared on its own.
    const size_t shape =
        a.size() == size_t(FeaturePrint::length) ? size_t(FeaturePrint::shapeLength) : a.size();
    return std::sqrt(FeaturePrint::squaredDistance(a.data(), b.data(), shape));
}

QList<QList<int>> clusters(int count, const std::function<float(int, int)>& distance, float threshold)
{
    if (count <= 1)
        return {};
    std::vector<int> parent(static_cast<size_t>(count));
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int k) {
        while (parent[size_t(k)] != k) {
            parent[size_t(k)] = parent[size_t(parent[size_t(k)])];
            k = parent[size_t(k)];
        }
        return k;
    };
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            if (!(distance(i, j) < threshold))
                continue; // NaN never links
            const int ri = find(i);
            const int rj = find(j);
            if (ri != rj)
                parent[size_t(rj)] = ri;
        }
    }
    std::vector<QList<int>> members(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k)
        members[size_t(find(k))].append(k);
    return groupsOfTwoOrMore(members);
}

QList<QList<int>> clusters(int count, const std::function<float(int, int)>& distance, float threshold,
                           const std::function<bool(int, int)>& apart)
{
    if (count <= 1)
        return {};
    struct Link {
        float distance;
        int a;
        int b;
    };
    std::vector<Link> links;
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            const float d = distance(i, j);
            if (d < threshold) // NaN never links
                links.push_back({d, i, j});
        }
    }
    // The closest first: a copy joins its own picture before a chain
    // through another picture can claim it.
    std::sort(links.begin(), links.end(), [](const Link& x, const Link& y) {
        return std::tie(x.distance, x.a, x.b) < std::tie(y.distance, y.a, y.b);
    });
    std::vector<int> root(static_cast<size_t>(count));
    std::iota(root.begin(), root.end(), 0);
    std::vector<QList<int>> members(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k)
        members[size_t(k)].append(k);
    // Each pair is asked at most once; a group that refused another keeps
    // refusing it as both grow.
    std::vector<int8_t> told(size_t(count) * size_t(count), -1);
    auto toldApart = [&](int a, int b) {
        int8_t& known = told[size_t(std::min(a, b)) * size_t(count) + size_t(std::max(a, b))];
        if (known < 0)
            known = apart(a, b) ? 1 : 0;
        return known == 1;
    };
    QSet<std::pair<int, int>> refused;
    for (const Link& link : links) {
        int ra = root[size_t(link.a)];
        int rb = root[size_t(link.b)];
        if (ra == rb)
            continue;
        const std::pair<int, int> key{std::min(ra, rb), std::max(ra, rb)};
        if (refused.contains(key))
            continue;
        const bool joins = std::none_of(members[size_t(ra)].cbegin(), members[size_t(ra)].cend(), [&](int a) {
            return std::any_of(members[size_t(rb)].cbegin(), members[size_t(rb)].cend(),
                               [&](int b) { return toldApart(a, b); });
        });
        if (!joins) {
            refused.insert(key);
            continue;
        }
        if (members[size_t(ra)].size() < members[size_t(rb)].size())
            std::swap(ra, rb);
        for (int k : std::as_const(members[size_t(rb)]))
            root[size_t(k)] = ra;
        members[size_t(ra)] += members[size_t(rb)];
        members[size_t(rb)].clear();
    }
    return groupsOfTwoOrMore(members);
}

void TrashCheck::add(CheckedGroup group)
{
    const qsizetype at = groups.size();
    for (qsizetype i = 0; i < group.files.size(); ++i)
        places_.insert(group.files[i].path, {at, i});
    groups.append(std::move(group));
}

bool TrashCheck::stillAsChecked(const FileRecord& file, const ListedFile::OwnMoves& moves) const
{
    const auto place = places_.constFind(file.path);
    if (place == places_.constEnd())
        return false;
    const CheckedGroup& group = groups[place->first];
    const std::optional<FileStatus> keeper = statusOf(group.keeper.path);
    const std::optional<FileStatus> copy = statusOf(file.path);
    return keeper && copy && moves.sameFile(*keeper, group.keeperSeen) &&
           moves.sameFile(*copy, group.seen[place->second]) && keeperContentsAsChecked(group);
}

bool timesMissRewrites(const FileStatus& status)
{
    return !status.born && status.modified.nanoseconds == 0 && status.changed.nanoseconds == 0;
}

bool keeperContentsAsChecked(const CheckedGroup& group)
{
    if (group.keeperDigest.isEmpty())
        return true;
    try {
        return SHA256::ofFile(group.keeper.path) == group.keeperDigest;
    } catch (const FileSystemError&) {
        return false;
    }
}

TrashCheck checkBeforeTrash(const QList<TrashRequest>& requests, const CancellationToken& token,
                            StatusReader statusOf)
{
    TrashCheck check;
    if (statusOf)
        check.statusOf = std::move(statusOf);
    for (const TrashRequest& request : requests) {
        token.throwIfCancelled();
        const bool identical = request.kind == DuplicateGroup::Kind::Identical;
        // Looked at before it is read: whatever changes from here on shows
        // when the move asks again.
        const std::optional<FileStatus> keeper = check.statusOf(request.keeper.path);
        if (!keeper || keeper->type != FileType::Regular) {
            check.missingKeepers.append(request.keeper.path);
            check.leftInPlace += request.files;
            continue;
        }
        // The copies are judged against the keeper: one that is no longer
        // what the scan saw may be the last of its picture or contents.
        bool keeperAsScanned = keeper->size == request.keeper.size;
        QString keeperDigest;
        if (keeperAsScanned && identical) {
            try {
                keeperDigest = SHA256::ofFile(request.keeper.path, &token);
                keeperAsScanned = !request.keeper.sha256 || keeperDigest == *request.keeper.sha256;
            } catch (const FileSystemError&) {
                keeperAsScanned = false;
            }
        } else if (keeperAsScanned) {
            keeperAsScanned = ListedFile::sameTime(keeper->modified, request.keeper.modified);
        }
        if (!keeperAsScanned) {
            check.leftInPlace += request.files;
            continue;
        }
        CheckedGroup group{request.keeper, *keeper, {}, {}, {}};
        // Where times cannot tell a rewrite, the move compares contents.
        if (timesMissRewrites(*keeper)) {
            try {
                group.keeperDigest = identical ? keeperDigest : SHA256::ofFile(request.keeper.path, &token);
            } catch (const FileSystemError&) {
                check.leftInPlace += request.files;
                continue;
            }
        }
        // The names of one file are read once.
        QHash<FileIdentity, QString> digests;
        for (const FileRecord& file : request.files) {
            token.throwIfCancelled();
            const std::optional<FileStatus> status = check.statusOf(file.path);
            // The keeper's own file under another name (a hard link, or one
            // folder indexed by two paths) is no copy: moving it frees nothing,
            // and may take the keeper with it.
            bool safe = status && status->type == FileType::Regular &&
                        !(status->device == keeper->device && status->inode == keeper->inode);
            if (safe && identical) {
                const FileIdentity identity{status->device, status->inode};
                auto digest = digests.constFind(identity);
                if (digest == digests.constEnd()) {
                    try {
                        digest = digests.insert(identity, SHA256::ofFile(file.path, &token));
                    } catch (const FileSystemError&) {
                        digest = digests.insert(identity, QString());
                    }
                }
                safe = !digest->isEmpty() && *digest == keeperDigest;
            } else if (safe) {
                safe = ListedFile::matches(*status, file);
            }
            if (safe) {
                group.files.append(file);
                group.seen.append(*status);
                check.safe.append(file);
            } else {
                check.leftInPlace.append(file);
            }
        }
        if (!group.files.isEmpty())
            check.add(std::move(group));
    }
    return check;
}

QByteArray encodePrint(const Print& print)
{
    QByteArray blob(qsizetype(print.size() * 4), Qt::Uninitialized);
    for (size_t i = 0; i < print.size(); ++i) {
        uint32_t bits = 0;
        std::memcpy(&bits, &print[i], 4);
        qToLittleEndian(bits, blob.data() + i * 4);
    }
    return blob;
}

Print decodePrint(const QByteArray& blob)
{
    Print print(size_t(blob.size() / 4));
    for (size_t i = 0; i < print.size(); ++i) {
        const uint32_t bits = qFromLittleEndian<uint32_t>(blob.constData() + i * 4);
        std::memcpy(&print[i], &bits, 4);
    }
    return print;
}

} // namespace DuplicateScanner
