// Sets of different pictures that look alike, and near-copies of some of
// them, grouped as the similar pass groups them and scored.
#include "DupesLibrary.h"
#include "GeneratedPhotos.h"
#include "LookAlikeParts.h"
#include "LookAlikes.h"
#include "index/FileFilter.h"
#include "index/IsolatedExtractor.h"
#include "platform/OrderedWork.h"
#include "tidy/DuplicateScanner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <limits>

namespace {
using namespace DupesLibrary;

// Writes count generated camera photos under folder/camera and, for every index divisible by
// three, one near-copy per GeneratedPhotos::nearCopyEdits() entry under folder/edited, returning a
// Picture for each file written in full. Each photo's index is its scene, so an original and its
// edited copies share a scene number and form one planted set: indexes 0, 3, 6 and so on are
// planted, the rest stand alone. A file whose open or write fails is left out of the result
// without a message.
QList<LookAlikes::Picture> photoSet(const QString& folder, int seed, int count)
{
    QList<LookAlikes::Picture> pictures;
    const auto& edits = GeneratedPhotos::nearCopyEdits();
    // Both subfolders are made up front because the workers only open files in them and never
    // create folders themselves.
    QDir().mkpath(folder + QStringLiteral("/camera"));
    QDir().mkpath(folder + QStringLiteral("/edited"));
    OrderedWork::forEach<QList<LookAlikes::Picture>>(
        size_t(count), DuplicateScanner::Options::defaultThreads(),
        [&](size_t i) {
            QList<LookAlikes::Picture> made;
            // Gives each photo its own seed: seed 2, index 5 gives 2 * 10007 + 5 = 20019.
            const int photoSeed = seed * 10007 + int(i);
            const QByteArray original = GeneratedPhotos::jpeg(GeneratedPhotos::photo(photoSeed), 90);
            // Appends only to this work item's own list, which the second lambda then merges.
            auto save = [&](const QString& relative, const QByteArray& bytes, const QString& edit) {
                QFile file(folder + QLatin1Char('/') + relative);
                if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
                    made.append({relative, QStringLiteral("photo"), int(i), edit});
            };
            save(QStringLiteral("camera/IMG_%1.jpg").arg(i), original, QString());
            if (i % 3 == 0) {
                // The edits work on the decoded JPEG, so every copy also carries the quality-90
                // compression of its original.
                const QImage decoded = QImage::fromData(original, "jpeg");
                for (const GeneratedPhotos::Edit& edit : edits)
                    save(QStringLiteral("edited/IMG_%1 %2.jpg").arg(i).arg(edit.name), edit.apply(decoded),
                         edit.name);
            }
            return made;
        },
        [&](size_t, QList<LookAlikes::Picture> made) {
            // The collector is the only place that touches the shared pictures list.
            pictures += made;
            return true;
        });
    return pictures;
}
} // namespace

namespace {
// The painted sets by name.
const QList<std::pair<QString, LookAlikeParts::PaintedSet (*)()>>& paintedSets()
{
    // Pairs a name with its PaintedSet factory; makeSet matches these names and setNames lists
    // them, so a new set needs only an entry here.
    static const QList<std::pair<QString, LookAlikeParts::PaintedSet (*)()>> sets{
        {QStringLiteral("painted"), &LookAlikes::paintedSet}, {QStringLiteral("named"), &LookAlikes::namedSet},
        {QStringLiteral("unseen"), &LookAlikes::unseenSet},   {QStringLiteral("fresh"), &LookAlikes::freshSet},
        {QStringLiteral("held2"), &LookAlikes::heldSet},      {QStringLiteral("held3"), &LookAlikes::thirdHeldSet},
        {QStringLiteral("held4"), &LookAlikes::fourthHeldSet}, {QStringLiteral("held5"), &LookAlikes::fifthHeldSet},
        {QStringLiteral("held6"), &LookAlikes::sixthHeldSet},   {QStringLiteral("held7"), &LookAlikes::seventhHeldSet},
        {QStringLiteral("held8"), &LookAlikes::eighthHeldSet},
        {QStringLiteral("held9"), &LookAlikes::ninthHeldSet},
        {QStringLiteral("held10"), &LookAlikes::tenthHeldSet},
    };
    return sets;
}

// Chooses the generator by name: "photos" goes to photoSet, a painted name goes to
// LookAlikeParts::paint with that set's description, and any other name, "drawn" or an unknown one
// alike, falls through to drawnSet.
QList<LookAlikes::Picture> makeSet(const QString& which, const QString& root, int seed, int perKind)
{
    if (which == QLatin1String("photos"))
        return photoSet(root, seed, perKind);
    for (const auto& [name, set] : paintedSets())
        if (name == which)
            return LookAlikeParts::paint(root, set(), seed, perKind);
    return LookAlikes::drawnSet(root, seed, perKind);
}
} // namespace

