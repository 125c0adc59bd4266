// The duplicate finders on a folder, as duplicate finders are run, and the
// calibration of the feature prints.
//
//   dupes_bench identical DIR   index DIR into a temporary library, then find
//                               the identical files; the groups go to standard
//                               output as jdupes prints them (one path a line,
//                               a blank line between groups), the figures to
//                               standard error: the finder alone, first scan
//                               (every digest made) and repeated scan (every
//                               digest stored)
//   dupes_bench similar DIR [LIMIT]
//                               the same for similar photos (after the identical
//                               pass, whose files the similar pass leaves out),
//                               among the LIMIT most recent pictures (the app's
//                               4000 unless given; "all" for every one)
//   dupes_bench calibrate [N] [PHOTOS...]
//                               feature-print distances of N generated photos
//                               (200) and their near-copies, and of the corpora
//                               made by gen-photos.sh that are given (with their
//                               PHOTOS.expected), all taken together;
//                               prints the scale that centres the threshold
//                               between near-copies and different photos, and
//                               fails when the two overlap, when the colours of
//                               near-copies would tell them apart, or when the
//                               built-in scale does not separate them
//   dupes_bench hash [MB]       SHA-256 of a file of MB megabytes (512) in the
//                               page cache, one thread
//   dupes_bench lookalikes [drawn|painted|photos] [SEED] [PER_KIND]
//                               different pictures of one layout (notes on
//                               white, template pages, colour fields with a
//                               word, slides, editor and app screenshots,
//                               scans, forms, charts, receipts, product shots)
//                               and a few near-copies of them, drawn by
//                               ImageMagick (drawn, the default) or painted by
//                               Qt with other layouts and seeds (painted), or
//                               generated photos and their near-copies
//                               (photos); indexed and grouped as "similar"
//                               does, then scored: planted near-copies found
//                               whole, groups holding different pictures, and
//                               different pictures ticked for the Trash; fails
//                               when any group holds different pictures or a
//                               planted set is split
#include "BenchTiming.h"
#include "GeneratedPhotos.h"
#include "LookAlikes.h"
#include "index/FileFilter.h"
#include "index/FileScanner.h"
#include "index/IndexStore.h"
#include "index/IsolatedExtractor.h"
#include "platform/FeaturePrint.h"
#include "platform/NativePath.h"
#include "platform/OrderedWork.h"
#include "platform/SHA256.h"
#include "tidy/DuplicateScanner.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <vector>

namespace {
using Print = FeaturePrint::Print;

double seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

void printGroups(const QList<DuplicateGroup>& groups)
{
    QByteArray out;
    bool first = true;
    for (const DuplicateGroup& group : groups) {
        if (!first)
            out += '\n';
        first = false;
        for (const FileRecord& file : group.files)
            out += NativePath::toNative(file.path) + '\n';
    }
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
}

// A temporary library holding the index of one folder.
struct Library {
    QTemporaryDir folder;
    IndexStore store;
    int64_t files = 0;
    double indexSeconds = 0;

