/*
 * Checks that NativePath turns any byte path into a QString form and back to the same bytes. It
 * also checks that each form displays as readable text, with replacement characters where bytes
 * are not valid UTF-8, and that valid UTF-8 keeps its plain text. File URLs made from a form must
 * carry the raw bytes in percent-encoding and read back to the same form.
 */
#include "platform/NativePath.h"

#include <QSet>
#include <gtest/gtest.h>

TEST(NativePath, EveryByteNameComesBackAsItsBytes)
{
    struct Case {
        QByteArray bytes;
        // The text shown for it.
        QString shown;
    };
    const Case cases[] = {
        {"/home/ana/report.txt", QStringLiteral("/home/ana/report.txt")},
        {"/home/ana/caf\xC3\xA9 \xE2\x82\xAC.txt", QStringLiteral("/home/ana/café €.txt")},
        {"/tmp/budget\xFF.txt", QStringLiteral("/tmp/budget\uFFFD.txt")},
        {"/tmp/caf\xE9", QStringLiteral("/tmp/caf\uFFFD")},                 // Latin-1
        {"/tmp/\xC0\xAF", QStringLiteral("/tmp/\uFFFD\uFFFD")},             // overlong "/"
        {"/tmp/\xED\xA0\x80x", QStringLiteral("/tmp/\uFFFD\uFFFD\uFFFDx")}, // surrogate
        {"/tmp/cut\xE2\x82", QString()},                                    // cut short
        // A genuine character of the range that stands for bytes.
        {"/tmp/mark\xEE\xBE\x80.txt", QStringLiteral("/tmp/mark\uEF80.txt")},
        {"/tmp/\xEE\xBF\xBF\xFF", QStringLiteral("/tmp/\uEFFF\uFFFD")},
    };
    // Gathering the forms in a set proves they are distinct: any two equal forms would leave the
    // set smaller than the number of cases.
    QSet<QString> forms;
    for (const Case& c : cases) {
        const QString form = NativePath::fromNative(c.bytes);
        EXPECT_EQ(NativePath::toNative(form), c.bytes) << c.bytes.toHex().constData();
        // A null shown string marks a case whose display is not checked; only its byte round trip
        // is tested.
        if (!c.shown.isNull()) {
            EXPECT_EQ(NativePath::displayed(form), c.shown) << c.bytes.toHex().constData();
        }
        forms.insert(form);
    }
    // No two byte paths share a form.
    EXPECT_EQ(forms.size(), qsizetype(std::size(cases)));
    // Text that was stored before stays exactly as it was.
    EXPECT_EQ(NativePath::fromNative(QByteArray("/home/ana/café.txt")), QStringLiteral("/home/ana/café.txt"));
    EXPECT_FALSE(NativePath::hasRawBytes(QStringLiteral("/home/ana/café.txt")));
    EXPECT_TRUE(NativePath::hasRawBytes(NativePath::fromNative(QByteArray("/tmp/\xFF"))));
}

TEST(NativePath, FileAddressesCarryTheRealBytes)
{
    const QString raw = NativePath::fromNative(QByteArray("/tmp/50% off #1?\xFF.txt"));
    const QUrl url = NativePath::fileUrl(raw);
    // The percent sign, spaces, '#', '?' and the raw byte are all percent-encoded, so the URL
    // holds exactly the path's bytes.
    EXPECT_EQ(url.toEncoded(), QByteArray("file:///tmp/50%25%20off%20%231%3F%FF.txt"));
    EXPECT_EQ(NativePath::fromFileUrl(url), raw);
    // Reparsing the encoded text as a new URL must still lead back to the same form.
    EXPECT_EQ(NativePath::fromFileUrl(QUrl(QString::fromLatin1(url.toEncoded()))), raw);

    const QString plain = QStringLiteral("/tmp/café #2.txt");
    EXPECT_EQ(NativePath::fileUrl(plain), QUrl::fromLocalFile(plain));
    EXPECT_EQ(NativePath::fromFileUrl(NativePath::fileUrl(plain)), plain);
    // A URL that is not a file URL gives an empty path.
    EXPECT_TRUE(NativePath::fromFileUrl(QUrl(QStringLiteral("https://example.com/a"))).isEmpty());
}
