/*
 * Checks how ContentTypes turns file names and extensions into type names, walks a type's lineage
 * through its parents, and answers conformance and kind questions. It also checks that broken
 * names and calls from many threads at once still get an answer or none. Each test only calls
 * static functions, so no state passes between tests.
 */
#include "index/ContentTypes.h"
#include "support/QtPrinters.h"
#include "support/TestText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(ContentTypes, TypeOfANameOrPath)
{
    // The extension's case does not matter: ".PDF" gives the same type as "pdf".
    EXPECT_EQ(ContentTypes::forFileName(q("/home/ada/Documents/Report.PDF")), q("application/pdf"));
    // A trailing slash still types the last component, so a folder bundle such as Notes.rtfd/ gets
    // its extension's type.
    EXPECT_EQ(ContentTypes::forFileName(q("/home/ada/Notes.rtfd/")), q("application/x-rtfd"));
    // A path that ends in a slash with no extension, an empty name and the root all give no type.
    EXPECT_EQ(ContentTypes::forFileName(q("/home/ada/")), std::nullopt);
    EXPECT_EQ(ContentTypes::forFileName(q("")), std::nullopt);
    EXPECT_EQ(ContentTypes::forFileName(q("/")), std::nullopt);
    // A name that is only an extension is a hidden file with no extension of ours.
    EXPECT_EQ(ContentTypes::forFileName(q(".rtfd")), std::nullopt);
    // The name alone decides: nothing is read, so a missing file has a type too.
    EXPECT_EQ(ContentTypes::forFileName(q("/no/such/folder/movie.mp4")), q("video/mp4"));
}

TEST(ContentTypes, TypeOfAnExtension)
{
    EXPECT_EQ(ContentTypes::forExtension(q("pdf")), q("application/pdf"));
    EXPECT_EQ(ContentTypes::forExtension(q("PDF")), q("application/pdf"));
    EXPECT_EQ(ContentTypes::forExtension(q("WordML")), q("application/x-wordml"));
    EXPECT_EQ(ContentTypes::forExtension(q("")), std::nullopt);
    // An extension that holds a path separator is refused rather than split.
    EXPECT_EQ(ContentTypes::forExtension(q("a/b")), std::nullopt);
    EXPECT_EQ(ContentTypes::forExtension(q("notanextension")), std::nullopt);
}

TEST(ContentTypes, LineageAndConformance)
{
    // The lineage starts with the type itself, then lists its ancestors out to
    // application/octet-stream; x-wordml reaches it through xml and text/plain.
    EXPECT_EQ(ContentTypes::lineage(q("application/x-wordml")),
              (QStringList{q("application/x-wordml"), q("application/xml"), q("text/plain"),
                           q("application/octet-stream")}));
    // A type with no parents has a lineage of itself alone.
    EXPECT_EQ(ContentTypes::lineage(q("application/x-rtfd")), QStringList{q("application/x-rtfd")});
    EXPECT_EQ(ContentTypes::lineage(q("text/x-c")).front(), q("text/x-csrc")); // an alias resolves
    // An unknown type has an empty lineage, and it conforms to nothing, not even itself.
    EXPECT_TRUE(ContentTypes::lineage(q("vendor/thing")).isEmpty());
    EXPECT_TRUE(ContentTypes::conformsTo(q("text/x-c++src"), q("text/plain")));
    EXPECT_TRUE(ContentTypes::conformsTo(q("text/plain"), q("text/plain")));
    EXPECT_TRUE(ContentTypes::conformsTo(q("application/x-zip"), q("application/zip")));
    // Conformance runs one way only: a parent does not conform to its child.
    EXPECT_FALSE(ContentTypes::conformsTo(q("text/plain"), q("text/x-c++src")));
    EXPECT_FALSE(ContentTypes::conformsTo(q("vendor/thing"), q("vendor/thing")));
    EXPECT_TRUE(ContentTypes::isKnown(q("application/x-webarchive")));
    EXPECT_TRUE(ContentTypes::isKnown(q("application/x-iwork-keynote-sffkey")));
    EXPECT_FALSE(ContentTypes::isKnown(q("")));
    EXPECT_TRUE(ContentTypes::isPDF(q("application/x-pdf")));
    // isPDF takes PDF and its alias but not a different type whose name shares the letters.
    EXPECT_FALSE(ContentTypes::isPDF(q("application/x-gzpdf")));
    EXPECT_TRUE(ContentTypes::isText(q("application/json")));
    EXPECT_TRUE(ContentTypes::isText(q("application/x-shellscript")));
    EXPECT_FALSE(ContentTypes::isText(q("application/pdf")));
}

// Guards against a database that renamed a type the kind questions test by name.
TEST(ContentTypes, EveryNamedTypeIsKnownUnderItsOwnName)
{
    // namedTypes lists the names that the kind questions compare against, so each one must resolve
    // to itself and not to an alias.
    const QStringList names = ContentTypes::namedTypes();
    EXPECT_GT(names.size(), 60);
    for (const QString& name : names) {
        const QStringList lineage = ContentTypes::lineage(name);
        ASSERT_FALSE(lineage.isEmpty()) << name.toStdString();
        EXPECT_EQ(lineage.front(), name) << "an alias, not the type's own name";
    }
}

TEST(ContentTypes, BrokenNamesGiveAnAnswerOrNone)
{
    // The explicit length keeps the embedded NUL, which the length-less overload would stop at.
    const QString withNul = QString::fromUtf8("photo\0.png", 10);
    const QString invalid = QString::fromUtf8("bad\xff\xfe.pdf");
    QString lone = q("lone");
    lone.append(QChar(0xDC00));
    lone.append(q(".txt"));
    EXPECT_EQ(ContentTypes::forFileName(invalid), q("application/pdf"));
    EXPECT_EQ(ContentTypes::forFileName(q("📷 Holiday.JPG")), q("image/jpeg"));
    EXPECT_EQ(ContentTypes::forFileName(q("Cafe\u0301 menu.pdf")), q("application/pdf"));
    // A lone low surrogate in the stem does not stop the ".txt" extension from deciding the type.
    EXPECT_EQ(ContentTypes::forFileName(lone), q("text/plain"));
    EXPECT_EQ(ContentTypes::forFileName(withNul), std::nullopt);
    // A stem of 5000 characters is still typed by its extension.
    EXPECT_EQ(ContentTypes::forFileName(QString(5000, QLatin1Char('x')) + q(".zip")), q("application/zip"));
    EXPECT_FALSE(ContentTypes::isKnown(withNul));
    EXPECT_FALSE(ContentTypes::isDocument(q("\xff\xfe")));
}

TEST(ContentTypes, AnsweredFromManyThreadsAtOnce)
{
    // Four threads each make 200 rounds over six names, 4800 lookups in all, and any missing or
    // unknown answer is counted in the atomic.
    const QStringList names{q("a.pdf"), q("b.docx"), q("c.mp3"), q("d.tar.gz"), q("e.desktop"), q("f.rtfd")};
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                for (const QString& name : names) {
                    const auto type = ContentTypes::forFileName(name);
                    if (!type || !ContentTypes::isKnown(*type))
                        ++wrong;
                }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