    explicit Library(const QString& root) : store(folder.filePath(QStringLiteral("Library.sqlite")))
    {
        QElapsedTimer timer;
        timer.start();
        IsolatedExtractor extractor;
        RecentlyUsedCache recentlyUsed;
        FileScanner scanner(extractor, recentlyUsed);
        const double seenAt = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        files =
            scanner
                .walk(root, 500,
                      [&](const QList<FileRecord>& batch) { store.fileRows().upsert(batch, root, seenAt); })
                .count;
        indexSeconds = seconds(timer);
    }
};

int64_t bytesOf(const QList<QList<FileRecord>>& buckets, bool unhashedOnly)
{
    int64_t bytes = 0;
    for (const QList<FileRecord>& bucket : buckets) {
        if (bucket.size() < 2)
            continue;
        for (const FileRecord& file : bucket) {
            if (!unhashedOnly || !file.sha256)
                bytes += file.size;
        }
    }
    return bytes;
}

QList<DuplicateGroup> identicalPass(IndexStore& store, int64_t* hashedBytes)
{
    const QList<QList<FileRecord>> buckets =
        store.duplicateFacts().sameSizeGroups(DuplicateScanner::minimumSize);
    int64_t total = 0;
    for (const QList<FileRecord>& bucket : buckets)
        total += bucket.size();
    if (hashedBytes)
        *hashedBytes = bytesOf(buckets, true);
    int64_t count = 0;
    return DuplicateScanner::identicalGroups(buckets, count, {}, std::max<int64_t>(total, 1), store);
}

// The groups as sets of files: a repeated scan reads records that now carry
// their digests, so the values differ while the groups are the same.
QStringList idsOf(const QList<DuplicateGroup>& groups)
{
    QStringList ids;
    for (const DuplicateGroup& group : groups)
        ids.append(group.id());
    ids.sort();
    return ids;
}

QSet<int64_t> filesOf(const QList<DuplicateGroup>& groups)
{
    QSet<int64_t> ids;
    for (const DuplicateGroup& group : groups)
        for (const FileRecord& file : group.files)
            ids.insert(file.id);
    return ids;
}

int identical(const QString& root)
{
    Library library(root);
    QElapsedTimer timer;
    timer.start();
    int64_t hashed = 0;
    const QList<DuplicateGroup> groups = identicalPass(library.store, &hashed);
    const double first = seconds(timer);
    timer.restart();
    int64_t rehashed = 0;
    const QList<DuplicateGroup> again = identicalPass(library.store, &rehashed);
    const double repeated = seconds(timer);
    printGroups(groups);
    int64_t waste = 0;
    for (const DuplicateGroup& group : groups)
        waste += group.wastedBytes();
    std::fprintf(stderr,
                 "indexed %lld files in %.3f s\n"
                 "identical: %lld groups, %.1f MB reclaimable%s\n"
                 "finder, first scan:    %.3f s (%.1f MB hashed, %.2f GB/s on %d threads)\n"
                 "finder, repeated scan: %.3f s (%.1f MB hashed) = %.3f x first scan\n",
                 static_cast<long long>(library.files), library.indexSeconds,
                 static_cast<long long>(groups.size()), double(waste) / 1e6,
                 idsOf(again) == idsOf(groups) ? "" : " (the repeated scan found other groups!)", first,
                 double(hashed) / 1e6, double(hashed) / 1e9 / std::max(first, 1e-9),
                 DuplicateScanner::Options::defaultThreads(), repeated, double(rehashed) / 1e6,
                 repeated / std::max(first, 1e-9));
    return idsOf(again) == idsOf(groups) ? 0 : 1;
}

int similar(const QString& root, int limit)
{
    Library library(root);
    auto scan = [&](double* similarSeconds) {
        const QList<DuplicateGroup> identicalGroups = identicalPass(library.store, nullptr);
        QElapsedTimer timer;
        timer.start();
        QList<DuplicateGroup> groups = DuplicateScanner::similarPhotoGroups(
            filesOf(identicalGroups), library.store, limit, DuplicateScanner::similarityThreshold, {});
        *similarSeconds = seconds(timer);
        return groups;
    };
    QElapsedTimer timer;
    timer.start();
    double firstSimilar = 0;
    const QList<DuplicateGroup> groups = scan(&firstSimilar);
    const double first = seconds(timer);
    timer.restart();
    double repeatedSimilar = 0;
    const QList<DuplicateGroup> again = scan(&repeatedSimilar);
    const double repeated = seconds(timer);
    printGroups(groups);
    std::fprintf(stderr,
                 "indexed %lld files in %.3f s\n"
                 "similar: %lld groups among the %d most recent pictures%s\n"
                 "finder, first scan:    %.3f s (similar pass %.3f s)\n"
                 "finder, repeated scan: %.3f s (similar pass %.3f s)\n",
                 static_cast<long long>(library.files), library.indexSeconds,
                 static_cast<long long>(groups.size()), limit,
                 idsOf(again) == idsOf(groups) ? "" : " (the repeated scan found other groups!)", first,
                 firstSimilar, repeated, repeatedSimilar);
    return idsOf(again) == idsOf(groups) ? 0 : 1;
}

int hash(int megabytes)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("block.bin"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        QRandomGenerator random(7);
        random.fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
        for (int i = 0; i < megabytes; ++i)
            file.write(chunk);
    }
    SHA256::ofFile(path); // into the page cache
    const double ms = bestOf(3, [&] { SHA256::ofFile(path); });
    const double rate = megabytes * 1048576.0 / 1e9 / (ms / 1000.0);
    std::printf("SHA-256 of %d MB in the page cache, one thread: %.1f ms = %.2f GB/s (target 1.4 GB/s per "
                "core: %s)\n",
                megabytes, ms, rate, rate >= 1.4 ? "met" : "NOT met");
    return 0;
}

