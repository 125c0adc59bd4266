#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// PDFs written byte by byte, needing nothing but Qt Core and zlib, so that
// the benchmarks make their hostile documents with the tests' own writer.
namespace Fixtures {
// A hand-written PDF, one page per text, each line of at most 150
// characters set in Helvetica (fast to make and to read, for long documents).
QByteArray simplePdf(const QStringList& pages);
// A PDF of hand-written objects, numbered from 1 (the catalog), with its
// cross-reference table.
QByteArray pdfOfObjects(const QList<QByteArray>& objects);
// `size` bytes of `pattern` over and over, deflated (zlib) a piece at a time:
// gigabytes of content in a few megabytes.
QByteArray deflated(const QByteArray& pattern, qint64 size);
// A hand-written PDF of one empty page whose page tree claims `claimedPages`.
QByteArray pdfClaimingPages(qint64 claimedPages);
} // namespace Fixtures
