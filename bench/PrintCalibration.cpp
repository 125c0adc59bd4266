// The calibration of the feature prints' scale on generated photos and
// the corpora of gen-photos.sh.
#include "DupesLibrary.h"
#include "GeneratedPhotos.h"
#include "platform/FeaturePrint.h"
#include "platform/OrderedWork.h"
#include "tidy/DuplicateScanner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <vector>

namespace {
using namespace DupesLibrary;
using Print = FeaturePrint::Print;

struct Sample {
    int set;      // photos of one set are near-copies of each other
    QString edit; // "" for the original
    Print unit;   // unscaled print
};

// Divides the first shapeLength entries, or all of them if the print is shorter, by
// FeaturePrint::scale, so that distances between these prints come out in unscaled units; any
// entries after shapeLength stay as they are. A picture that gives no print returns nullopt, which
// callers count as missing.
std::optional<Print> unitPrintOf(const QString& path)
{
    std::optional<Print> print = FeaturePrint::ofFile(path);
    if (print) {
        for (size_t i = 0; i < size_t(FeaturePrint::shapeLength) && i < print->size(); ++i)
            (*print)[i] /= FeaturePrint::scale;
    }
    return print;
}

// Uses the scanner's own distance, so the calibration measures what the scan measures, only on
// unit prints.
float unitDistance(const Print& a, const Print& b)
{
    return DuplicateScanner::distance(a, b);
}

// Results of one collection: differentMin and differentClosest hold the nearest pair from
// different sets as "a ~ b", and differentPairs counts such pairs. If there are no such pairs,
// differentMin stays infinite. The caller fills in missing.
struct Separation {
    // The largest distance of a near-copy to the nearest other member of its set.
    float nearMax = 0;
    QString nearWorst;
    std::map<QString, float> nearMaxByEdit;
    float differentMin = std::numeric_limits<float>::infinity();
    QString differentClosest;
    int64_t differentPairs = 0;
    // colourNearMin starts at 1, so the first coloured pair always replaces it; with no coloured
    // pairs it stays 1 and colourNearWorst stays empty.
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

// Compares every pair once, n(n-1)/2 distances: for 4 samples with three in set 0, that gives 3
// same-set pairs and 3 different pairs. The names must run parallel to samples, because they are
// indexed by the same i and j.
Separation separation(const std::vector<Sample>& samples, const QStringList& names)
{
    Separation s;
    const size_t n = samples.size();
    // Each sample's distance to the closest other member of its set; a sample alone in its set
    // keeps infinity.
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
                    // A pair is filed under j's edit unless j is an original, in which case it
                    // takes i's; two originals of one set, which a corpus can have, are filed
                    // under "".
                    const QString edit = samples[j].edit.isEmpty() ? samples[i].edit : samples[j].edit;
                    // A new edit starts at 1, like colourNearMin, so its first pair sets it.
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
    // Sets with one member have no near-copy, and originals are skipped, so nearMax only measures
    // edited copies against their set. For a set of an original and three edits, each edit
    // contributes its distance to whichever of the other three is nearest.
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

// Prints the figures and returns true only if every near-copy lies closer than the closest
// different pair and no coloured near-copy pair is told apart. The ratio divides by at least 1e-9,
// so a collection without near-copies, where nearMax is 0, prints a huge ratio rather than
// dividing by zero.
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

// Makes count photos with seeds 0 to count-1 and writes each one as a quality-90 JPEG into folder.
// Every third photo also gets each near-copy edit, which is applied to the decoded original. All
// of them are read back from disk for their prints. With count 9, seeds 0, 3 and 6 get edits.
// Files are named seed then edit, so seed 3's original is "3.jpg". The first lambda runs in
// parallel on OrderedWork's threads; the second adds each photo's results to samples, names and
// missing, which stay parallel.
std::vector<Sample> generatedSamples(int count, const QString& folder, QStringList& names, int& missing)
{
    const auto& edits = GeneratedPhotos::nearCopyEdits();
    // Each worker fills its own Made, so workers share nothing until the results are gathered.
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
                // A file that cannot be written is skipped without counting as missing.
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

// DIR.expected has one planted set per non-blank line, as tab-separated paths relative to root,
// numbered from 0 in file order. A path listed twice takes its later set. DIR.transforms has lines
// of path and edit. If either file is absent, every picture stands alone or has no edit. Pictures
// without an edit count as originals, which separation leaves out of nearMax.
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
    // Walks root recursively in name order and keeps .jpg files in any letter case. Paths are kept
    // relative to root so they match the keys read above.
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
    // Fresh set numbers start after the planted ones, so a lone picture never joins a planted set.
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
} // namespace

// Returns 0 when both checks pass and 1 otherwise. The generated photos go into a temporary folder
// that is removed on return. Each corpus is compared only within itself, and all keeps the largest
// nearMax and smallest differentMin over every collection. Its per-edit and colour figures come
// from the generated photos alone.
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
        // report comes before && apart, so every corpus is reported even after an earlier failure.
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
    // Overlap is checked first, since no choice of scale can separate collections that overlap.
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

