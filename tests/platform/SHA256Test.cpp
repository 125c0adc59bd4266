// SHA-256 of file contents through OpenSSL, read without following links.
#include "platform/SHA256.h"
#include "platform/UserError.h"
#include "support/TempDir.h"

#include "platform/Unprivileged.h"

#include <QCryptographicHash>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Bytes from (i * 131 + i / 7) & 0xff: for i = 7 that is (917 + 1) & 0xff = 150.
QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 7) & 0xff);
    return bytes;
}
} // namespace

TEST(SHA256Test, DigestsOfFileContents)
{
    TempDir dir;
    struct Case {
        const char* name;
        QByteArray contents;
        QString digest; // empty: computed by Qt's own hash
    };
    const QList<Case> cases{
        {"empty", QByteArray(),
         QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855")},
        {"abc", QByteArrayLiteral("abc"),
         QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad")},
        {"one block exactly", pattern(SHA256::blockSize), {}},
        {"three blocks and a bit", pattern(3 * SHA256::blockSize + 17), {}},
    };
    for (const Case& c : cases) {
        const QString path = dir.write(QString::fromLatin1(c.name), c.contents);
        // The first two cases carry fixed digests; the rest are checked against
        // QCryptographicHash's SHA-256 of the same bytes.
        const QString expected =
            c.digest.isEmpty() ? QString::fromLatin1(
                                     QCryptographicHash::hash(c.contents, QCryptographicHash::Sha256).toHex())
                               : c.digest;
        EXPECT_EQ(SHA256::ofFile(path), expected) << c.name;
        // Passing the expected size, when it matches, gives the same digest.
        EXPECT_EQ(SHA256::ofFile(path, c.contents.size()), expected) << c.name;
    }
}

TEST(SHA256Test, RefusesWhatIsNotARegularFileWithoutBlocking)
{
    TempDir dir;
    const QString fifo = dir.file(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString zeroLink = dir.file(QStringLiteral("zero"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zeroLink));
    const QString target = dir.write(QStringLiteral("real.bin"), pattern(5000));
    const QString fileLink = dir.file(QStringLiteral("link.bin"));
    ASSERT_TRUE(QFile::link(target, fileLink));
    // A FIFO, a link to /dev/zero, a link to a regular file, a folder and a missing path all throw
    // FileSystemError; the first two would otherwise block or never end.
    for (const QString& path : {fifo, zeroLink, fileLink, dir.path(), dir.file(QStringLiteral("missing"))})
        EXPECT_THROW(SHA256::ofFile(path), FileSystemError) << path.toStdString();
}

TEST(SHA256Test, AFileOfAnotherSizeThanExpectedIsNotHashed)
{
    TempDir dir;
    const QString path = dir.write(QStringLiteral("grown.bin"), pattern(5000));
    // The file holds 5000 bytes against the 4999 expected, so it is refused rather than hashed.
    EXPECT_THROW(SHA256::ofFile(path, 4999), FileSystemError);
}

TEST(SHA256Test, AnUnreadableFileFails)
{
    // A privileged process can read a file with mode 0, so the check only means something when
    // unprivileged.
    if (!runsUnprivileged())
        return;
    TempDir dir;
    const QString path = dir.write(QStringLiteral("closed.bin"), pattern(5000));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
    EXPECT_THROW(SHA256::ofFile(path), FileSystemError);
}

TEST(SHA256Test, StopsWhenCancelled)
{
    TempDir dir;
    const QString path = dir.write(QStringLiteral("big.bin"), pattern(2 * SHA256::blockSize));
    CancellationToken token;
    token.cancel();
    // The token is cancelled before the call, so hashing the two-block file throws TaskCancelled
    // instead of returning a digest.
    EXPECT_THROW(SHA256::ofFile(path, &token), TaskCancelled);
}
