// The identical pass: files of one size compared by their digests.
#include "DuplicateScanner.h"
#include "FileNames.h"
#include "TidyLog.h"

#include "index/IndexStore.h"
#include "platform/OrderedWork.h"
#include "platform/SHA256.h"

#include <QThread>

#include <algorithm>
#include <vector>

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
        QHash<QString, QList<FileNames::Member>> files;
    };
    std::vector<Bucket> buckets(size_t(sizeBuckets.size()));

    struct Digest {
        QString hex;
        bool stored = false;
        std::optional<FileNames::Identity> identity;
    };
    const CancellationToken& token = options.token;
    bool stopped = false;
    OrderedWork::forEach<std::optional<Digest>>(
        items.size(), options.threads,
        [&](size_t i) -> std::optional<Digest> {
            const FileRecord& file = *items[i].file;
            if (file.sha256)
                return Digest{*file.sha256, true, FileNames::identityOf(file.path)};
            if (token.isCancelled())
                return std::nullopt;
            try {
                const std::optional<FileNames::Identity> identity = FileNames::identityOf(file.path);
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
            FileNames::Member member{file, digest->identity};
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
            FileNames::OneNameEach members = FileNames::oneNamePerFile(bucket.files.value(digest), downloads);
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

} // namespace DuplicateScanner
