#pragma once

#include "platform/FeaturePrint.h"
#include "tidy/CopyCheck.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

#include <array>

// Pictures that lie as close in outline as copies do and are different
// pictures, and the colour filters that make real copies of a photo.
namespace LookAlikePictures {
// A 24-pixel star in `colour` in the middle of a white 512 × 512 canvas.
QImage glyph(const QColor& colour);
// White stars of the seed on a dark sky with the lens's vignette.
QImage starField(int seed);
// A square code of black and white modules with marks in three corners.
QImage code(int seed);
// The picture with a caption at its top and its bottom, white in black.
QImage captioned(const QImage& picture, const QString& top, const QString& bottom);

// Pictures of one layout that differ only in a few small marks.
// A business card of one firm with the holder's name and number.
QImage businessCard(const QString& name, const QString& phone);
// A clock face showing the time.
QImage clockFace(int hours, int minutes);
// An invoice of one shop whose total and number are these.
QImage invoice(const QString& number, const QString& total);
// A playing card of hearts with this rank in its corners and this many pips.
QImage playingCard(const QString& rank, int pips);
// A map of one transit line of twelve stops with the stop `here` in red,
// `there` in green and the minutes to the next train above.
QImage lineMap(int here, int there, int minutes);
// Four dice on green baize showing these faces, 1 to 6.
QImage dice(const std::array<int, 4>& faces);
// A traffic light under a pale sky with lamp `lit` (0 red, 1 amber, 2
// green) lit and the others dark.
QImage trafficLight(int lit);
// A street map with one pin in `pin`, a small mark on a wide canvas.
QImage pinnedMap(const QColor& pin);
// A contact's row with a small status dot in `status` beside the photo.
QImage contact(const QColor& status);
// The front of a network switch on a wide canvas with one status light, a
// dot of 16 pixels on 1,600, lit in `light`.
QImage statusLight(const QColor& light);
// A white hub on a pale wall with one light, a dot of 20 pixels on 1,200,
// lit in `light`: nearly all of its place is white.
QImage whiteHub(const QColor& light);
// A list of eight things to do, each with a box, ticked in black where
// `ticked` says: a mark in grey only, the rest of the page the same.
QImage checklist(const std::array<bool, 8>& ticked);
// A soft photo with no sharp edge anywhere: sky, mist, skin.
QImage smoothPhoto(int seed);

enum class Filter { Sepia, Warm, Cool };
QImage filtered(const QImage& picture, Filter filter);

// A saved picture as the finder sees it: read back and described (a test
// fails where it cannot be), and made ready for the copy check.
FeaturePrint::Described described(const QByteArray& bytes);
CopyCheck::Prepared prepared(const QByteArray& bytes);
} // namespace LookAlikePictures
