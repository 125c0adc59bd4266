#pragma once

#include "support/HandWrittenPdf.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPageSize>
#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>

// Test files made in code: documents, pictures, archives and media with
// known contents, and damaged ones (the PDFs written by hand are in
// support/HandWrittenPdf.h).
namespace Fixtures {
// Runs a program with arguments (no shell) and returns its exit code; throws
// when it cannot start or takes more than a minute.
int run(const QString& program, const QStringList& arguments, const QString& workingFolder = {});

// A PDF with a text layer, one page per text, wrapped to the page.
void writeTextPdf(const QString& path, const QStringList& pages, int pixelSize = 12,
                  QPageSize::PageSizeId pageSize = QPageSize::A4);
// A PDF whose pages are only pictures of their texts: no text layer.
void writeScannedPdf(const QString& path, const QStringList& pages);
// A copy of `source` encrypted with `password` (qpdf), opening only with it.
void encryptPdf(const QString& source, const QString& target, const QString& password);

// Black text on white, the font as large as fits.
QImage textPicture(const QString& text, QSize size);
void writePicture(const QString& path, const QImage& image, const char* format);
// A PNG whose header claims `width` × `height` pixels, with almost no data.
QByteArray pngClaiming(int width, int height);

// A zip archive of the entries in the given order (the zip program).
void writeZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries,
              const QString& password = {});
void writeDocx(const QString& path, const QStringList& paragraphs);
void writeXlsx(const QString& path, const QStringList& strings);
void writePptx(const QString& path, const QList<QStringList>& slides);
void writeOdt(const QString& path, const QStringList& paragraphs);
QByteArray wordML(const QStringList& paragraphs);
QByteArray rtf(const QString& text);
// A minimal Word 97 document (an OLE compound file holding a WordDocument
// stream with its file information block, and a table stream with a piece
// table and a one-style stylesheet) whose text is `text`.
QByteArray word97(const QString& text, bool withStylesheet = true);

// Silence as 16-bit mono PCM in a RIFF WAVE file.
QByteArray wav(double seconds, int sampleRate = 8000);
// An AVI of raw frames.
void writeAvi(const QString& path, int width, int height, int frames, int framesPerSecond);
} // namespace Fixtures
