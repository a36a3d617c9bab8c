/*
 * Checks the pairing of option entries with their base entries in a long key path list. A small
 * builder fills a list with numbered names, each test overwrites chosen slots, and a table built
 * from that list returns one text of pairs for an option name. Option entries sit at index 2400
 * and above, their bases below.
 */
#include "symboloptions.h"

#include <gtest/gtest.h>

namespace {

QStringList listOfSize(qsizetype size)
{
    QStringList list;
    for (qsizetype i = 0; i < size; ++i)
        list << QStringLiteral("Key.path%1").arg(i);
    return list;
}

TEST(SymbolOptionTable, pairing_marksOnlyFirstPairWithDashes)
{
    QStringList list = listOfSize(2410);
    list[2400] = QStringLiteral("Key.path7?dark");
    list[2403] = QStringLiteral("Missing.base?dark");
    list[2405] = QStringLiteral("Key.path9?dark");
    list[2406] = QStringLiteral("Key.path9?light");
    list[2407] = QStringLiteral("Key.path9");
    list[8] = QStringLiteral("Key.path9"); // a duplicate earlier: the first occurrence counts
    const SymbolOptionTable table(list);
    // Entry 2400 finds its base at index 7 and 2405 finds its base at 8, not 9. Entry 2403 has no
    // base in the list and adds nothing.
    EXPECT_EQ(table.pairing(QStringLiteral("dark")), QStringLiteral("--7:--2400;8:2405"));
    EXPECT_EQ(table.pairing(QStringLiteral("light")), QStringLiteral("--8:--2406"));
    EXPECT_EQ(table.pairing(QStringLiteral("none")), QString());
    EXPECT_EQ(table.pairing(QString()), QString());
}

TEST(SymbolOptionTable, pairing_matchesPublishedExample)
{
    QStringList list = listOfSize(2406);
    list[2400] = QStringLiteral("Key.path7?x");
    list[2405] = QStringLiteral("Key.path9?x");
    EXPECT_EQ(SymbolOptionTable(list).pairing(QStringLiteral("x")), QStringLiteral("--7:--2400;9:2405"));
}

TEST(SymbolOptionTable, pairing_isEmpty_whenListHasNoOptionRange)
{
    for (const qsizetype size : {0, 2000, 2400}) {
        SCOPED_TRACE(size);
        QStringList list = listOfSize(size);
        // Size 0 has no last slot to overwrite. For 2400 the option entry lands at index 2399,
        // just below the range, so it must not be paired.
        if (size > 10)
            list[size - 1] = QStringLiteral("Key.path7?x");
        EXPECT_EQ(SymbolOptionTable(list).pairing(QStringLiteral("x")), QString());
    }
}

} // namespace
