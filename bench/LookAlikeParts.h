#pragma once

#include "GeneratedPhotos.h"
#include "LookAlikes.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <random>

// What the look-alike sets are made of: words, names and amounts drawn at
// random, a canvas and words painted on it, saving, and the painter that
// makes a set of kinds with near-copies of some of its pictures.
namespace LookAlikeParts {
using Random = std::mt19937;

const QStringList& words();
int between(Random& random, int low, int high);
QString wordsOf(Random& random, int low, int high);
// A line of about `chars` characters.
QString lineOf(Random& random, int chars);
QString nameOf(Random& random);
QString hexOf(const QColor& colour);
QColor hueOf(Random& random, int saturation = 170, int lightness = 120);
QString money(Random& random);

// The colours a kind's pictures take in turn, one each: the pictures of a
// kind that differ only in colour.
using Palette = std::array<QColor, 6>;
QColor nth(const Palette& palette, int i);
// Near colours: hues 15 degrees apart from `first`, picture `i` taking the
// `order[i % 6]`th step, so that the one with the copies lies between two.
QColor nearHue(int first, int i, int saturation, int value, const std::array<int, 6>& order);

QImage canvas(int width, int height, const QColor& colour);
void write(QPainter& p, const QString& family, int pixels, const QColor& colour, int x, int y,
           const QString& words, bool bold = false, bool italic = false);
extern const QString kSans;
extern const QString kSerif;
extern const QString kMono;

// A copy 22 % darker, as a JPEG file's bytes.
QByteArray darker(const QImage& source);
bool save(const QString& path, const QByteArray& bytes);

struct PaintedKind {
    const char* name;
    QImage (*paint)(Random&);
    // For a kind whose pictures differ only in a colour each takes of its
    // own: paints picture `i` of the kind instead, so that no two draw the
    // same colour and come out the same picture.
    QImage (*paintNth)(Random&, int i) = nullptr;
};
struct Painting {
    QList<PaintedKind> kinds;
    // Kinds saved as JPEG; the others as PNG.
    QSet<QString> photoLike;
    QList<GeneratedPhotos::Edit> edits;
    // Near-copies of the last picture of each kind, the edits taken in turn.
    int copies = 3;
    // The seed of picture `i` of kind `k`.
    std::function<uint32_t(int k, int i)> seedOf;
};
// Each kind `perKind` times under `folder` as KIND/KIND I.png (or .jpg),
// and the near-copies as exported/KIND I EDIT.jpg. A picture whose draw
// comes out as another picture of its kind is drawn again, so that the
// pictures of a kind all differ; a kind of fewer different pictures than
// `perKind` holds each once.
QList<LookAlikes::Picture> paint(const QString& folder, const Painting& painting, int perKind);

// A painted set as its kinds and the few choices that set it apart; every
// set is made from one by `paint`, with its edits and then a darker copy.
struct PaintedSet {
    QList<PaintedKind> kinds;
    QSet<QString> photoLike;
    enum class Edits { NearCopies, NearCopiesThenFilters, FiltersThenNearCopies };
    Edits edits = Edits::NearCopies;
    int copies = 3;
    // The seed of picture `i` of kind `k`: seed × [0] + k × [1] + i × [2] + [3].
    std::array<uint32_t, 4> seedTerms{};
};
QList<LookAlikes::Picture> paint(const QString& folder, const PaintedSet& set, int seed, int perKind);
using Edits = PaintedSet::Edits;
} // namespace LookAlikeParts

namespace LookAlikes {
using LookAlikeParts::PaintedSet;
// Painted by Qt with other layouts, kinds and seeds than the drawn set.
PaintedSet paintedSet();
// Kinds that only their detail tells apart (star fields, codes, one photo
// under other captions, one glyph in other colours, ...), and photos with
// copies made by colour filters: what the copy check was tuned on.
PaintedSet namedSet();
// Kinds kept aside until the copy check was settled, to measure it on.
PaintedSet unseenSet();
// Kinds made only once the check that lays one picture over the other was
// settled, and run on it once.
PaintedSet freshSet();
// Kinds made only once the check weighed small patches of the pictures laid
// over each other, and run on it once.
PaintedSet heldSet();
// Kinds made only once the check undid a filter's cast before comparing
// colours, among them kinds that differ only in colour, and run on it once.
PaintedSet thirdHeldSet();
// Kinds made only once the check compared the colour of places laid over
// each other, among them kinds that differ only in the colour of one small
// place, and run on it once.
PaintedSet fourthHeldSet();
// Kinds made only once the check weighed the grey of places where colour
// cannot tell, among them objects of one colour large and tiny, and run on
// it once.
PaintedSet fifthHeldSet();
// Kinds made only once the check weighed the hue of a place that stands out
// in colour, among them kinds that differ only in the colour of one small
// mark, and run on it once.
PaintedSet sixthHeldSet();
// Kinds made only once the check held each pixel against the greys around
// its place in the other, among them kinds that differ only in a mark in
// grey and kinds that differ only in the colour of one part, and run on it
// once.
PaintedSet seventhHeldSet();
// Kinds made only once the check took a closer look at the pictures it
// confirms, among them kinds that differ only in random marks, in a level
// or an angle, in the colours of tiles or in the colour of one part, and
// run on it once.
PaintedSet eighthHeldSet();
// Kinds made only once the check had met the eighth set and kept from its
// shaping since, among them objects that differ only in colour, large and
// small, in colours of near greys or near hues, pale pictures with one small
// mark in colour, and one small part moved a little, and run on it once.
PaintedSet ninthHeldSet();
// Kinds made only once the check had met the ninth set, among them things
// that differ only in colour, large, thin and small, one part moved or
// shown in part, dark and pale pictures of low contrast, mostly white pages
// that differ in a few lines, and line art, and run on it once.
PaintedSet tenthHeldSet();
} // namespace LookAlikes
