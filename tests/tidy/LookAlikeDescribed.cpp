// Describing a saved picture for the copy check, apart from the pictures
// themselves: a benchmark paints them too, without the test framework.
#include "LookAlikePictures.h"

#include <gtest/gtest.h>

namespace LookAlikePictures {
FeaturePrint::Described described(const QByteArray& bytes)
{
    const std::optional<FeaturePrint::Described> made = FeaturePrint::describeImage(QImage::fromData(bytes));
    EXPECT_TRUE(made);
    return made.value_or(FeaturePrint::Described{});
}

CopyCheck::Prepared prepared(const QByteArray& bytes)
{
    return CopyCheck::Prepared(described(bytes).detail);
}
} // namespace LookAlikePictures
