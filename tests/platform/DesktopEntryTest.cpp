#include "platform/DesktopEntry.h"
#include "support/ByteNames.h"
#include "support/TempDir.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
const QByteArray kEntry = "[Desktop Entry]\nType=Application\nName=Kettle\nIcon=kettle\nExec=kettle\n";
}

// An entry is read by the path's own bytes: one in a folder whose name is no
// UTF-8 is the file it names, not the UTF-8 spelling of its stand-in text.
TEST(DesktopEntry, IsReadByThePathsOwnBytes)
{
    TempDir dir;
    const QString path = ByteNames::write(dir.path(), "kettle\xFF.desktop", kEntry);
    const std::optional<DesktopEntry> entry = DesktopEntry::read(path, QLocale::c(), {});
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, QStringLiteral("Kettle"));
    EXPECT_EQ(entry->icon, QStringLiteral("kettle"));
}

// A pipe named like an entry is never opened: reading it would wait for a writer.
TEST(DesktopEntry, APipeInAnEntrysPlaceGivesNone)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("kettle.desktop"));
    ASSERT_EQ(::mkfifo(path.toUtf8().constData(), 0644), 0);
    EXPECT_FALSE(DesktopEntry::read(path, QLocale::c(), {}));
    EXPECT_FALSE(DesktopEntry::read(dir.file(QStringLiteral("missing.desktop")), QLocale::c(), {}));
}
