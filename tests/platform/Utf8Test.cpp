/*
 * Checks Utf8::isValid over a table of sequences, boundaryAtOrBefore for cutting only between
 * characters, and decode and withoutNul.
 */
#include "platform/Utf8.h"

#include <gtest/gtest.h>

TEST(Utf8, TellsWellFormedFromMalformed)
{
    struct Case {
        QByteArray bytes;
        bool valid;
    };
    // The stray byte comes right after exactly eight ASCII bytes, so a bad byte that follows a
    // full run is checked too.
    const Case cases[] = {
        {"", true},
        {"plain ascii text that is longer than eight bytes", true},
        {"caf\xC3\xA9", true},
        {"\xE2\x82\xAC euro", true},
        {"\xF0\x9F\x98\x80", true},
        {"caf\xE9", false},          // Latin-1
        {"\xC0\xAF", false},         // overlong "/"
        {"\xED\xA0\x80", false},     // surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xE2\x82", false},         // cut short
        {"abcdefgh\x80", false},     // stray continuation after a run
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8::isValid(c.bytes), c.valid) << c.bytes.toHex().constData();
}

TEST(Utf8, CutsOnlyBetweenCharacters)
{
    const QByteArray text = "a\xC3\xA9\xE2\x82\xAC"; // a, é (2 bytes), € (3 bytes)
    EXPECT_EQ(Utf8::boundaryAtOrBefore(text, 1), 1);
    // é starts at 1 and € at 3, so offset 2 backs off to 1, and offsets 4 and 5 back off to 3; an
    // offset past the end gives the size, 6.
    EXPECT_EQ(Utf8::boundaryAtOrBefore(text, 2), 1);
    EXPECT_EQ(Utf8::boundaryAtOrBefore(text, 3), 3);
    EXPECT_EQ(Utf8::boundaryAtOrBefore(text, 4), 3);
    EXPECT_EQ(Utf8::boundaryAtOrBefore(text, 5), 3);
    EXPECT_EQ(Utf8::boundaryAtOrBefore(text, 6), 6);
    EXPECT_EQ(Utf8::boundaryAtOrBefore(text, 100), 6);
    // Bytes already cut inside a character lose that character.
    EXPECT_EQ(Utf8::boundaryAtOrBefore(text.left(5), 100), 3);
    EXPECT_EQ(Utf8::boundaryAtOrBefore(text, 0), 0);
}

TEST(Utf8, TurnsNulIntoSpace)
{
    EXPECT_EQ(Utf8::withoutNul(QString::fromUtf8("a\0b", 3)), QStringLiteral("a b"));
    EXPECT_EQ(*Utf8::decode("caf\xC3\xA9"), QStringLiteral("café"));
    // An empty optional marks bytes that are not valid UTF-8, which is why the valid case above
    // can be dereferenced.
    EXPECT_FALSE(Utf8::decode("caf\xE9"));
}