// MARK: Calibration

struct Sample {
    int set;      // photos of one set are near-copies of each other
    QString edit; // "" for the original
    Print unit;   // unscaled print
};

std::optional<Print> unitPrintOf(const QString& path)
{
    std::optional<Print> print = FeaturePrint::ofFile(path);
    if (print) {
        for (size_t i = 0; i < size_t(FeaturePrint::shapeLength) && i < print->size(); ++i)
            (*print)[i] /= FeaturePrint::scale;
    }
    return print;
}

float unitDistance(const Print& a, const Print& b)
{
    return DuplicateScanner::distance(a, b);
}

struct Separation {
    // The largest distance of a near-copy to the nearest other member of its set.
    float nearMax = 0;
    QString nearWorst;
    std::map<QString, float> nearMaxByEdit;
    float differentMin = std::numeric_limits<float>::infinity();
    QString differentClosest;
    int64_t differentPairs = 0;
    int missing = 0;
    // Colour: the least alike colours of two coloured near-copies of one set,
    // by the edit that made one of them, and how many near-copy pairs their
    // colours would tell apart.
    double colourNearMin = 1;
    QString colourNearWorst;
    std::map<QString, double> colourNearMinByEdit;
    int64_t colourNearPairs = 0;
    int64_t colourNearApart = 0;
};

Separation separation(const std::vector<Sample>& samples, const QStringList& names)
{
    Separation s;
    const size_t n = samples.size();
    std::vector<float> nearest(n, std::numeric_limits<float>::infinity());
    std::vector<int> setSizes;
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            const float d = unitDistance(samples[i].unit, samples[j].unit);
            if (samples[i].set == samples[j].set) {
                nearest[i] = std::min(nearest[i], d);
                nearest[j] = std::min(nearest[j], d);
                if (const std::optional<double> alike =
                        FeaturePrint::colourLikeness(samples[i].unit, samples[j].unit)) {
                    ++s.colourNearPairs;
                    if (FeaturePrint::coloursTellApart(samples[i].unit, samples[j].unit))
                        ++s.colourNearApart;
                    const QString edit = samples[j].edit.isEmpty() ? samples[i].edit : samples[j].edit;
                    double& byEdit = s.colourNearMinByEdit.try_emplace(edit, 1.0).first->second;
                    byEdit = std::min(byEdit, *alike);
                    if (*alike < s.colourNearMin) {
                        s.colourNearMin = *alike;
                        s.colourNearWorst = names[qsizetype(i)] + QStringLiteral(" ~ ") + names[qsizetype(j)];
                    }
                }
            } else {
                ++s.differentPairs;
                if (d < s.differentMin) {
                    s.differentMin = d;
                    s.differentClosest = names[qsizetype(i)] + QStringLiteral(" ~ ") + names[qsizetype(j)];
                }
            }
        }
    }
    QHash<int, int> members;
    for (const Sample& sample : samples)
        members[sample.set] += 1;
    for (size_t i = 0; i < n; ++i) {
        if (members.value(samples[i].set) < 2 || samples[i].edit.isEmpty())
            continue;
        float& byEdit = s.nearMaxByEdit[samples[i].edit];
        byEdit = std::max(byEdit, nearest[i]);
        if (nearest[i] > s.nearMax) {
            s.nearMax = nearest[i];
            s.nearWorst = names[qsizetype(i)];
        }
    }
    return s;
}

