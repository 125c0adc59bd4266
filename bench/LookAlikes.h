#pragma once

#include <QList>
#include <QString>

// Pictures that share a layout but are different pictures, as a person's
// folders hold them: notes on white, pages of one template, flat colour
// fields with a word, slides of one theme, editor and app screenshots,
// scanned pages, filled-in forms, charts, receipts, product shots on white.
// A few of them get near-copies (re-encoded, halved, brighter, darker, grey,
// cropped), which the similar pass must still find; every other pair of
// pictures is different and must never share a group.
//
// Two sets, made independently so that one can be tuned on and the other
// held out: one drawn by ImageMagick's convert, the other painted in code by
// Qt with other layouts, other kinds and other seeds.
namespace LookAlikes {
struct Picture {
    QString path;  // relative to the set's folder
    QString kind;  // the layout it shares with the other pictures of its kind
    int scene = 0; // pictures of one scene are near-copies of each other
    QString edit;  // "" for an original
};

// Draws the set with /usr/bin/convert into `folder`; empty when convert fails.
QList<Picture> drawnSet(const QString& folder, int seed, int perKind);
// Paints the set with Qt into `folder`.
QList<Picture> paintedSet(const QString& folder, int seed, int perKind);
// Kinds that only their detail tells apart (star fields, codes, one photo
// under other captions, one glyph in other colours, ...), and photos with
// copies made by colour filters: what the copy check was tuned on.
QList<Picture> namedSet(const QString& folder, int seed, int perKind);
// Kinds kept aside until the copy check was settled, to measure it on.
QList<Picture> unseenSet(const QString& folder, int seed, int perKind);
// Kinds made only once the check that lays one picture over the other was
// settled, and run on it once.
QList<Picture> freshSet(const QString& folder, int seed, int perKind);
// Kinds made only once the check weighed small patches of the pictures laid
// over each other, and run on it once.
QList<Picture> heldSet(const QString& folder, int seed, int perKind);
// Kinds made only once the check undid a filter's cast before comparing
// colours, among them kinds that differ only in colour, and run on it once.
QList<Picture> thirdHeldSet(const QString& folder, int seed, int perKind);
// Kinds made only once the check compared the colour of places laid over
// each other, among them kinds that differ only in the colour of one small
// place, and run on it once.
QList<Picture> fourthHeldSet(const QString& folder, int seed, int perKind);
} // namespace LookAlikes

// The set named `which` (drawn unless another is named) made into `folder`,
// which it makes; none, and the reason said, when it could not be made.
QList<LookAlikes::Picture> lookAlikeSet(const QString& which, const QString& folder, int seed, int perKind);

