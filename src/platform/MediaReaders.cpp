/*
 * Finds the media module's table of readers once per process, and checks a file's header before
 * asking the module about HEIF. A file with no "ftyp" box never causes the module to load.
 */
#include "MediaReaders.h"

#include "ModuleLoader.h"
#include "RegularFile.h"

#include <cstring>

#ifndef ONDREL_MEDIA_MODULE_BUILD_PATH
#define ONDREL_MEDIA_MODULE_BUILD_PATH ""
#endif

const MediaReaders* MediaReaders::get()
{
    // A function-local static, so the module is located and loaded on the first call only. A
    // failed load leaves null here for the rest of the process.
    static const MediaReaders* readers = ModuleLoader::calls<MediaReaders>(
        "ONDREL_MEDIA_MODULE", QStringLiteral("ondrel-media.so"),
        QStringLiteral(ONDREL_MEDIA_MODULE_BUILD_PATH), "ondrel_media_readers");
    return readers;
}

bool MediaReaders::isHeifFile(const RegularFile& file)
{
    const std::optional<QByteArray> head = file.read(0, 64);
    // The "ftyp" box type sits at bytes 4 to 7, after the box size, so at least 12 bytes must have
    // been read.
    if (!head || head->size() < 12 || std::memcmp(head->constData() + 4, "ftyp", 4) != 0)
        return false;
    const MediaReaders* readers = get();
    return readers && readers->isHeif(reinterpret_cast<const uint8_t*>(head->constData()), size_t(head->size()));
}
