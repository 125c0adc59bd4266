#include "FileKind.h"

#include <array>

namespace {
struct KindName {
    FileKind kind;
    const char* name;
};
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
    static const QList<FileKind> kinds = [] {
        QList<FileKind> list;
        for (const auto& entry : kNames)
            list.append(entry.kind);
        return list;
    }();
    return kinds;
}

QString FileKinds::toString(FileKind kind)
{
    for (const auto& entry : kNames)
        if (entry.kind == kind)
            return QString::fromLatin1(entry.name);
    return QStringLiteral("other");
}

std::optional<FileKind> FileKinds::fromString(const QString& name)
{
    for (const auto& entry : kNames)
        if (name == QLatin1String(entry.name))
            return entry.kind;
    return std::nullopt;
}
