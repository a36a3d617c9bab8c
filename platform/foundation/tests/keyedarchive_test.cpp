/*
 * Checks the conversion between a plist tree and a keyed archive, in which the objects lie in one
 * flat list and refer to each other by index. For reading, the lists are laid out by hand and
 * turned into bytes with libplist, so that decode is not measured against encode alone: uid marks
 * a reference, archiveOf writes those marks as real UID nodes, and classEntry supplies the class
 * records. For writing, a value goes through encode and decode, and the bytes are then opened with
 * libplist as well.
 */
#include "foundation/keyedarchive.h"
#include "foundation/plistio.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

namespace {

// Marks a reference to entry n of the object list, as a dictionary with the single key CF$UID.
// archiveOf recognises exactly this shape.
PlistValue uid(qint64 n)
{
    return PlistValue(PlistDict{{QStringLiteral("CF$UID"), n}});
}

// An archive written the way the platform's archiver lays one out, with real UIDs.
QByteArray archiveOf(const PlistArray &objects, qint64 root = 1)
{
    // A node that is set into a dictionary or appended to an array belongs to that container from
    // then on, so freeing top at the end releases the whole tree.
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_dict_set_item(top, "$version", plist_new_uint(100000));
    plist_t roots = plist_new_dict();
    plist_dict_set_item(roots, "root", plist_new_uid(uint64_t(root)));
    plist_dict_set_item(top, "$top", roots);
    // Object entries through the foundation's writer, their references turned into UIDs by hand.
    std::function<plist_t(const PlistValue &)> node = [&](const PlistValue &v) -> plist_t {
        // Must come before the general dictionary case, which would write a one-entry dictionary
        // in place of the reference. The size check lets a dictionary with further members pass as
        // an ordinary one.
        if (v.isDict() && v.toDict().size() == 1 && v.toDict().contains(QStringLiteral("CF$UID")))
            return plist_new_uid(uint64_t(v.toDict().value(QStringLiteral("CF$UID")).toInteger()));
        if (v.isDict()) {
            plist_t d = plist_new_dict();
            for (const auto &[k, x] : v.toDict())
                plist_dict_set_item(d, k.toUtf8().constData(), node(x));
            return d;
        }
        if (v.isArray()) {
            plist_t a = plist_new_array();
            for (const PlistValue &x : v.toArray())
                plist_array_append_item(a, node(x));
            return a;
        }
        if (v.isString())
            return plist_new_string(v.toString().toUtf8().constData());
        if (v.isData())
            return plist_new_data(v.toData().constData(), uint64_t(v.toData().size()));
        if (v.isBool())
            return plist_new_bool(v.toBool());
        // Reals and dates have no branch of their own and end here as integers, so the helper
        // suits trees of dictionaries, arrays, texts, data, booleans and integers.
        return plist_new_uint(uint64_t(v.toInteger()));
    };
    // Positions in this list are the reference numbers. Entry 0 is "$null" by convention, which is
    // why root is 1 unless a test says otherwise.
    plist_t list = plist_new_array();
    for (const PlistValue &object : objects)
        plist_array_append_item(list, node(object));
    plist_dict_set_item(top, "$objects", list);
    char *out = nullptr;
    uint32_t length = 0;
    plist_to_bin(top, &out, &length);
    // Copied before the next call releases libplist's buffer.
    QByteArray bytes(out, qsizetype(length));
    plist_to_bin_free(out);
    plist_free(top);
    return bytes;
}

PlistValue classEntry(const char *name)
{
    return PlistValue(
        PlistDict{{QStringLiteral("$classname"), QString::fromLatin1(name)},
                  {QStringLiteral("$classes"), PlistArray{PlistValue(QString::fromLatin1(name))}}});
}

} // namespace

// By position: 1 is the root dictionary, 2 its key, 3 the array, 6 the item in it, 7 and 9 the
// item's keys, 8 and 10 their values, 11 the text of the URL. Entries 4, 5, 12 and 13 are class
// records, and 4 is used by both dictionaries.
TEST(KeyedArchive, decode_readsAListWithItsDictionariesTextsAndData)
{
    // {"items": [{"Bookmark": <data>, "URL": <NSURL>}, "$null"]}, with a shared class entry.
    const PlistArray objects{
        PlistValue(QStringLiteral("$null")),
        PlistValue(PlistDict{
            {"NS.keys", PlistArray{uid(2)}}, {"NS.objects", PlistArray{uid(3)}}, {"$class", uid(4)}}),
        PlistValue(QStringLiteral("items")),
        PlistValue(PlistDict{{"NS.objects", PlistArray{uid(6), uid(0)}}, {"$class", uid(5)}}),
        classEntry("NSMutableDictionary"),
        classEntry("NSArray"),
        PlistValue(PlistDict{{"NS.keys", PlistArray{uid(7), uid(9)}},
                             {"NS.objects", PlistArray{uid(8), uid(10)}},
                             {"$class", uid(4)}}),
        PlistValue(QStringLiteral("Bookmark")),
        PlistValue(PlistDict{{"NS.data", QByteArray("\x01\x02", 2)}, {"$class", uid(12)}}),
        PlistValue(QStringLiteral("URL")),
        PlistValue(PlistDict{{"NS.base", uid(0)}, {"NS.relative", uid(11)}, {"$class", uid(13)}}),
        PlistValue(QStringLiteral("file:///p/a.logicx")),
        classEntry("NSMutableData"),
        classEntry("NSURL"),
    };
    QString error;
    const std::optional<PlistValue> root = keyedarchive::decode(archiveOf(objects), &error);
    ASSERT_TRUE(root.has_value()) << error.toStdString();
    const PlistArray items = root->toDict().value("items").toArray();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0).toDict().value("Bookmark").toData(), QByteArray("\x01\x02", 2));
    // The URL object comes back as plain text. Its base is the null reference, so the relative
    // part is the whole result.
    EXPECT_EQ(items.at(0).toDict().value("URL").toString(), QStringLiteral("file:///p/a.logicx"));
    // Reference 0 leads to "$null" and must stay in the list as a null element, which keeps the
    // length at 2.
    EXPECT_TRUE(items.at(1).isNull());
}

