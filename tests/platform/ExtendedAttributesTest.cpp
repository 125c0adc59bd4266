/*
 * Checks how ExtendedAttributes reads the origin and referrer attributes of a file. whereFroms
 * returns them origin first, then referrer, with a trailing NUL cut off and any value that cannot
 * be decoded or is empty left out. read returns the raw bytes of one named attribute, or a false
 * value when it is absent. Each test works in its own TempDir and sets attributes through the
 * setfattr tool or directly with setxattr.
 */
#include "platform/ExtendedAttributes.h"
#include "support/TempDir.h"

#include "Fixtures.h"

#include <QFile>
#include <gtest/gtest.h>

#include <sys/xattr.h>

namespace {
// Records a test failure if setxattr does not return 0. Flags 0 create or replace the attribute,
// and the explicit size means NUL bytes inside value are written too.
void setAttribute(const QString& path, const char* name, const QByteArray& value)
{
    ASSERT_EQ(::setxattr(path.toUtf8().constData(), name, value.constData(), size_t(value.size()), 0), 0);
}
} // namespace

TEST(ExtendedAttributes, ReadsWhereFromsInOriginReferrerOrder)
{
    TempDir dir;
    const QString file = dir.write(QStringLiteral("report.pdf"), "pdf");
    // The way a browser or `wget --xattr` leaves them.
    ASSERT_EQ(
        Fixtures::run(QStringLiteral("setfattr"),
                      {QStringLiteral("-n"), QStringLiteral("user.xdg.referrer.url"), QStringLiteral("-v"),
                       QStringLiteral("https://mail.google.com/mail/u/0/"), file}),
        0);
    // The origin is written after the referrer, so the order whereFroms returns below cannot come
    // from the order of writing.
    ASSERT_EQ(
        Fixtures::run(QStringLiteral("setfattr"),
                      {QStringLiteral("-n"), QStringLiteral("user.xdg.origin.url"), QStringLiteral("-v"),
                       QStringLiteral("https://mail-attachment.googleusercontent.com/x?a=1"), file}),
        0);
    EXPECT_EQ(ExtendedAttributes::whereFroms(file),
              (QStringList{"https://mail-attachment.googleusercontent.com/x?a=1",
                           "https://mail.google.com/mail/u/0/"}));
    // read yields the stored bytes of the one attribute named by kOriginURL, the same text
    // whereFroms gave first.
    EXPECT_EQ(*ExtendedAttributes::read(file, ExtendedAttributes::kOriginURL),
              QByteArray("https://mail-attachment.googleusercontent.com/x?a=1"));
}

TEST(ExtendedAttributes, CleansValuesAndLeavesOutBadOnes)
{
    TempDir dir;
    const QString withNul = dir.write(QStringLiteral("a"), "a");
    // The value ends in a NUL byte, which whereFroms drops before decoding the rest into the
    // expected string.
    setAttribute(withNul, ExtendedAttributes::kOriginURL,
                 QByteArray("https://example.org/\xC3\xA9") + char(0));
    EXPECT_EQ(ExtendedAttributes::whereFroms(withNul), QStringList{QStringLiteral("https://example.org/é")});

    const QString onlyReferrer = dir.write(QStringLiteral("b"), "b");
    // With only a referrer, the list holds that one entry and no empty slot for the origin.
    setAttribute(onlyReferrer, ExtendedAttributes::kReferrerURL, "https://example.org/page");
    EXPECT_EQ(ExtendedAttributes::whereFroms(onlyReferrer),
              QStringList{QStringLiteral("https://example.org/page")});

    const QString malformed = dir.write(QStringLiteral("c"), "c");
    // Neither value survives: the origin is malformed and the referrer is a lone NUL, empty once
    // cleaned, so the list is empty rather than holding blanks.
    setAttribute(malformed, ExtendedAttributes::kOriginURL, "https://example.org/caf\xE9");
    setAttribute(malformed, ExtendedAttributes::kReferrerURL, QByteArray(1, '\0'));
    EXPECT_TRUE(ExtendedAttributes::whereFroms(malformed).isEmpty());

    const QString none = dir.write(QStringLiteral("d"), "d");
    EXPECT_TRUE(ExtendedAttributes::whereFroms(none).isEmpty());
    // An absent attribute gives a false value, not an empty array.
    EXPECT_FALSE(ExtendedAttributes::read(none, ExtendedAttributes::kOriginURL));
    // A path that does not exist gives an empty list, not an error.
    EXPECT_TRUE(ExtendedAttributes::whereFroms(dir.file(QStringLiteral("missing"))).isEmpty());
}

TEST(ExtendedAttributes, FindsWhereFromsAmongManyAttributes)
{
    TempDir dir;
    const QString file = dir.write(QStringLiteral("busy"), "x");
    // Each name is a 37-byte prefix, one or two digits and a NUL, so the sixty come to 2,390 bytes
    // of listing ahead of the referrer.
    for (int i = 0; i < 60; ++i)
        setAttribute(
            file, QStringLiteral("user.some.rather.long.attribute.name.%1").arg(i).toUtf8().constData(), "v");
    setAttribute(file, ExtendedAttributes::kReferrerURL, "https://example.org/");
    EXPECT_EQ(ExtendedAttributes::whereFroms(file), QStringList{QStringLiteral("https://example.org/")});
}

TEST(ExtendedAttributes, NeverFollowsALink)
{
    TempDir dir;
    const QString target = dir.write(QStringLiteral("target"), "x");
    // The target carries an origin, yet both calls on the link see nothing, so attributes are read
    // from the link itself and not from what it points to.
    setAttribute(target, ExtendedAttributes::kOriginURL, "https://example.org/file");
    const QString link = dir.file(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_TRUE(ExtendedAttributes::whereFroms(link).isEmpty());
    EXPECT_FALSE(ExtendedAttributes::read(link, ExtendedAttributes::kOriginURL));
}
