#pragma once

#include "RegularFile.h"

#include <QByteArray>
#include <QHash>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The structure of a PDF read the cheap way: its cross-reference sections and
// the few objects asked for, in bounded reads of the file and bounded inflation
// of compressed streams. A page count comes from the page tree's root without
// the rest of the file being read, and a page's content is measured before a
// parser is let loose on it. Nothing in the file is trusted: a damaged or
// hostile file gives none, never a long read or a large allocation.
//
// Cross-reference tables and streams (with their predictors), incremental
// updates, hybrid files and objects inside object streams are understood; an
// encrypted file's plain dictionaries are, its object streams are not.
class PdfStructure {
public:
    explicit PdfStructure(const RegularFile& file);
    ~PdfStructure();
    PdfStructure(const PdfStructure&) = delete;
    PdfStructure& operator=(const PdfStructure&) = delete;

    // The count the page tree's root gives (the catalog's /Pages, its /Count).
    std::optional<int> pageCount();
    // The bytes page `index` (from 0) draws from: its content streams as they
    // inflate, counted up to `limit`. A page that draws more gives limit + 1.
    std::optional<int64_t> contentSize(int index, int64_t limit);

    // The most an object stream or a cross-reference stream may inflate to.
    static constexpr int64_t kLargestInflatedStream = 64LL * 1024 * 1024;

    class Reader;

private:
    std::unique_ptr<Reader> reader_;
};
