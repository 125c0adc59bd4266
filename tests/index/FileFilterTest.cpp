/*
 * Checks that FileFilter turns its settings into an SQL condition with bind values, and that the
 * condition picks the expected rows. Each test gets a fresh in-memory database, migrated to the
 * library schema and seeded with six files. The matching helper runs the filter's clause against
 * the files table and returns the paths in path order, so each expectation can be a plain list.
 */
#include "index/FileFilter.h"
#include "index/LibrarySchema.h"
#include "index/SQLiteDatabase.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {
// Builds UTC times from whole seconds, so date bounds line up exactly with the modified values the
// fixture stores as seconds.
QDateTime at(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC); }

// Paths of the files table rows that a filter matches.
QStringList matching(SQLiteDatabase& db, const FileFilter& filter)
{
    // The fragment is placed after WHERE, and its binds are passed in the order the fragment
    // expects them. The path is dereferenced without a check because every seeded row has one.
    const FileFilter::Condition c = filter.whereClause();
    QStringList paths;
    for (const SQLRow& row : db.query(QStringLiteral("SELECT f.path FROM files f WHERE ") + c.sql + " ORDER BY f.path",
                                      c.binds))
        paths << *row.string(QStringLiteral("path"));
    return paths;
}

class FileFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The schema must exist before any insert. The seeds cover several edges: /a/b is a row
        // whose path is also the prefix of other rows, /a/bc.txt shares that prefix without being
        // below it, one row has no date, one path holds a four-byte emoji, and sizes and dates
        // repeat so that bounds can be tested at their edges.
        LibrarySchema::migrate(db);
        add(QStringLiteral("/a/b/c.txt"), QStringLiteral("document"), QStringLiteral("txt"), 100, 1000);
        add(QStringLiteral("/a/b/d/e.pdf"), QStringLiteral("document"), QStringLiteral("pdf"), 200, 2000);
        add(QStringLiteral("/a/bc.txt"), QStringLiteral("document"), QStringLiteral("txt"), 100, std::nullopt);
        add(QStringLiteral("/a/b"), QStringLiteral("app"), QStringLiteral(""), 5, 3000);
        add(QStringLiteral("/p/😀/x.png"), QStringLiteral("image"), QStringLiteral("png"), 300, 1500);
        add(QStringLiteral("/p/key.key"), QStringLiteral("other"), QStringLiteral("key"), 1, 1500);
    }
    void add(const QString& path, const QString& kind, const QString& ext, int64_t size, std::optional<int64_t> modified)
    {
        // Every row gets root '/' and its last path section as its name. A missing modification
        // time is stored as NULL, and any other as real seconds.
        db.run(QStringLiteral("INSERT INTO files(path, root, name, ext, kind, size, modified) VALUES(?, '/', ?, ?, ?, ?, ?)"),
               {SQLValue::text(path), SQLValue::text(path.section('/', -1)), SQLValue::text(ext), SQLValue::text(kind),
                SQLValue::integer(size), modified ? SQLValue::real(double(*modified)) : SQLValue::null()});
    }
    // Because gtest constructs a new fixture for each test, every test starts from its own
    // in-memory database.
    SQLiteDatabase db{QStringLiteral(":memory:")};
};
} // namespace

TEST_F(FileFilterTest, DefaultAndScreenshotsRenderFixedText)
{
    // An empty filter renders the always-true condition '1' with no binds, so it passes every row.
    EXPECT_EQ(FileFilter().whereClause().sql, QStringLiteral("1"));
    EXPECT_TRUE(FileFilter().whereClause().binds.isEmpty());
    FileFilter shots;
    shots.screenshotsOnly = true;
    EXPECT_EQ(shots.whereClause().sql, QStringLiteral("f.is_screenshot = 1"));
    EXPECT_TRUE(shots.whereClause().binds.isEmpty());
}

TEST_F(FileFilterTest, KindsAndExtensionsFormOneSortedOrGroup)
{
    FileFilter filter;
    filter.kinds = {FileKind::Image, FileKind::Audio};
    filter.extensions = {QStringLiteral("pdf"), QStringLiteral("key")};
    const auto c = filter.whereClause();
    EXPECT_EQ(c.sql, QStringLiteral("(f.kind IN (?,?) OR f.ext IN (?,?))"));
    // Binds come sorted within each group, whatever order they were set in: kinds by stored name
    // (audio before image), then extensions (key before pdf).
    EXPECT_EQ(c.binds, (QList<SQLValue>{SQLValue::text("audio"), SQLValue::text("image"), SQLValue::text("key"),
                                        SQLValue::text("pdf")}));
    // The OR admits e.pdf and key.key by extension and x.png by kind. key.key sorts before the
    // emoji path because SQLite's default collation compares bytes, and 'k' is below the emoji's
    // leading UTF-8 byte.
    EXPECT_EQ(matching(db, filter), (QStringList{"/a/b/d/e.pdf", "/p/key.key", "/p/😀/x.png"}));
}

