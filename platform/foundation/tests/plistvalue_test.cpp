#include "foundation/plistvalue.h"

#include <gtest/gtest.h>

TEST(PlistValue, kindsStayApart)
{
    const PlistValue yes(true), one(1), oneReal(1.0), text("1");
    EXPECT_TRUE(yes.isBool());
    EXPECT_TRUE(one.isInteger());
    EXPECT_TRUE(oneReal.isReal());
    EXPECT_TRUE(text.isString());
    // Numbers compare by value; a boolean is never equal to a number or a text.
    EXPECT_EQ(one, oneReal);
    EXPECT_NE(yes, one);
    EXPECT_NE(one, text);
    EXPECT_TRUE(one.isSameKind(oneReal));
    EXPECT_FALSE(yes.isSameKind(one));
    // A literal is a text, not a boolean.
    EXPECT_TRUE(PlistValue("Default").isString());
}

TEST(PlistValue, lenientReadsFollowNumberSemantics)
{
    struct Case
    {
        PlistValue value;
        bool b;
        qint64 i;
        double d;
    };
    const Case cases[] = {
        {PlistValue(true), true, 1, 1.0},  {PlistValue(false), false, 0, 0.0},
        {PlistValue(2.75), true, 2, 2.75}, {PlistValue(-3), true, -3, -3.0},
        {PlistValue("YES"), true, 0, 0.0}, {PlistValue("12"), true, 12, 12.0},
        {PlistValue(), false, 0, 0.0},     {PlistValue(PlistArray{}), false, 0, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.debugText().toStdString());
        EXPECT_EQ(c.value.toBool(), c.b);
        EXPECT_EQ(c.value.toInteger(), c.i);
        EXPECT_DOUBLE_EQ(c.value.toDouble(), c.d);
    }
}

TEST(PlistValue, copiesAreIndependent)
{
    PlistDict a{{"k", PlistValue(PlistArray{PlistValue(1)})}};
    PlistDict b = a;
    b.find("k")->array().append(PlistValue(2));
    EXPECT_EQ(a.value("k").toArray().size(), 1);
    EXPECT_EQ(b.value("k").toArray().size(), 2);
}

TEST(PlistDict, keepsInsertionOrderAndReplacesInPlace)
{
    PlistDict d;
    d.insert("zeta", 1);
    d.insert("alpha", 2);
    d.insert("mid", 3);
    d.insert("zeta", 4);
    EXPECT_EQ(d.keys(), (QStringList{"zeta", "alpha", "mid"}));
    EXPECT_EQ(d.value("zeta").toInteger(), 4);
    EXPECT_TRUE(d.remove("alpha"));
    EXPECT_FALSE(d.remove("alpha"));
    EXPECT_EQ(d.keys(), (QStringList{"zeta", "mid"}));
    EXPECT_EQ(d.value("mid").toInteger(), 3); // the index still finds entries after a removal
    EXPECT_TRUE(d.value("absent").isNull());
    // Equality ignores order.
    PlistDict e{{"mid", 3}, {"zeta", 4}};
    EXPECT_EQ(d, e);
}

// Walking down a tree by assigning each entry to the variable that holds its dictionary.
TEST(PlistValue, assigningAnEntryOfItsOwnDictionary_keepsTheEntry)
{
    PlistValue value(PlistDict{{"a", PlistValue(PlistDict{{"b", PlistValue(QStringLiteral("leaf"))}})}});
    value = value.toDict().value(QStringLiteral("a"));
    value = value.toDict().value(QStringLiteral("b"));
    EXPECT_EQ(value.toString(), QStringLiteral("leaf"));
}

// Small and large dictionaries are looked up differently; every size, and removals that take a
// large one down through the small sizes, must find each key at its value and keep the order.
TEST(PlistDict, everySizeFindsItsKeysInOrderThroughRemovals)
{
    const auto key = [](int i) {
        return QStringLiteral("key%1").arg(i);
    };
    const auto expectHolds = [&](PlistDict &d, const QStringList &keys, int replaced) {
        EXPECT_EQ(d.keys(), keys);
        for (const QString &k : keys) {
            const int i = k.mid(3).toInt();
            EXPECT_TRUE(d.contains(k)) << k.toStdString();
            EXPECT_EQ(d.value(k).toInteger(), i == replaced ? 1000 : i) << k.toStdString();
            // A view of the key inside a longer text finds the same entry.
            const QString longer = k + QStringLiteral(".rest");
            EXPECT_EQ(&d.value(QStringView(longer).first(k.size())), &d.value(k)) << k.toStdString();
        }
        EXPECT_FALSE(d.contains(QStringLiteral("absent")));
        EXPECT_EQ(d.find(QStringLiteral("absent")), nullptr);
        EXPECT_TRUE(d.value(QStringView(u"absent")).isNull());
        EXPECT_EQ(d.find(QStringView(u"absent")), nullptr);
    };
    for (const int n : {1, 2, 7, 11, 12, 13, 16, 33}) {
        SCOPED_TRACE(n);
        PlistDict d;
        QStringList keys;
        for (int i = 0; i < n; ++i) {
            d.insert(key(i), i);
            keys << key(i);
        }
        const int replaced = n / 2;
        d.insert(key(replaced), 1000); // in place
        expectHolds(d, keys, replaced);

        const PlistDict before = d;
        for (int i = 0; i < n; i += 2) {
            ASSERT_TRUE(d.remove(key(i)));
            keys.removeOne(key(i));
            expectHolds(d, keys, replaced);
        }
        EXPECT_FALSE(d.remove(key(0)));
        EXPECT_EQ(before.size(), n); // the copy taken before is untouched
        PlistDict changed = before;  // and so is it by a change through a view of a key
        const QString first = key(0);
        *changed.find(QStringView(first)) = PlistValue(-1);
        EXPECT_EQ(before.value(first).toInteger(), replaced == 0 ? 1000 : 0);
        d.insert(key(0), replaced == 0 ? 1000 : 0); // a key inserted again goes to the end
        keys << key(0);
        expectHolds(d, keys, replaced);
    }
}
