/*
 * Checks the one-line detail a file tile shows under its name. Each case builds a record with
 * ViewFixtures::record, sets its optional width, height and duration, and compares
 * FileTile::detail with the expected text. Per the cases, an image with both dimensions and audio
 * or video with a duration show that part first, joined to the size by a middle dot; every other
 * case shows the size alone.
 */
#include "ViewFixtures.h"
#include "support/QtPrinters.h"
#include "views/FileTile.h"

#include <gtest/gtest.h>

namespace {
// One row of the table. Its name becomes the test's suffix, so each name must be a distinct, valid
// test-name identifier.
struct DetailCase {
    const char* name;
    FileKind kind;
    int64_t size;
    std::optional<int64_t> width;
    std::optional<int64_t> height;
    std::optional<double> duration;
    const char* expected;
};

class FileTileDetailTest : public ::testing::TestWithParam<DetailCase> {};

TEST_P(FileTileDetailTest, ShowsDimensionsOrDurationBeforeTheSize)
{
    const DetailCase& c = GetParam();
    FileRecord file = ViewFixtures::record(1, QStringLiteral("/a/x"), c.kind, c.size);
    file.width = c.width;
    file.height = c.height;
    file.duration = c.duration;
    EXPECT_EQ(FileTile::detail(file), QString::fromUtf8(c.expected));
}

// The cases trace the rules: an image with width only drops the dimensions and shows 2.1 MB alone;
// 59.5 seconds shows as 1:00; a document's 800×600 and 12 seconds are ignored. A video with
// dimensions and 3725 seconds shows the duration, not the dimensions.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileTileDetailTest,
    ::testing::Values(
        DetailCase{"photo", FileKind::Image, 2'100'000, 4032, 3024, std::nullopt, "4032×3024 · 2.1 MB"},
        DetailCase{"photoWithoutDimensions", FileKind::Image, 2'100'000, std::nullopt, std::nullopt, std::nullopt,
                   "2.1 MB"},
        DetailCase{"photoWithWidthOnly", FileKind::Image, 2'100'000, 4032, std::nullopt, std::nullopt, "2.1 MB"},
        DetailCase{"wideNoGrouping", FileKind::Image, 999, 12000, 10000, std::nullopt, "12000×10000 · 999 bytes"},
        DetailCase{"song", FileKind::Audio, 3'400'000, std::nullopt, std::nullopt, 65, "1:05 · 3.4 MB"},
        DetailCase{"songRoundsUp", FileKind::Audio, 1000, std::nullopt, std::nullopt, 59.5, "1:00 · 1 KB"},
        DetailCase{"movie", FileKind::Video, 1'500'000'000, 1920, 1080, 3725, "1:02:05 · 1.5 GB"},
        DetailCase{"movieWithoutDuration", FileKind::Video, 0, std::nullopt, std::nullopt, std::nullopt, "0 bytes"},
        DetailCase{"pdf", FileKind::Document, 532, 800, 600, 12, "532 bytes"},
        DetailCase{"oneByte", FileKind::Other, 1, std::nullopt, std::nullopt, std::nullopt, "1 byte"}),
    [](const ::testing::TestParamInfo<DetailCase>& info) { return std::string(info.param.name); });
} // namespace