TEST_F(FileFilterTest, DateAndSizeBounds)
{
    FileFilter filter;
    filter.dateFrom = at(1000);
    filter.dateTo = at(2000);
    // From inclusive, to exclusive, a missing date never.
    EXPECT_EQ(matching(db, filter), (QStringList{"/a/b/c.txt", "/p/key.key", "/p/😀/x.png"}));
    // With from and to both at 1000, the half-open range holds nothing.
    filter.dateTo = at(1000);
    EXPECT_TRUE(matching(db, filter).isEmpty());

    FileFilter size;
    // Both size bounds are inclusive: 100 to 100 keeps the two 100-byte files and drops the files
    // of 5, 200, 300 and 1 bytes.
    size.minSize = 100;
    size.maxSize = 100;
    EXPECT_EQ(matching(db, size), (QStringList{"/a/b/c.txt", "/a/bc.txt"}));

    FileFilter added;
    added.dateField = DateField::Added;
    added.dateFrom = at(0);
    // Choosing the added field changes the column, and a filter with only a lower bound renders a
    // single comparison. The seeds supply no added value, and no row passes even a bound at zero.
    EXPECT_EQ(added.whereClause().sql, QStringLiteral("f.added >= ?"));
    EXPECT_TRUE(matching(db, added).isEmpty());
}

TEST_F(FileFilterTest, FolderMatchesEverythingBelowButNotItselfOrSiblings)
{
    // A trailing slash makes no difference: both spellings bind the prefix length 5 and the text
    // '/a/b/'. That leaves out /a/b itself and the sibling /a/bc.txt.
    for (const QString& folder : {QStringLiteral("/a/b"), QStringLiteral("/a/b/")}) {
        FileFilter filter;
        filter.folder = folder;
        EXPECT_EQ(filter.whereClause().binds,
                  (QList<SQLValue>{SQLValue::integer(5), SQLValue::text(QStringLiteral("/a/b/"))}));
        EXPECT_EQ(matching(db, filter), (QStringList{"/a/b/c.txt", "/a/b/d/e.pdf"}));
    }
    FileFilter emoji;
    // '/p/😀/' is 5 code points but 6 UTF-16 units in a QString, so the bound length counts code
    // points.
    emoji.folder = QStringLiteral("/p/😀");
    EXPECT_EQ(emoji.whereClause().binds.first(), SQLValue::integer(5)); // the emoji is one code point
    EXPECT_EQ(matching(db, emoji), QStringList{"/p/😀/x.png"});
}

TEST_F(FileFilterTest, HostileValuesStayBindValues)
{
    FileFilter filter;
    // Quotes, comment markers and a second statement all go in as bind values. The rendered SQL
    // holds no quote, nothing matches, and the table still has its six rows afterwards.
    filter.sources = {QStringLiteral("x' OR 1=1 --")};
    filter.extensions = {QStringLiteral("txt'); DROP TABLE files; --")};
    filter.folder = QStringLiteral("/a'\"");
    const auto c = filter.whereClause();
    EXPECT_FALSE(c.sql.contains(QLatin1Char('\'')));
    EXPECT_TRUE(matching(db, filter).isEmpty());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM files")), SQLValue::integer(6));
}

TEST(FileSortAndDateField, RawNames)
{
    // Parsing is case-sensitive: only the exact stored name gives a value.
    EXPECT_EQ(DateFields::fromString(QStringLiteral("added")), DateField::Added);
    EXPECT_EQ(DateFields::fromString(QStringLiteral("Added")), std::nullopt);
    EXPECT_EQ(FileSorts::fromString(QStringLiteral("recent")), FileSort::Recent);
    EXPECT_EQ(FileSorts::fromString(QStringLiteral("Size")), std::nullopt);
    // Every sort must survive a trip through its own name.
    for (FileSort sort : FileSorts::all())
        EXPECT_EQ(FileSorts::fromString(FileSorts::toString(sort)), sort);
}

TEST(FileFilterEquality, SetsCompareAsSets)
{
    FileFilter a;
    FileFilter b;
    a.kinds = {FileKind::Image, FileKind::Audio};
    b.kinds = {FileKind::Audio, FileKind::Image};
    // Kinds compare as a set, and the rendered binds are sorted, so insertion order affects
    // neither equality nor the SQL.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.whereClause().binds, b.whereClause().binds);
    b.folder = QStringLiteral("/x");
    EXPECT_FALSE(a == b);
}