// Builds the list once: "drawn", then the first painted set, then "photos", then the remaining
// painted sets, so entries added to paintedSets appear here without further edits.
const QStringList& LookAlikes::setNames()
{
    static const QStringList names = [] {
        QStringList all{QStringLiteral("drawn")};
        const auto& painted = paintedSets();
        all.append(painted.first().first);
        all.append(QStringLiteral("photos"));
        // Starts at one because the first painted set was already placed before "photos".
        for (qsizetype i = 1; i < painted.size(); ++i)
            all.append(painted[i].first);
        return all;
    }();
    return names;
}

// Returns the generated pictures with paths relative to root; an empty list means generation
// failed (drawnSet returns nothing when any convert run fails), and that is reported on stderr.
QList<LookAlikes::Picture> lookAlikeSet(const QString& which, const QString& root, int seed, int perKind)
{
    QDir().mkpath(root);
    QList<LookAlikes::Picture> pictures = makeSet(which, root, seed, perKind);
    if (pictures.isEmpty())
        std::fprintf(stderr, "the %s set could not be made\n", qPrintable(which));
    return pictures;
}

// Builds a set in a temporary folder, opens it as a library, optionally extracts the pictures'
// text, runs the identical and similar duplicate passes and scores the similar groups against the
// planted scenes. Returns 0 only when no group mixes different pictures and every planted set is
// found whole in one group, and 1 otherwise or when the set could not be made.
int lookalikes(const QString& which, int seed, int perKind, bool readText)
{
    // The folder and everything generated in it are removed when this returns.
    QTemporaryDir folder;
    const QString root = folder.filePath(QStringLiteral("pictures"));
    QElapsedTimer timer;
    timer.start();
    const QList<LookAlikes::Picture> pictures = lookAlikeSet(which, root, seed, perKind);
    if (pictures.isEmpty())
        return 1;
    QHash<int, int> sceneSizes;
    QSet<QString> kinds;
    for (const LookAlikes::Picture& picture : pictures) {
        sceneSizes[picture.scene] += 1;
        kinds.insert(picture.kind);
    }
    // A planted set is a scene with more than one picture, an original plus its near-copies; the
    // near-copy count printed below is pictures minus scenes, so drawn with perKind 3 gives 33
    // scenes, 44 copies and 22 planted sets.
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
    if (readText) {
        FileFilter pictureFilter;
        pictureFilter.kinds = {FileKind::Image};
        // Fetches every image row at once: the limit is the largest int and the offset is zero.
        const QList<FileRecord> rows = library.store.fileRows().files(pictureFilter, FileSort::Recent,
                                                                      std::numeric_limits<int>::max(), 0);
        IsolatedExtractor reader;
        int read = 0;
        OrderedWork::forEach<ExtractionOutcome>(
            size_t(rows.size()), 4,
            [&](size_t i) {
                // A throwing extraction becomes a Failed outcome, so one bad picture does not stop
                // the run.
                try {
                    return reader.extract(rows[qsizetype(i)]);
                } catch (const std::exception&) {
                    return ExtractionOutcome{ExtractionOutcome::Status::Failed, QString(), std::nullopt};
                }
            },
            [&](size_t i, ExtractionOutcome outcome) {
                // Only non-empty text is stored and counted; failed or empty results leave the
                // picture without text.
                if (outcome.status == ExtractionOutcome::Status::Text && !outcome.text.isEmpty()) {
                    const FileRecord& row = rows[qsizetype(i)];
                    library.store.passages().storeText(row.id, row, outcome.text, outcome.pages);
                    ++read;
                }
                return true;
            });
        std::printf("text read in %d of %lld pictures in %.1f s\n", read, static_cast<long long>(rows.size()),
                    seconds(timer));
    } else {
        std::printf("no text read: grouped as on a library's first run\n");
    }
    // The similar pass takes the files of the identical groups as its input; the timer restarts
    // after the identical pass, so the time reported covers only the similar pass.
    const QList<DuplicateGroup> identicalGroups = identicalPass(library.store, nullptr);
    timer.restart();
    const QList<DuplicateGroup> groups = DuplicateScanner::similarPhotoGroups(
        filesOf(identicalGroups), library.store, std::numeric_limits<int>::max(),
        DuplicateScanner::similarityThreshold, {});
    const double pass = seconds(timer);
    // Group members carry absolute paths; they are matched to the generated pictures by their path
    // relative to root.
    QHash<QString, LookAlikes::Picture> byPath;
    for (const LookAlikes::Picture& picture : pictures)
        byPath.insert(picture.path, picture);
    const QDir base(root);
    // A member shown as only looking alike is never ticked: it counts
    // neither as a different picture ticked nor towards a planted set found
    // whole, only on its own line.
    int mixing = 0, mixedPictures = 0, ticked = 0, grouped = 0, alike = 0, alikeCopies = 0;
    QHash<int, int> groupOfScene; // scene → the group holding its first picture met
    QSet<int> split;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const DuplicateGroup& group = groups[g];
        const int keeperScene = byPath.value(base.relativeFilePath(group.keeper.path)).scene;
        QSet<int> scenes;
        QStringList names;
        for (const FileRecord& file : group.files) {
            const LookAlikes::Picture picture = byPath.value(base.relativeFilePath(file.path));
            // Counts every member, including those shown as only alike, for the total printed at
            // the end.
            ++grouped;
            if (group.onlyAlike.contains(file.id)) {
                ++alike;
                alikeCopies += picture.scene == keeperScene ? 1 : 0;
                std::printf("  shown as only alike: %s (%s the kept one's picture)\n", qPrintable(picture.path),
                            picture.scene == keeperScene ? "a copy of" : "not");
                continue;
            }
            scenes.insert(picture.scene);
            names.append(picture.path);
            // A member other than the keeper that comes from another scene is a different picture
            // that would be ticked.
            if (file.id != group.keeper.id && picture.scene != keeperScene)
                ++ticked;
            // A scene met again in a different group is marked split, which keeps it from counting
            // as found whole.
            const auto seen = groupOfScene.constFind(picture.scene);
            if (seen == groupOfScene.constEnd())
                groupOfScene.insert(picture.scene, int(g));
            else if (*seen != int(g))
                split.insert(picture.scene);
        }
        // A group whose regular members span two or more scenes mixes different pictures and makes
        // the run fail.
        if (scenes.size() > 1) {
            ++mixing;
            mixedPictures += int(scenes.size());
            std::printf("  a group of %d different pictures: %s\n", int(scenes.size()),
                        qPrintable(names.join(QStringLiteral(", "))));
        }
    }
    int whole = 0;
    for (auto it = sceneSizes.constBegin(); it != sceneSizes.constEnd(); ++it) {
        // Scenes with a single picture were never planted and are not scored.
        if (it.value() < 2)
            continue;
        // Whole means the scene sits in one group only and that group's regular members from this
        // scene number exactly the scene's pictures: for a scene with three pictures, all three
        // must be there.
        if (!split.contains(it.key()) && groupOfScene.contains(it.key())) {
            int members = 0;
            const DuplicateGroup& holding = groups[groupOfScene.value(it.key())];
            for (const FileRecord& file : holding.files)
                members += !holding.onlyAlike.contains(file.id) &&
                                   byPath.value(base.relativeFilePath(file.path)).scene == it.key()
                               ? 1
                               : 0;
            if (members == it.value()) {
                ++whole;
                continue;
            }
        }
        // Lists every file of the scene, showing what should have been grouped together.
        QStringList names;
        for (const LookAlikes::Picture& picture : pictures)
            if (picture.scene == it.key())
                names.append(picture.path);
        std::printf("  planted set not found whole: %s\n", qPrintable(names.join(QStringLiteral(", "))));
    }
    std::printf(
        "groups: %lld holding %d pictures; planted sets found whole: %d of %d; groups holding different "
        "pictures: %d (%d different pictures in them, %d of them ticked for the Trash)\n"
        "shown as only alike, never ticked: %d (%d of them copies of the kept one's picture)\n"
        "similar pass: %.3f s\n",
        static_cast<long long>(groups.size()), grouped, whole, planted, mixing, mixedPictures, ticked, alike,
        alikeCopies, pass);
    return mixing == 0 && whole == planted ? 0 : 1;
}

