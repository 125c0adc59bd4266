#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

namespace poppler {
class document;
class page;
}
class PdfStructure;
class RegularFile;

// A PDF read through poppler: page count, locked state, page text, and pages
// rendered to bitmaps for text recognition. Poppler cannot be stopped once it
// is parsing, so hostile files are read in a child process (see WorkerProcess).
class PdfDocument {
public:
    // The document at `path`, or none when it is no readable PDF.
    static std::optional<PdfDocument> open(const QString& path);
    // The page count of the PDF at `path` from its page tree's root, read
    // without poppler and without the rest of the file: a file that claims
    // to be huge, or is mostly holes, costs a few small reads. Poppler is
    // asked only about a small file this cannot read (one whose structure is
    // damaged, say).
    static std::optional<int> pageCountOf(const QString& path);

    PdfDocument(PdfDocument&&) noexcept;
    PdfDocument& operator=(PdfDocument&&) noexcept;
    ~PdfDocument();

    // Encrypted with a password that was not given. Poppler reads nothing of
    // a locked document; its page count comes from the page tree's root,
    // which encryption leaves readable unless it sits in an object stream.
    bool isLocked() const { return locked_; }
    std::optional<int> pageCount() const;
    // The text of a page in reading order, or none when the page is missing.
    std::optional<QString> pageText(int index) const;
    // The page's size in points (its crop box, as it is drawn).
    std::optional<QSizeF> pageSize(int index) const;
    // The page drawn on white with its longest side `longestEdge` pixels;
    // a null image when it cannot be drawn.
    QImage renderPage(int index, int longestEdge) const;
    // What the page draws from (its content streams, inflated), counted up
    // to `limit`: more gives limit + 1, unknown gives none. A few bytes can
    // inflate to gigabytes, which poppler would read whole before the page's
    // first word.
    std::optional<int64_t> pageContentSize(int index, int64_t limit) const;

private:
    PdfDocument(std::unique_ptr<poppler::document> document, std::unique_ptr<RegularFile> file, bool locked,
                std::optional<int> lockedPageCount);
    // The page at `index`, or none: missing, or the document locked.
    std::unique_ptr<poppler::page> openPage(int index) const;
    std::unique_ptr<poppler::document> document_;
    std::unique_ptr<RegularFile> file_;
    mutable std::unique_ptr<PdfStructure> structure_;
    bool locked_ = false;
    std::optional<int> lockedPageCount_;
};