bool report(const char* title, const Separation& s)
{
    std::printf("%s\n", title);
    for (const auto& [edit, d] : s.nearMaxByEdit)
        std::printf("  near-copies %-8s farthest %.4f\n", qPrintable(edit), d);
    std::printf("  near-copies farthest  %.4f (%s)\n", s.nearMax, qPrintable(s.nearWorst));
    std::printf("  different closest     %.4f over %lld pairs (%s)\n", s.differentMin,
                static_cast<long long>(s.differentPairs), qPrintable(s.differentClosest));
    if (s.missing > 0)
        std::printf("  %d pictures gave no print\n", s.missing);
    for (const auto& [edit, alike] : s.colourNearMinByEdit)
        std::printf("  colours of near-copies %-8s least alike %.4f\n", qPrintable(edit), alike);
    std::printf("  colours of near-copies least alike %.4f (%s); %lld of %lld coloured pairs told apart\n",
                s.colourNearMin, qPrintable(s.colourNearWorst), static_cast<long long>(s.colourNearApart),
                static_cast<long long>(s.colourNearPairs));
    // Near-copies whose colours are told apart would be split by the pass.
    const bool apart = s.nearMax < s.differentMin && s.colourNearApart == 0;
    std::printf("  %s; margin %.4f (ratio %.2f)\n", apart ? "separated" : "OVERLAP",
                s.differentMin - s.nearMax, s.differentMin / std::max(s.nearMax, 1e-9f));
    return apart;
}

std::vector<Sample> generatedSamples(int count, const QString& folder, QStringList& names, int& missing)
{
    const auto& edits = GeneratedPhotos::nearCopyEdits();
    struct Made {
        std::vector<Sample> samples;
        QStringList names;
        int missing = 0;
    };
    std::vector<Sample> samples;
    OrderedWork::forEach<Made>(
        size_t(count), DuplicateScanner::Options::defaultThreads(),
        [&](size_t i) {
            Made made;
            const int seed = int(i);
            const QByteArray original = GeneratedPhotos::jpeg(GeneratedPhotos::photo(seed), 90);
            const QImage decoded = QImage::fromData(original, "jpeg");
            // A third of the photos get near-copies, as in a library.
            QList<QPair<QString, QByteArray>> files{{QString(), original}};
            if (i % 3 == 0) {
                for (const GeneratedPhotos::Edit& edit : edits)
                    files.append({edit.name, edit.apply(decoded)});
            }
            for (const auto& [edit, bytes] : files) {
                const QString path = QStringLiteral("%1/%2%3.jpg").arg(folder).arg(seed).arg(edit);
                QFile file(path);
                if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                    continue;
                file.close();
                std::optional<Print> unit = unitPrintOf(path);
                if (!unit) {
                    ++made.missing;
                    continue;
                }
                made.samples.push_back({seed, edit, std::move(*unit)});
                made.names.append(QFileInfo(path).fileName());
            }
            return made;
        },
        [&](size_t, Made made) {
            for (Sample& sample : made.samples)
                samples.push_back(std::move(sample));
            names += made.names;
            missing += made.missing;
            return true;
        });
    return samples;
}

std::vector<Sample> corpusSamples(const QString& root, QStringList& names, int& missing)
{
    // Planted sets from DIR.expected, their edits from DIR.transforms; every other picture stands alone.
    QHash<QString, int> setOf;
    QHash<QString, QString> editOf;
    int sets = 0;
    QFile expected(root + QStringLiteral(".expected"));
    if (expected.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : expected.readAll().split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            for (const QByteArray& path : line.split('\t'))
                setOf.insert(QString::fromUtf8(path), sets);
            ++sets;
        }
    }
    QFile transforms(root + QStringLiteral(".transforms"));
    if (transforms.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : transforms.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() == 2)
                editOf.insert(QString::fromUtf8(fields[0]), QString::fromUtf8(fields[1]));
        }
    }
    QStringList relative;
    QDir base(root);
    std::function<void(const QString&)> walk = [&](const QString& folder) {
        const QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            if (entry.isDir())
                walk(entry.filePath());
            else if (entry.suffix().compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0)
                relative.append(base.relativeFilePath(entry.filePath()));
        }
    };
    walk(root);
    std::vector<Sample> samples;
    int next = sets;
    OrderedWork::forEach<std::optional<Print>>(
        size_t(relative.size()), DuplicateScanner::Options::defaultThreads(),
        [&](size_t i) { return unitPrintOf(base.filePath(relative[qsizetype(i)])); },
        [&](size_t i, std::optional<Print> unit) {
            const QString& path = relative[qsizetype(i)];
            if (!unit) {
                ++missing;
                return true;
            }
            const int set = setOf.contains(path) ? setOf.value(path) : next++;
            samples.push_back({set, editOf.value(path), std::move(*unit)});
            names.append(path);
            return true;
        });
    return samples;
}

