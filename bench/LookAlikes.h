#pragma once

#include <QList>
#include <QString>
#include <QStringList>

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
// The names of the sets, in the order the bench lists them: "drawn" and
// "photos" made apart, the rest painted by one set-maker (LookAlikeParts).
const QStringList& setNames();
} // namespace LookAlikes

// The set named `which` (drawn unless another is named) made into `folder`,
// which it makes; none, and the reason said, when it could not be made.
QList<LookAlikes::Picture> lookAlikeSet(const QString& which, const QString& folder, int seed, int perKind);

