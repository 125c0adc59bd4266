#include "Unzip.h"

#include "RegularFile.h"
#include "Utf8.h"

std::optional<Unzip::Output> Unzip::read(const QString& archive, const QStringList& entries,
                                         const BoundedProcess::Limits& limits, const CancellationToken* token)
{
    // unzip matches its archive argument as a wildcard pattern against the
    // folder's names: "a?b.docx" would also read "axb.docx". It gets the file
    // we opened as descriptor 3, named by a path without wildcards.
    const std::optional<RegularFile> file = RegularFile::open(archive);
    if (!file)
        return std::nullopt;
    QStringList arguments{QStringLiteral("-p"), QStringLiteral("/dev/fd/3")};
    arguments += entries;
    BoundedProcess::Result result =
        BoundedProcess::run(QString::fromLatin1(kProgram), arguments, limits, {{file->fd(), 3}}, token);
    if (result.status == BoundedProcess::Status::NotStarted ||
        result.status == BoundedProcess::Status::Cancelled)
        return std::nullopt;
    Output output;
    output.complete = result.status == BoundedProcess::Status::Finished;
    output.bytes = std::move(result.output);
    if (!output.complete)
        output.bytes.truncate(Utf8::boundaryAtOrBefore(output.bytes, output.bytes.size()));
    if (output.bytes.isEmpty())
        return std::nullopt;
    return output;
}