int calibrate(int count, const QStringList& corpora)
{
    QTemporaryDir folder;
    QElapsedTimer timer;
    timer.start();
    QStringList names;
    int missing = 0;
    const std::vector<Sample> generated = generatedSamples(count, folder.path(), names, missing);
    Separation all = separation(generated, names);
    all.missing = missing;
    std::printf("%zu generated pictures (%d photos, near-copies of every third) in %.1f s\n",
                generated.size(), count, seconds(timer));
    bool apart = report("generated photos (unit prints)", all);
    for (const QString& corpus : corpora) {
        timer.restart();
        QStringList corpusNames;
        int corpusMissing = 0;
        const std::vector<Sample> samples = corpusSamples(corpus, corpusNames, corpusMissing);
        Separation s = separation(samples, corpusNames);
        s.missing = corpusMissing;
        std::printf("%zu pictures of %s in %.1f s\n", samples.size(), qPrintable(corpus), seconds(timer));
        apart = report("corpus (unit prints)", s) && apart;
        if (s.nearMax > all.nearMax) {
            all.nearMax = s.nearMax;
            all.nearWorst = s.nearWorst;
        }
        if (s.differentMin < all.differentMin) {
            all.differentMin = s.differentMin;
            all.differentClosest = s.differentClosest;
        }
    }
    // Every collection together: the farthest near-copy of any of them must
    // lie closer than the closest different photos of any of them.
    apart = apart && all.nearMax < all.differentMin;
    std::printf("all together: near-copies up to %.4f, different photos from %.4f\n", all.nearMax,
                all.differentMin);
    // The threshold goes where the two sides are equally far from it in ratio.
    const double cut = std::sqrt(double(all.nearMax) * double(all.differentMin));
    const double suggested = double(DuplicateScanner::similarityThreshold) / cut;
    const double nearScaled = all.nearMax * FeaturePrint::scale;
    const double differentScaled = all.differentMin * FeaturePrint::scale;
    const bool builtInSeparates = nearScaled < DuplicateScanner::similarityThreshold &&
                                  differentScaled > DuplicateScanner::similarityThreshold;
    std::printf("scale: built in %.4f, suggested %.4f (threshold %.2f at unit distance %.4f)\n",
                double(FeaturePrint::scale), suggested, double(DuplicateScanner::similarityThreshold), cut);
    std::printf("with the built-in scale: near-copies up to %.4f, different photos from %.4f: %s\n",
                nearScaled, differentScaled,
                builtInSeparates ? "the threshold separates them" : "the threshold does NOT separate them");
    if (!apart) {
        std::printf("FAILED: near-copies and different photos overlap\n");
        return 1;
    }
    if (!builtInSeparates) {
        std::printf("FAILED: set FeaturePrint::scale to %.4f\n", suggested);
        return 1;
    }
    return 0;
}

// MARK: Look-alikes

QList<LookAlikes::Picture> photoSet(const QString& folder, int seed, int count)
{
    QList<LookAlikes::Picture> pictures;
    const auto& edits = GeneratedPhotos::nearCopyEdits();
    QDir().mkpath(folder + QStringLiteral("/camera"));
    QDir().mkpath(folder + QStringLiteral("/edited"));
    OrderedWork::forEach<QList<LookAlikes::Picture>>(
        size_t(count), DuplicateScanner::Options::defaultThreads(),
        [&](size_t i) {
            QList<LookAlikes::Picture> made;
            const int photoSeed = seed * 10007 + int(i);
            const QByteArray original = GeneratedPhotos::jpeg(GeneratedPhotos::photo(photoSeed), 90);
            auto save = [&](const QString& relative, const QByteArray& bytes, const QString& edit) {
                QFile file(folder + QLatin1Char('/') + relative);
                if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
                    made.append({relative, QStringLiteral("photo"), int(i), edit});
            };
            save(QStringLiteral("camera/IMG_%1.jpg").arg(i), original, QString());
            if (i % 3 == 0) {
                const QImage decoded = QImage::fromData(original, "jpeg");
                for (const GeneratedPhotos::Edit& edit : edits)
                    save(QStringLiteral("edited/IMG_%1 %2.jpg").arg(i).arg(edit.name), edit.apply(decoded),
                         edit.name);
            }
            return made;
        },
        [&](size_t, QList<LookAlikes::Picture> made) {
            pictures += made;
            return true;
        });
    return pictures;
}

