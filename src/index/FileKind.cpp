/*
 * Maps each file kind to and from its stored lower-case name through the single table kNames,
 * gives each kind a display name, and picks a kind from a content type. The table sets both the
 * stored names and the order all() returns, and toString() and fromString() search it linearly.
 * fromContentType() asks the ContentTypes tests one after another and takes the first that answers
 * yes.
 */
#include "FileKind.h"
#include "ContentTypes.h"

#include <array>

namespace {
struct KindName {
    FileKind kind;
    const char* name;
};
// Each kind needs a row here: a kind missing from the table is left out of all() and stored as
// "other".
constexpr std::array<KindName, 7> kNames{{
    {FileKind::Image, "image"},
    {FileKind::Video, "video"},
    {FileKind::Audio, "audio"},
    {FileKind::Document, "document"},
    {FileKind::Archive, "archive"},
    {FileKind::App, "app"},
    {FileKind::Other, "other"},
}};
} // namespace

const QList<FileKind>& FileKinds::all()
{
    // The list is built from kNames on the first call only; later calls return the same list.
    static const QList<FileKind> kinds = [] {
        QList<FileKind> list;
        for (const auto& entry : kNames)
            list.append(entry.kind);
        return list;
    }();
    return kinds;
}

QString FileKinds::displayName(FileKind kind)
{
    switch (kind) {
    case FileKind::Image:
        return QStringLiteral("Image");
    case FileKind::Video:
        return QStringLiteral("Video");
    case FileKind::Audio:
        return QStringLiteral("Audio");
    case FileKind::Document:
        return QStringLiteral("Document");
    case FileKind::Archive:
        return QStringLiteral("Archive");
    case FileKind::App:
        return QStringLiteral("App");
    case FileKind::Other:
        break;
    }
    return QStringLiteral("File");
}

QString FileKinds::toString(FileKind kind)
{
    for (const auto& entry : kNames)
        if (entry.kind == kind)
            return QString::fromLatin1(entry.name);
    // Only a value outside the table reaches this line.
    return QStringLiteral("other");
}

std::optional<FileKind> FileKinds::fromString(const QString& name)
{
    // The match is exact and case-sensitive, so a display name such as "Image" finds no kind.
    for (const auto& entry : kNames)
        if (name == QLatin1String(entry.name))
            return entry.kind;
    return std::nullopt;
}

FileKind FileKinds::fromContentType(const std::optional<QString>& mimeTypeName)
{
    if (!mimeTypeName)
        return FileKind::Other;
    const QString& type = *mimeTypeName;
    // The first test that answers yes decides, so a type that two tests accept takes the earlier
    // one's kind.
    if (ContentTypes::isApplication(type))
        return FileKind::App;
    if (ContentTypes::isImage(type))
        return FileKind::Image;
    // Before movies: a sound file is never a video.
    if (ContentTypes::isAudio(type))
        return FileKind::Audio;
    if (ContentTypes::isVideo(type))
        return FileKind::Video;
    if (ContentTypes::isArchive(type))
        return FileKind::Archive;
    if (ContentTypes::isDocument(type))
        return FileKind::Document;
    return FileKind::Other;
}