TEST(KeyedArchive, decode_refusesMalformedArchives)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // The archives fail at different steps: root 5 in a list of one entry, reference 9 in a list
    // of three, an array that contains itself and would keep a decoder following references for
    // ever, a key that leads to the number 4, and an object without a class.
    const Case cases[] = {
        {"no plist", QByteArray("not a plist")},
        {"plain plist",
         plist::serialize(PlistValue(PlistDict{{"items", PlistArray{}}}), plist::Format::Binary)},
        {"root out of range", archiveOf({PlistValue(QStringLiteral("$null"))}, 5)},
        {"reference out of range",
         archiveOf({PlistValue(QStringLiteral("$null")),
                    PlistValue(PlistDict{{"NS.objects", PlistArray{uid(9)}}, {"$class", uid(2)}}),
                    classEntry("NSArray")})},
        {"cycle", archiveOf({PlistValue(QStringLiteral("$null")),
                             PlistValue(PlistDict{{"NS.objects", PlistArray{uid(1)}}, {"$class", uid(2)}}),
                             classEntry("NSArray")})},
        {"key not text", archiveOf({PlistValue(QStringLiteral("$null")),
                                    PlistValue(PlistDict{{"NS.keys", PlistArray{uid(3)}},
                                                         {"NS.objects", PlistArray{uid(3)}},
                                                         {"$class", uid(2)}}),
                                    classEntry("NSDictionary"), PlistValue(qint64(4))})},
        {"no class", archiveOf({PlistValue(QStringLiteral("$null")),
                                PlistValue(PlistDict{{"NS.objects", PlistArray{}}})})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop, so a message from an earlier case cannot satisfy the check for
        // this one.
        QString error;
        EXPECT_FALSE(keyedarchive::decode(c.bytes, &error).has_value());
        EXPECT_FALSE(error.isEmpty());
    }
}

// A class that the decoder has no value for is not an error: the date becomes a null element, and
// the array around it keeps its length.
TEST(KeyedArchive, decode_turnsOtherClassesIntoNull)
{
    const PlistArray objects{
        PlistValue(QStringLiteral("$null")),
        PlistValue(PlistDict{{"NS.objects", PlistArray{uid(3)}}, {"$class", uid(2)}}), classEntry("NSArray"),
        PlistValue(PlistDict{{"NS.time", 1.0}, {"$class", uid(4)}}), classEntry("NSDate")};
    const std::optional<PlistValue> root = keyedarchive::decode(archiveOf(objects));
    ASSERT_TRUE(root.has_value());
    ASSERT_EQ(root->toArray().size(), 1);
    EXPECT_TRUE(root->toArray().at(0).isNull());
}

TEST(KeyedArchive, encode_roundTripsAndWritesRealUids)
{
    // The data starts with a zero byte, which catches code that measures it as a C string. The
    // integer, boolean and real side by side catch a change of kind.
    const PlistValue value(PlistDict{
        {"items", PlistArray{PlistValue(PlistDict{{"Bookmark", QByteArray("\0b", 2)}}),
                             PlistValue(PlistDict{{"URLString", QStringLiteral("file:///p/x.logicx")}}),
                             PlistValue(qint64(7)), PlistValue(true), PlistValue(2.5)}},
        {"empty", PlistDict{}},
    });
    const QByteArray bytes = keyedarchive::encode(value);
    ASSERT_FALSE(bytes.isEmpty());
    const std::optional<PlistValue> decoded = keyedarchive::decode(bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, value);

    // The round trip does not show how references are stored, so the bytes are opened with
    // libplist to see the node's own type.
    plist_t node = nullptr;
    plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &node);
    ASSERT_NE(node, nullptr);
    // The items looked up here still belong to the tree, so freeing node is enough.
    plist_t root = plist_dict_get_item(plist_dict_get_item(node, "$top"), "root");
    EXPECT_EQ(plist_get_node_type(root), PLIST_UID);
    plist_free(node);
    // A value that cannot be encoded, here a date, is reported by an empty byte array.
    EXPECT_TRUE(keyedarchive::encode(PlistValue(QDateTime::currentDateTimeUtc())).isEmpty());
    // A text holding U+0000 is refused, not written cut short at it.
    EXPECT_TRUE(
        keyedarchive::encode(PlistValue(PlistDict{{"name", QString::fromUtf8("a\0b", 3)}})).isEmpty());
}
