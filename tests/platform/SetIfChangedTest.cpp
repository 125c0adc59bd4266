/*
 * Tests setIfChanged, which assigns a new value to a member and calls the owner's notifier through
 * a member-function pointer only when the value differs, returning whether it did. The cases cover
 * optionals, NaN, tuples of references compared and assigned as one, and a moved-in value left
 * untouched when it is equal.
 */
#include "platform/SetIfChanged.h"

#include <QString>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace {

// An owner whose notifier counts its calls, as a NOTIFY signal would be heard.
struct Owner {
    int told = 0;
    void changed() { ++told; }
};

TEST(SetIfChangedTest, AssigningTheValueHeldIsSilentAndAChangeIsToldOnce)
{
    Owner owner;
    std::optional<QString> member;
    // An empty optional given nullopt is unchanged, so nothing is told.
    EXPECT_FALSE(setIfChanged(&owner, member, std::nullopt, &Owner::changed));
    EXPECT_EQ(owner.told, 0);
    EXPECT_TRUE(setIfChanged(&owner, member, QStringLiteral("a"), &Owner::changed));
    EXPECT_EQ(member, QStringLiteral("a"));
    EXPECT_EQ(owner.told, 1);
    EXPECT_FALSE(setIfChanged(&owner, member, QStringLiteral("a"), &Owner::changed));
    EXPECT_EQ(owner.told, 1);
}

TEST(SetIfChangedTest, ANumberThatIsNotANumberIsTheSameAsAnother)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Owner owner;
    double member = 1.5;
    // 1.5 to NaN is a change, but NaN to NaN counts as the same, though NaN != NaN under plain ==.
    EXPECT_TRUE(setIfChanged(&owner, member, nan, &Owner::changed));
    EXPECT_TRUE(std::isnan(member));
    EXPECT_FALSE(setIfChanged(&owner, member, nan, &Owner::changed));
    EXPECT_EQ(owner.told, 1);
    EXPECT_TRUE(setIfChanged(&owner, member, 2.0, &Owner::changed));
    EXPECT_EQ(member, 2.0);
    EXPECT_EQ(owner.told, 2);
}

TEST(SetIfChangedTest, ValuesThatChangeTogetherAreComparedAndToldAsOne)
{
    Owner owner;
    int state = 0;
    QString message;
    const QString same;
    // std::tie makes tuples of references; as_const makes state's side read-only, and the empty
    // same equals the empty message.
    EXPECT_FALSE(setIfChanged(&owner, std::tie(state, message), std::tie(std::as_const(state), same),
                              &Owner::changed));
    // Either one differing sets both, with one notice.
    const int next = 0;
    const QString said = QStringLiteral("busy");
    // next equals state at 0, but "busy" differs from the empty message, so the whole tuple is
    // assigned and told once.
    EXPECT_TRUE(setIfChanged(&owner, std::tie(state, message), std::tie(next, said), &Owner::changed));
    EXPECT_EQ(message, said);
    EXPECT_EQ(owner.told, 1);
    const int done = 2;
    EXPECT_TRUE(setIfChanged(&owner, std::tie(state, message), std::tie(done, said), &Owner::changed));
    EXPECT_EQ(state, 2);
    EXPECT_EQ(owner.told, 2);
}

TEST(SetIfChangedTest, AValueGivenToKeepIsMovedInOnlyWhenItChanges)
{
    Owner owner;
    QString member = QStringLiteral("kept");
    QString same = QStringLiteral("kept");
    EXPECT_FALSE(setIfChanged(&owner, member, std::move(same), &Owner::changed));
    // Not taken: the caller's value is still whole.
    EXPECT_EQ(same, QStringLiteral("kept"));
    QString other = QStringLiteral("other");
    // A differing value is moved into the member and told once.
    EXPECT_TRUE(setIfChanged(&owner, member, std::move(other), &Owner::changed));
    EXPECT_EQ(member, QStringLiteral("other"));
    EXPECT_EQ(owner.told, 1);
}
} // namespace