int lookalikes(const QString& which, int seed, int perKind)
{
    QTemporaryDir folder;
    const QString root = folder.filePath(QStringLiteral("pictures"));
    QDir().mkpath(root);
    QElapsedTimer timer;
    timer.start();
    QList<LookAlikes::Picture> pictures;
    if (which == QLatin1String("painted"))
        pictures = LookAlikes::paintedSet(root, seed, perKind);
    else if (which == QLatin1String("photos"))
        pictures = photoSet(root, seed, perKind);
    else
        pictures = LookAlikes::drawnSet(root, seed, perKind);
    if (pictures.isEmpty()) {
        std::fprintf(stderr, "the %s set could not be made\n", qPrintable(which));
        return 1;
    }
    QHash<int, int> sceneSizes;
    QSet<QString> kinds;
    for (const LookAlikes::Picture& picture : pictures) {
        sceneSizes[picture.scene] += 1;
        kinds.insert(picture.kind);
    }
    int planted = 0;
    for (int size : std::as_const(sceneSizes))
        planted += size > 1 ? 1 : 0;
    std::printf(
        "%s set, seed %d: %lld different pictures of %lld kinds, %lld near-copies in %d planted sets, made "
        "in %.1f s\n",
        qPrintable(which), seed, static_cast<long long>(sceneSizes.size()),
        static_cast<long long>(kinds.size()), static_cast<long long>(pictures.size() - sceneSizes.size()),
        planted, seconds(timer));

    Library library(root);
    // The pictures' text read and stored as the library reads it, in the
    // helpers the indexer uses: the similar pass compares pictures by it.
    timer.restart();
    {
        FileFilter pictureFilter;
        pictureFilter.kinds = {FileKind::Image};
        const QList<FileRecord> rows = library.store.fileRows().files(pictureFilter, FileSort::Recent,
                                                                      std::numeric_limits<int>::max(), 0);
        IsolatedExtractor reader;
        int read = 0;
        OrderedWork::forEach<ExtractionOutcome>(
            size_t(rows.size()), 4,
            [&](size_t i) {
                try {
                    return reader.extract(rows[qsizetype(i)]);
                } catch (const std::exception&) {
                    return ExtractionOutcome{ExtractionOutcome::Status::Failed, QString(), std::nullopt};
                }
            },
            [&](size_t i, ExtractionOutcome outcome) {
                if (outcome.status == ExtractionOutcome::Status::Text && !outcome.text.isEmpty()) {
                    const FileRecord& row = rows[qsizetype(i)];
                    library.store.passages().storeText(row.id, row, outcome.text, outcome.pages);
                    ++read;
                }
                return true;
            });
        std::printf("text read in %d of %lld pictures in %.1f s\n", read, static_cast<long long>(rows.size()),
                    seconds(timer));
    }
    const QList<DuplicateGroup> identicalGroups = identicalPass(library.store, nullptr);
    timer.restart();
    const QList<DuplicateGroup> groups = DuplicateScanner::similarPhotoGroups(
        filesOf(identicalGroups), library.store, std::numeric_limits<int>::max(),
        DuplicateScanner::similarityThreshold, {});
    const double pass = seconds(timer);
    QHash<QString, LookAlikes::Picture> byPath;
    for (const LookAlikes::Picture& picture : pictures)
        byPath.insert(picture.path, picture);
    const QDir base(root);
    int mixing = 0, mixedPictures = 0, ticked = 0, grouped = 0;
    QHash<int, int> groupOfScene; // scene → the group holding its first picture met
    QSet<int> split;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const DuplicateGroup& group = groups[g];
        const int keeperScene = byPath.value(base.relativeFilePath(group.keeper.path)).scene;
        QSet<int> scenes;
        QStringList names;
        for (const FileRecord& file : group.files) {
            const LookAlikes::Picture picture = byPath.value(base.relativeFilePath(file.path));
            scenes.insert(picture.scene);
            names.append(picture.path);
            ++grouped;
            if (file.id != group.keeper.id && picture.scene != keeperScene)
                ++ticked;
            const auto seen = groupOfScene.constFind(picture.scene);
            if (seen == groupOfScene.constEnd())
                groupOfScene.insert(picture.scene, int(g));
            else if (*seen != int(g))
                split.insert(picture.scene);
        }
        if (scenes.size() > 1) {
            ++mixing;
            mixedPictures += int(scenes.size());
            std::printf("  a group of %d different pictures: %s\n", int(scenes.size()),
                        qPrintable(names.join(QStringLiteral(", "))));
        }
    }
    int whole = 0;
    for (auto it = sceneSizes.constBegin(); it != sceneSizes.constEnd(); ++it) {
        if (it.value() < 2)
            continue;
        if (!split.contains(it.key()) && groupOfScene.contains(it.key())) {
            int members = 0;
            for (const FileRecord& file : groups[groupOfScene.value(it.key())].files)
                members += byPath.value(base.relativeFilePath(file.path)).scene == it.key() ? 1 : 0;
            if (members == it.value()) {
                ++whole;
                continue;
            }
        }
        QStringList names;
        for (const LookAlikes::Picture& picture : pictures)
            if (picture.scene == it.key())
                names.append(picture.path);
        std::printf("  planted set not found whole: %s\n", qPrintable(names.join(QStringLiteral(", "))));
    }
    std::printf(
        "groups: %lld holding %d pictures; planted sets found whole: %d of %d; groups holding different "
        "pictures: %d (%d different pictures in them, %d of them ticked for the Trash)\n"
        "similar pass: %.3f s\n",
        static_cast<long long>(groups.size()), grouped, whole, planted, mixing, mixedPictures, ticked, pass);
    return mixing == 0 && whole == planted ? 0 : 1;
}

