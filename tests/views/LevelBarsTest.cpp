/*
 * Tests how LevelBars turns a level into a count of lit bars, and the height of each bar.
 */
#include "views/LevelBars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
struct LevelCase {
    float level;
    int lit;
};

class LevelBarsTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelBarsTest, LightsTheBarsBelowTheLevel)
{
    EXPECT_EQ(LevelBars::litBars(GetParam().level), GetParam().lit) << "level " << GetParam().level;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LevelBarsTest,
    ::testing::Values(LevelCase{0, 0}, LevelCase{-0.5f, 0}, LevelCase{std::nanf(""), 0},
                      LevelCase{-std::numeric_limits<float>::infinity(), 0}, LevelCase{0.01f, 1}, LevelCase{0.2f, 1},
                      LevelCase{0.21f, 2}, LevelCase{0.4f, 2}, LevelCase{0.41f, 3}, LevelCase{0.6f, 3},
                      LevelCase{0.61f, 4}, LevelCase{0.8f, 4}, LevelCase{0.81f, 5}, LevelCase{1, 5}, LevelCase{7, 5},
                      LevelCase{std::numeric_limits<float>::infinity(), 5}));

// Bar i is 6 + 2.5 × i high, so bar 4 is 6 + 10 = 16.
TEST(LevelBarsHeightTest, GrowByTwoAndAHalf)
{
    EXPECT_DOUBLE_EQ(LevelBars::barHeight(0), 6);
    EXPECT_DOUBLE_EQ(LevelBars::barHeight(1), 8.5);
    EXPECT_DOUBLE_EQ(LevelBars::barHeight(4), 16);
}
} // namespace
