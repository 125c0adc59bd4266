/*
 * Chooses the tile caption by kind: a width by height for an image that has both, a duration for
 * video or audio that has one, and otherwise the size alone.
 */
#include "FileTile.h"

#include "Formatters.h"
#include "Theme.h"

namespace {
const QString kSeparator = QStringLiteral(" \u00B7 ");
}

QString FileTile::detail(const FileRecord& file)
{
    const QString size = Formatters::fileSize(file.size);
    if (file.kind == FileKind::Image && file.width && file.height)
        return QString::number(*file.width) + QChar(0x00D7) + QString::number(*file.height) + kSeparator +
               size;
    if ((file.kind == FileKind::Video || file.kind == FileKind::Audio) && file.duration)
        return Theme::durationText(*file.duration) + kSeparator + size;
    return size;
}
