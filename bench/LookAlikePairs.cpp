// A look-alike set judged pair by pair: every two pictures whose prints lie
// closer than the similar pass's threshold, checked by the copy check, and
// how far the colour, the hue and the grey of their places lie apart, and
// how far a mark of one strays from the other, for copies and for different
// pictures.
#include "DupesLibrary.h"
#include "LookAlikes.h"
#include "platform/OrderedWork.h"
#include "tidy/CopyCheck.h"
#include "tidy/DuplicateScanner.h"
#include "tidy/FineMarks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {
// One picture that could be described: its entry in the set, its print for the similar pass, its
// detail prepared for the copy check, and its fine greys. The greys are an empty Grey when
// FineMarks::ofFile gives none.
struct Described {
    LookAlikes::Picture picture;
    FeaturePrint::Print print;
    CopyCheck::Prepared prepared;
    FineMarks::Grey fine;
};

double quantile(std::vector<double> values, double q)
{
    // An empty list gives 0, so the report prints 0 for a measure no pair reached.
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Takes the nearest rank, rounding q × (n − 1). With 10 values, 0.5 picks sorted index 5 and
    // 0.95 picks 9.05 → 9, the largest. The list is taken by value, so the caller's order is left
    // as it was.
    return values[std::min(values.size() - 1, size_t(q * double(values.size() - 1) + 0.5))];
}
} // namespace

