/*
 * Checks that a result carries either a value or the reason there is none, that a move-only value
 * can be taken out of it, and that a collector merges the failures of several steps into one
 * result. A small helper that rejects zero and negative numbers supplies both outcomes.
 */
#include "foundation/result.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace {
Result<int> parsePositive(int n)
{
    if (n <= 0)
        return Failure(QStringLiteral("%1 is not positive").arg(n));
    return n;
}
} // namespace

TEST(Result, holdsTheValueOrTheReason)
{
    const Result<int> good = parsePositive(3);
    ASSERT_TRUE(good);
    EXPECT_EQ(*good, 3);
    EXPECT_EQ(good.valueOr(7), 3);

    const Result<int> bad = parsePositive(-2);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), QStringLiteral("-2 is not positive"));
    EXPECT_EQ(bad.valueOr(7), 7);
}

TEST(Result, movesOutValuesThatCannotBeCopied)
{
    Result<std::unique_ptr<int>> r = std::make_unique<int>(5);
    ASSERT_TRUE(r);
    // std::move matters here: unique_ptr has no copy, so value() has to hand the pointer over from
    // an expiring result.
    const std::unique_ptr<int> taken = std::move(r).value();
    EXPECT_EQ(*taken, 5);
}

TEST(Result, voidResultIsSuccessUnlessGivenAFailure)
{
    const Result<void> ok = ResultOk;
    EXPECT_TRUE(ok);
    const Result<void> failed = Failure(QStringLiteral("disk full"));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), QStringLiteral("disk full"));
}

TEST(ResultCollector, failsWhenAnyStepFailedAndKeepsEveryReasonInOrder)
{
    ResultCollector all;
    // add() answers whether that one step succeeded, while failed() covers all steps so far.
    EXPECT_TRUE(all.add(Result<void>{}));
    EXPECT_FALSE(all.failed());
    EXPECT_TRUE(all.result());

    EXPECT_FALSE(all.add(Result<void>(Failure(QStringLiteral("first")))));
    EXPECT_TRUE(all.add(parsePositive(1)));
    EXPECT_FALSE(all.add(parsePositive(0)));
    all.addFailure(QStringLiteral("third"));

    EXPECT_TRUE(all.failed());
    EXPECT_EQ(all.reasons(), (QStringList{QStringLiteral("first"), QStringLiteral("0 is not positive"),
                                          QStringLiteral("third")}));
    const Result<void> r = all.result();
    ASSERT_FALSE(r);
    // The combined reason joins the single ones with newlines, in the order they were added.
    EXPECT_EQ(r.error(), QStringLiteral("first\n0 is not positive\nthird"));
}