int usage()
{
    std::fprintf(stderr, "usage: dupes_bench identical DIR | similar DIR [LIMIT|all] | calibrate [N] "
                         "[PHOTOS...] | hash [MB] | lookalikes [drawn|painted|photos] [SEED] [PER_KIND]\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString mode = arguments.value(1);
    if (mode == QLatin1String("identical") && arguments.size() == 3)
        return identical(QDir(arguments[2]).absolutePath());
    if (mode == QLatin1String("similar") && (arguments.size() == 3 || arguments.size() == 4)) {
        int limit = DuplicateScanner::imageLimit;
        if (arguments.size() == 4)
            limit =
                arguments[3] == QLatin1String("all") ? std::numeric_limits<int>::max() : arguments[3].toInt();
        if (limit <= 0)
            return usage();
        return similar(QDir(arguments[2]).absolutePath(), limit);
    }
    if (mode == QLatin1String("calibrate")) {
        bool number = false;
        int count = arguments.value(2).toInt(&number);
        QStringList corpora;
        for (const QString& corpus : arguments.mid(number ? 3 : 2))
            corpora.append(QDir(corpus).absolutePath());
        return calibrate(number ? std::max(count, 2) : 200, corpora);
    }
    if (mode == QLatin1String("lookalikes")) {
        QStringList rest = arguments.mid(2);
        QString which = QStringLiteral("drawn");
        if (!rest.isEmpty() && !rest.first().at(0).isDigit())
            which = rest.takeFirst();
        if (which != QLatin1String("drawn") && which != QLatin1String("painted") &&
            which != QLatin1String("photos"))
            return usage();
        const int seed = rest.isEmpty() ? 1 : rest.takeFirst().toInt();
        const int perKind =
            rest.isEmpty() ? (which == QLatin1String("photos") ? 60 : 6) : rest.takeFirst().toInt();
        if (perKind < 2)
            return usage();
        return lookalikes(which, seed, perKind);
    }
    if (mode == QLatin1String("hash"))
        return hash(arguments.size() > 2 ? std::max(1, arguments[2].toInt()) : 512);
    return usage();
}