int lookalikePairs(const QString& which, int seed, int perKind)
{
    // The folder and every picture in it are removed when this function returns.
    QTemporaryDir folder;
    const QString root = folder.filePath(QStringLiteral("pictures"));
    // Started before the set is painted, so the seconds reported cover painting, describing and
    // judging.
    QElapsedTimer timer;
    timer.start();
    const QList<LookAlikes::Picture> pictures = lookAlikeSet(which, root, seed, perKind);
    // An empty set ends the run with 1; any other run returns 0, even one with no linked pairs.
    if (pictures.isEmpty())
        return 1;
    std::vector<Described> described;
    // Pictures that cannot be described are dropped here, so indices into `described` need not
    // match indices into `pictures`. Every pair below refers to `described`.
    OrderedWork::forEach<std::optional<Described>>(
        size_t(pictures.size()), DuplicateScanner::Options::defaultThreads(),
        [&](size_t i) -> std::optional<Described> {
            const LookAlikes::Picture& picture = pictures[qsizetype(i)];
            std::optional<FeaturePrint::Described> made =
                FeaturePrint::describeFile(root + QLatin1Char('/') + picture.path);
            if (!made)
                return std::nullopt;
            const QString path = root + QLatin1Char('/') + picture.path;
            // The copy check works from the prepared detail, and the fine marks work from the file
            // read again.
            return Described{picture, std::move(made->print), CopyCheck::Prepared(made->detail),
                             FineMarks::ofFile(path, {}).value_or(FineMarks::Grey{})};
        },
        [&](size_t, std::optional<Described> made) {
            if (made)
                described.push_back(std::move(*made));
            return true;
        });
    // One linked pair, given as indices into `described`, with what the copy check made of it.
    struct Judged {
        int a = 0, b = 0;
        CopyCheck::Likeness likeness;
    };
    // Each unordered pair is tried once (j > i), and only a distance strictly below the threshold
    // links it. For n pictures that is n(n − 1)/2 distances.
    std::vector<std::pair<int, int>> linked;
    for (int i = 0; i < int(described.size()); ++i)
        for (int j = i + 1; j < int(described.size()); ++j)
            if (DuplicateScanner::distance(described[size_t(i)].print, described[size_t(j)].print) <
                DuplicateScanner::similarityThreshold)
                linked.push_back({i, j});
    std::vector<Judged> judged;
    OrderedWork::forEach<Judged>(
        linked.size(), DuplicateScanner::Options::defaultThreads(),
        [&](size_t k) {
            const auto [i, j] = linked[k];
            const Described& a = described[size_t(i)];
            const Described& b = described[size_t(j)];
            // The fine marks are weighed into the likeness after the comparison, so `isCopy` below
            // sees both.
            Judged made{i, j, CopyCheck::compare(a.prepared, b.prepared)};
            FineMarks::weigh(made.likeness, a.prepared, b.prepared, a.fine, b.fine);
            return made;
        },
        [&](size_t, Judged made) {
            judged.push_back(std::move(made));
            return true;
        });
    // Copies are pairs of one scene, and `confirmed` counts those the check accepts. `passing`
    // counts different pairs the check accepts, and `passingButPlaces` counts those it would
    // accept once places and marks are cleared.
    int copies = 0, confirmed = 0, different = 0, passing = 0, passingButPlaces = 0;
    // Each list takes a pair's value only when the check would pass that pair with this measure,
    // and those weighed after it, cleared. The lists show how each measure alone has to split the
    // pairs the rest lets through.
    std::vector<double> copyPlaces, differentPlaces, copyGreys, differentGreys, copyHues, differentHues,
        copyMarks, differentMarks, copyTurns, differentTurns, copyFines, differentFines;
    for (const Judged& pair : judged) {
        const LookAlikes::Picture& a = described[size_t(pair.a)].picture;
        const LookAlikes::Picture& b = described[size_t(pair.b)].picture;
        // A picture and its near-copies share a scene; pictures of different scenes count as
        // different, however alike they look.
        const bool copy = a.scene == b.scene;
        const bool said = CopyCheck::isCopy(pair.likeness);
        // Three ever narrower clearings: places and all marks, then only the marks, then only the
        // fine mark. Each asks whether what is left would call the pair a copy.
        CopyCheck::Likeness withoutPlaces = pair.likeness;
        withoutPlaces.placeColour.reset();
        withoutPlaces.placeGrey.reset();
        withoutPlaces.placeHue.reset();
        withoutPlaces.mark = 0;
        withoutPlaces.colourMark = 0;
        withoutPlaces.fineMark.reset();
        const bool saidWithoutPlaces = CopyCheck::isCopy(withoutPlaces);
        CopyCheck::Likeness withoutMark = pair.likeness;
        withoutMark.mark = 0;
        withoutMark.colourMark = 0;
        withoutMark.fineMark.reset();
        const bool saidWithoutMark = CopyCheck::isCopy(withoutMark);
        CopyCheck::Likeness withoutFine = pair.likeness;
        withoutFine.fineMark.reset();
        const bool saidWithoutFine = CopyCheck::isCopy(withoutFine);
        // Absent measures print as "none", and an absent fine mark prints as 0.
        const QString place = (pair.likeness.placeColour ? QString::number(*pair.likeness.placeColour, 'f', 3)
                                                         : QStringLiteral("none")) +
                              QStringLiteral(", hue ") +
                              (pair.likeness.placeHue ? QString::number(*pair.likeness.placeHue, 'f', 1)
                                                      : QStringLiteral("none")) +
                              QStringLiteral(", grey ") +
                              (pair.likeness.placeGrey ? QString::number(*pair.likeness.placeGrey, 'f', 3)
                                                       : QStringLiteral("none")) +
                              QStringLiteral(", mark %1").arg(pair.likeness.mark, 0, 'f', 3) +
                              QStringLiteral(", colour mark %1").arg(pair.likeness.colourMark, 0, 'f', 1) +
                              QStringLiteral(", fine %1").arg(pair.likeness.fineMark.value_or(0), 0, 'f', 3);
        if (copy) {
            ++copies;
            confirmed += said ? 1 : 0;
            if (saidWithoutPlaces && pair.likeness.placeColour)
                copyPlaces.push_back(*pair.likeness.placeColour);
            if (saidWithoutPlaces && pair.likeness.placeGrey)
                copyGreys.push_back(*pair.likeness.placeGrey);
            if (saidWithoutPlaces && pair.likeness.placeHue)
                copyHues.push_back(*pair.likeness.placeHue);
            if (saidWithoutMark) {
                copyTurns.push_back(pair.likeness.colourMark);
                // Every colour mark goes into the list, zeros included, but only those above zero
                // are printed.
                if (pair.likeness.colourMark > 0)
                    std::printf("  copy colour mark %.1f: %s | %s\n", pair.likeness.colourMark, qPrintable(a.path),
                                qPrintable(b.path));
                copyMarks.push_back(pair.likeness.mark);
                if (pair.likeness.mark > 0)
                    std::printf("  copy mark %.3f: %s | %s\n", pair.likeness.mark, qPrintable(a.path),
                                qPrintable(b.path));
            }
            if (saidWithoutFine && pair.likeness.fineMark) {
                copyFines.push_back(*pair.likeness.fineMark);
                // Only fine marks above 0.05 are printed; all of them go into the list.
                if (*pair.likeness.fineMark > 0.05)
                    std::printf("  copy fine mark %.3f: %s | %s\n", *pair.likeness.fineMark, qPrintable(a.path),
                                qPrintable(b.path));
            }
            // The suffix is added when the check would accept the pair once places and marks are
            // cleared.
            if (!said)
                std::printf("  copy not confirmed: %s | %s (places %s%s)\n", qPrintable(a.path),
                            qPrintable(b.path), qPrintable(place),
                            saidWithoutPlaces ? ", by the colour, hue or grey of places alone" : "");
        } else {
            ++different;
            passing += said ? 1 : 0;
            // Counts every different pair that the rest lets through, whether or not places or
            // marks then refuse it.
            passingButPlaces += saidWithoutPlaces ? 1 : 0;
            if (saidWithoutPlaces && pair.likeness.placeColour)
                differentPlaces.push_back(*pair.likeness.placeColour);
            if (saidWithoutPlaces && pair.likeness.placeGrey)
                differentGreys.push_back(*pair.likeness.placeGrey);
            if (saidWithoutPlaces && pair.likeness.placeHue)
                differentHues.push_back(*pair.likeness.placeHue);
            if (saidWithoutMark) {
                differentMarks.push_back(pair.likeness.mark);
                differentTurns.push_back(pair.likeness.colourMark);
            }
            if (saidWithoutFine && pair.likeness.fineMark)
                differentFines.push_back(*pair.likeness.fineMark);
            // PASSES when the full check accepts. "held by the finer mark" when clearing only the
            // fine mark would accept it. "refused by places" otherwise, which covers places and
            // the coarser marks.
            if (saidWithoutPlaces)
                std::printf("  different pair %s: %s | %s (places %s)\n", said ? "PASSES" : saidWithoutFine ? "held by the finer mark" : "refused by places",
                            qPrintable(a.path), qPrintable(b.path), qPrintable(place));
        }
    }
    // Copies are summed up by median, 95 % and largest, and different pairs by least, 5 % and
    // median, so the two spreads can be set side by side to see whether one threshold separates
    // them.
    std::printf(
        "%s set, seed %d: %zu pictures, %zu linked pairs; near-copy pairs confirmed %d of %d; "
        "different pairs passing %d of %d (%d without the colour, hue or grey of places)\n"
        "colour of places, copies passing the rest: %zu, median %.3f, 95 %% %.3f, most %.3f\n"
        "colour of places, different pairs passing the rest: %zu, least %.3f, 5 %% %.3f, median %.3f\n"
        "hue of places (degrees), copies passing the rest: %zu, median %.1f, 95 %% %.1f, most %.1f\n"
        "hue of places (degrees), different pairs passing the rest: %zu, least %.1f, 5 %% %.1f, median %.1f\n"
        "grey of places, copies passing the rest: %zu, median %.3f, 95 %% %.3f, most %.3f\n"
        "grey of places, different pairs passing the rest: %zu, least %.3f, 5 %% %.3f, median %.3f\n"
        "marks, copies passing the rest: %zu, median %.3f, 95 %% %.3f, most %.3f\n"
        "marks, different pairs passing the rest: %zu, least %.3f, 5 %% %.3f, median %.3f\n"
        "colour marks (degrees), copies passing the rest: %zu, median %.1f, 95 %% %.1f, most %.1f\n"
        "colour marks (degrees), different pairs passing the rest: %zu, least %.1f, 5 %% %.1f, median %.1f\n"
        "finer marks, copies passing the rest: %zu, median %.3f, 95 %% %.3f, most %.3f\n"
        "finer marks, different pairs passing the rest: %zu, least %.3f, 5 %% %.3f, median %.3f\n"
        "in %.1f s\n",
        qPrintable(which), seed, described.size(), linked.size(), confirmed, copies, passing, different,
        passingButPlaces, copyPlaces.size(), quantile(copyPlaces, 0.5), quantile(copyPlaces, 0.95),
        quantile(copyPlaces, 1.0), differentPlaces.size(), quantile(differentPlaces, 0.0),
        quantile(differentPlaces, 0.05), quantile(differentPlaces, 0.5), copyHues.size(),
        quantile(copyHues, 0.5), quantile(copyHues, 0.95), quantile(copyHues, 1.0), differentHues.size(),
        quantile(differentHues, 0.0), quantile(differentHues, 0.05), quantile(differentHues, 0.5),
        copyGreys.size(), quantile(copyGreys, 0.5), quantile(copyGreys, 0.95), quantile(copyGreys, 1.0),
        differentGreys.size(), quantile(differentGreys, 0.0), quantile(differentGreys, 0.05),
        quantile(differentGreys, 0.5), copyMarks.size(), quantile(copyMarks, 0.5), quantile(copyMarks, 0.95),
        quantile(copyMarks, 1.0), differentMarks.size(), quantile(differentMarks, 0.0), quantile(differentMarks, 0.05),
        quantile(differentMarks, 0.5), copyTurns.size(), quantile(copyTurns, 0.5), quantile(copyTurns, 0.95),
        quantile(copyTurns, 1.0), differentTurns.size(), quantile(differentTurns, 0.0), quantile(differentTurns, 0.05),
        quantile(differentTurns, 0.5), copyFines.size(), quantile(copyFines, 0.5), quantile(copyFines, 0.95),
        quantile(copyFines, 1.0), differentFines.size(), quantile(differentFines, 0.0),
        quantile(differentFines, 0.05), quantile(differentFines, 0.5), DupesLibrary::seconds(timer));
    return 0;
}
