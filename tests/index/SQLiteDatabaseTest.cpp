#include "index/SQLiteDatabase.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

TEST(SQLiteDatabase, OpensInMemoryWithForeignKeysOn)
{
    SQLiteDatabase db(QStringLiteral(":memory:"));
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA foreign_keys")), SQLValue::integer(1));
}
