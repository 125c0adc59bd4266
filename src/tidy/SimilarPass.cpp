// The similar pass: the most recent pictures, their prints made or read
// back, and the groups of copies among them.
#include "CopyGroups.h"
#include "DuplicateScanner.h"
#include "FileNames.h"
#include "TidyLog.h"

#include "index/FileFilter.h"
#include "index/IndexStore.h"
#include "platform/OrderedWork.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace {

bool isLeftOutPicture(const FileRecord& file)
{
    static const QSet<QString> extensions{QStringLiteral("svg"), QStringLiteral("gif"), QStringLiteral("ico"),
                                          QStringLiteral("icns")};
    return extensions.contains(file.ext) || file.isScreenshot;
}

} // namespace

namespace DuplicateScanner {

QList<DuplicateGroup> similarPhotoGroups(const QSet<int64_t>& excluding, IndexStore& store, int limit,
                                         float threshold, const Progress& progress, const Options& options)
{
    FileFilter pictures;
    pictures.kinds = {FileKind::Image};
    const QList<FileRecord> listed = store.fileRows().files(pictures, FileSort::Recent, limit, 0);
    // The names of one file (hard links) are one picture: the first listed
    // stands for it and the others go with it, and an excluded name
    // excludes them all.
    std::vector<std::optional<FileNames::Identity>> identities(size_t(listed.size()));
    QSet<FileNames::FileIdentity> excludedFiles;
    for (qsizetype i = 0; i < listed.size(); ++i) {
        identities[size_t(i)] = FileNames::identityOf(listed[i].path);
        if (identities[size_t(i)] && excluding.contains(listed[i].id))
            excludedFiles.insert(identities[size_t(i)]->file);
    }
    QList<FileRecord> remaining;
    // File → the name that stands for it, with the file's identity.
    QHash<FileNames::FileIdentity, std::pair<int64_t, FileNames::Identity>> standing;
    QMap<int64_t, DuplicateGroup::Names> names;
    for (qsizetype i = 0; i < listed.size(); ++i) {
        const FileRecord& file = listed[i];
        const std::optional<FileNames::Identity>& identity = identities[size_t(i)];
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
        if (const int64_t elsewhere = FileNames::namesElsewhere(identity, known); elsewhere > 0)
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
        FeaturePrint::Described described;
        bool fresh = false;
    };
    QList<FileRecord> candidates;
    std::vector<Print> prints;
    std::vector<CopyCheck::Prepared> details;
    const CancellationToken& token = options.token;
    bool stopped = false;
    OrderedWork::forEach<std::optional<Made>>(
        size_t(n), options.threads,
        [&](size_t i) -> std::optional<Made> {
            const FileRecord& file = remaining[qsizetype(i)];
            const auto stored = cached.constFind(file.id);
            if (stored != cached.constEnd())
                return Made{decodeDescribed(*stored), false};
            if (token.isCancelled())
                return std::nullopt;
            std::optional<FeaturePrint::Described> described = FeaturePrint::describeFile(file.path);
            if (!described)
                return std::nullopt;
            return Made{std::move(*described), true};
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
                    store.duplicateFacts().storeFeaturePrint(file.id, encodeDescribed(made->described));
                } catch (const std::exception& error) {
                    // The print still serves this pass.
                    qCInfo(tidyLog) << "A print couldn't be stored:" << error.what();
                }
            }
            candidates.append(file);
            details.emplace_back(made->described.detail);
            prints.push_back(std::move(made->described.print));
            return true;
        });
    if (stopped)
        return {};

    // Pictures of one layout (receipts of a shop, pages of a form, codes,
    // star fields, one photo under other captions) lie as close in shape as
    // copies do: a picture goes into a group only as a confirmed copy of the
    // one kept.
    const std::optional<QList<CopyGroups::Found>> found = CopyGroups::find(
        prints, details, threshold,
        [&](const QList<int>& positions) {
            QList<FileRecord> files;
            files.reserve(positions.size());
            for (int position : positions)
                files.append(candidates[position]);
            return choosePictureKeeper(files);
        },
        token);
    if (!found)
        return {};
    if (progress)
        progress(1.0);

    QList<DuplicateGroup> groups;
    for (const CopyGroups::Found& cluster : *found) {
        DuplicateGroup group;
        group.kind = DuplicateGroup::Kind::Similar;
        for (int position : cluster.members) {
            const FileRecord& file = candidates[position];
            group.files.append(file);
            const auto more = names.constFind(file.id);
            if (more != names.constEnd())
                group.names.insert(file.id, *more);
        }
        group.keeper = candidates[cluster.keeper];
        groups.append(std::move(group));
    }
    sortByWaste(groups);
    return groups;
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
    std::vector<CopyGroups::Pair> links;
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            if (distance(i, j) < threshold) // NaN never links
                links.push_back({i, j});
        }
    }
    QList<int> all(std::max(count, 0));
    std::iota(all.begin(), all.end(), 0);
    return CopyGroups::joined(all, links);
}

} // namespace DuplicateScanner
