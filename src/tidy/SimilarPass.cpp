// The similar pass: the most recent pictures, their prints made or read
// back, and the groups of copies among them.
#include "CopyGroups.h"
#include "CopyVerdicts.h"
#include "DuplicateScanner.h"
#include "FileNames.h"
#include "TidyLog.h"

#include "index/FileFilter.h"
#include "index/IndexStore.h"
#include "platform/BackgroundTask.h"
#include "platform/OrderedWork.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <tuple>
#include <vector>

namespace {

// Hands what a pass holds to another thread to free: on a busy machine the
// freeing of the prints and prepared pictures of a thousand pictures takes
// longer than a cancel may wait.
template <typename... Held> void freeAside(Held&&... held)
{
    auto all = std::make_shared<std::tuple<std::decay_t<Held>...>>(std::move(held)...);
    TaskPool(TaskPools::lengthy()).start([all]() mutable { all.reset(); });
}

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
    const CancellationToken& token = options.token;
    for (qsizetype i = 0; i < listed.size(); ++i) {
        // Each name is looked at on the disk, which a busy machine makes slow.
        if (i % 64 == 0 && token.isCancelled())
            return {};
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
        store.duplicateFacts().adoptCopyCheckVersion(CopyCheck::version);
    } catch (const std::exception& error) {
        // A library that cannot be written keeps what it has; the prints
        // made now are not stored either.
        qCInfo(tidyLog) << "The versions of the prints and the check couldn't be stored:" << error.what();
    }
    // Read a few dozen at a time: the stored prints of thousands of pictures
    // take a while to read, and on a busy machine a cancel would wait a
    // fifth of a second for two hundred.
    QHash<int64_t, QByteArray> cached;
    constexpr qsizetype kReadAtOnce = 50;
    for (qsizetype start = 0; start < remaining.size(); start += kReadAtOnce) {
        if (token.isCancelled()) {
            freeAside(std::move(cached));
            return {};
        }
        QList<int64_t> ids;
        for (const FileRecord& file : remaining.mid(start, kReadAtOnce))
            ids.append(file.id);
        cached.insert(store.duplicateFacts().featurePrints(ids));
    }

    const qsizetype n = remaining.size();
    const double denominator = double(std::max<qsizetype>(n, 1));
    struct Made {
        Print print;
        CopyCheck::Layout layout;
        CopyVerdicts::Picture picture;
        bool fresh = false;
    };
    QList<FileRecord> candidates;
    std::vector<Print> prints;
    std::vector<CopyCheck::Layout> layouts;
    std::vector<CopyVerdicts::Picture> judged;
    // A cancel does not wait for the pictures being read: the threads that
    // read them hold what they read, and drop what they made.
    OrderedWork::forEachUntil<std::optional<Made>>(
        size_t(n), options.threads, token,
        [remaining, cached, token](size_t i) -> std::optional<Made> {
            const FileRecord& file = remaining[qsizetype(i)];
            const auto cachedPrint = cached.constFind(file.id);
            const bool fresh = cachedPrint == cached.constEnd();
            std::optional<FeaturePrint::Described> described;
            QByteArray blob;
            if (!fresh) {
                blob = *cachedPrint;
                described = decodeDescribed(blob);
            } else {
                // A cancel ends the picture's reading and its print at once:
                // what was made of it is dropped.
                described = FeaturePrint::describeFile(file.path, token);
                if (!described)
                    return std::nullopt;
                blob = encodeDescribed(*described);
            }
            // Only the layout serves every picture; the detail is prepared
            // to compare only for the pairs that are checked.
            const int64_t digest = printDigest(blob);
            return Made{std::move(described->print), CopyCheck::Layout(described->detail),
                        {file.id, std::move(blob), digest, file.path}, fresh};
        },
        [&](size_t i, std::optional<Made> made) {
            if (i % 25 == 0 && progress)
                progress(double(i) * 0.9 / denominator);
            if (!made)
                return true;
            const FileRecord& file = remaining[qsizetype(i)];
            if (made->fresh) {
                try {
                    store.duplicateFacts().storeFeaturePrint(file.id, made->picture.stored);
                } catch (const std::exception& error) {
                    // The print still serves this pass.
                    qCInfo(tidyLog) << "A print couldn't be stored:" << error.what();
                }
            }
            candidates.append(file);
            prints.push_back(std::move(made->print));
            layouts.push_back(std::move(made->layout));
            judged.push_back(std::move(made->picture));
            return true;
        });
    freeAside(std::move(cached));
    if (token.isCancelled()) {
        freeAside(std::move(candidates), std::move(prints), std::move(layouts), std::move(judged));
        return {};
    }

    // Pictures of one layout (receipts of a shop, pages of a form, codes,
    // star fields, one photo under other captions) lie as close in shape as
    // copies do: a picture goes into a group only as a confirmed copy of the
    // one kept.
    auto verdicts = std::make_shared<CopyVerdicts>(store, std::move(judged), options);
    const std::optional<QList<CopyGroups::Found>> found = CopyGroups::find(
        prints, layouts, threshold,
        [&](const QList<int>& positions) {
            QList<FileRecord> files;
            files.reserve(positions.size());
            for (int position : positions)
                files.append(candidates[position]);
            return choosePictureKeeper(files);
        },
        [&](const std::vector<CopyGroups::Pair>& pairs) { return verdicts->judge(pairs); }, token);
    if (!found) {
        // The checks in flight hold the pictures they compare: they go when
        // the last of them ends.
        freeAside(std::move(verdicts), std::move(candidates), std::move(prints), std::move(layouts));
        return {};
    }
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
        for (int position : cluster.onlyAlike)
            group.onlyAlike.insert(candidates[position].id);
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
