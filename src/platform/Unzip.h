#pragma once

#include "BoundedProcess.h"
#include "Cancellation.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Named entries of a zip archive, read by the system's "/usr/bin/unzip -p".
namespace Unzip {
inline constexpr char kProgram[] = "/usr/bin/unzip";

struct Output {
    // The entries' contents one after another.
    QByteArray bytes;
    // False when the time limit or the output cap stopped unzip: `bytes` is
    // then the start of the output, cut so no UTF-8 character is split.
    bool complete = true;

    bool operator==(const Output&) const = default;
};

// Writes `entries` of `archive` one after another. Entry names may hold
// unzip's wildcards ("ppt/slides/slide*.xml"); the archive's own name is
// never read as one: unzip is handed the already opened file. An encrypted
// entry fails at once (there is no terminal to ask a password on). None when
// the archive is not a readable regular file, unzip cannot run, or nothing
// came out.
std::optional<Output> read(const QString& archive, const QStringList& entries,
                           const BoundedProcess::Limits& limits = {},
                           const CancellationToken* token = nullptr);
} // namespace Unzip
