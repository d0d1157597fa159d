// Consistency of the key table and of the reader's and writer's orders.
#include "config/ConfigKeys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace velmor {
namespace {

// Checks the key table against itself and against the orders in which the store reads and writes
// keys. RowsOf collects the keys of one group in table order, which the writer tests hold against
// the published orders. A key added to the table but forgotten in an order fails here instead of
// being silently skipped on reading or saving.
std::vector<Key> RowsOf(KeyGroup group) {
    std::vector<Key> keys;
    for (const KeyRow &row : Rows()) {
        if (row.group == group)
            keys.push_back(row.key);
    }
    return keys;
}

TEST(ConfigKeys, NamesAreUniqueLowerCaseAndFound) {
    std::set<std::string_view> names;
    for (const KeyRow &row : Rows()) {
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        for (const char c : row.name)
            EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') << row.name;
        EXPECT_EQ(FindKey(row.name), row.key) << row.name;
        // The upper-case copy shows that lookup ignores case although the table itself must be
        // lower case.
        std::string upper(row.name);
        for (char &c : upper)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        EXPECT_EQ(FindKey(upper), row.key) << upper;
    }
    EXPECT_EQ(FindKey("no_such_key"), std::nullopt);
    EXPECT_EQ(Rows().size(), kKeyCount);
}

TEST(ConfigKeys, DefaultsFitTheirStorage) {
    for (const KeyRow &row : Rows()) {
        switch (row.kind) {
        case KeyKind::U8:
            EXPECT_TRUE(row.intDefault >= 0 && row.intDefault <= 255) << row.name;
            break;
        case KeyKind::I8:
            EXPECT_TRUE(row.intDefault >= -128 && row.intDefault <= 127) << row.name;
            break;
        case KeyKind::BoolItem:
            EXPECT_TRUE(row.intDefault == 0 || row.intDefault == 1) << row.name;
            break;
        // These kinds use the full 32-bit range, so any default fits.
        case KeyKind::I32:
        case KeyKind::IntItem:
        case KeyKind::FloatItem:
            break;
        case KeyKind::String:
        case KeyKind::WideString:
        case KeyKind::EqData:
            EXPECT_GT(row.size, 0) << row.name;
            // Strictly less, because the size includes the terminator: a size of 8 holds at most
            // seven characters.
            EXPECT_LT(row.textDefault.size(), row.size) << row.name;
            // ASCII defaults have the same bytes in ANSI and in UTF-8, so they need no conversion
            // whichever encoding the file has.
            for (const char c : row.textDefault)
                EXPECT_LT(static_cast<unsigned char>(c), 0x80) << row.name;
            // Skips the two checks after the switch, which demand that numeric rows have no size
            // and no text default.
            continue;
        }
        EXPECT_EQ(row.size, 0) << row.name;
        EXPECT_TRUE(row.textDefault.empty()) << row.name;
    }
}

TEST(ConfigKeys, ReaderVisitsEveryKeyOnce) {
    const auto order = ReadOrder();
    // An assertion rather than an expectation, as the indexing below needs a full list. With the
    // right length and as many distinct keys, no key is missing or repeated.
    ASSERT_EQ(order.size(), kKeyCount);
    std::set<Key> seen(order.begin(), order.end());
    EXPECT_EQ(seen.size(), kKeyCount);
    EXPECT_EQ(order.front(), Key::utf8);
    EXPECT_EQ(order.back(), Key::eq_data);
    // The read-only key is read early; the string keys of the preference group come last.
    EXPECT_EQ(order[3], Key::browserbrand);
    EXPECT_EQ(order[order.size() - 7], Key::proxy80);
}

TEST(ConfigKeys, WriterOrdersCoverTheirGroupsExactly) {
    const auto pref = PrefWriteOrder();
    const std::vector<Key> prefRows = RowsOf(KeyGroup::P);
    // The preference order may differ from the table, so it is compared as a set; the size check
    // then rules out a key listed twice.
    EXPECT_EQ(std::set<Key>(pref.begin(), pref.end()),
              std::set<Key>(prefRows.begin(), prefRows.end()));
    EXPECT_EQ(pref.size(), prefRows.size());
    EXPECT_EQ(pref.front(), Key::defext);
    EXPECT_EQ(pref.back(), Key::no_visseh);

    const auto state = StateWriteOrder();
    // The state order is compared as a sequence: moving a state row in the table without moving it
    // in the writer's order fails.
    EXPECT_EQ(std::vector<Key>(state.begin(), state.end()), RowsOf(KeyGroup::S));
    EXPECT_EQ(state.front(), Key::newverchk);
    EXPECT_EQ(state.back(), Key::no_registry);

    // These two groups hold one key each and stay outside both orders above.
    EXPECT_EQ(RowsOf(KeyGroup::Always), std::vector<Key>{Key::utf8});
    EXPECT_EQ(RowsOf(KeyGroup::R), std::vector<Key>{Key::browserbrand});
}

TEST(ConfigKeys, DirectTextKeysAreNotTableKeys) {
    // Because FindKey ignores case, a direct key that differs from a table key in letter case
    // alone fails as well.
    for (const std::string_view name : DirectTextKeys())
        EXPECT_EQ(FindKey(name), std::nullopt) << name;
}

} // namespace
} // namespace velmor
