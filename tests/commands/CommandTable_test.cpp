// The command table: every number found by id and by name, names unique, and the run-time
// ranges answering for the numbers in them.
#include "commands/CommandTable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace velmor {
namespace {

// Walks the fixed command rows and probes selected numbers to show that the two lookups divide the
// commands between them. A number with a fixed row is found by FindCommandInfo and lies in no
// range; numbers handed out at run time are answered by FindCommandRange. IsKnownCommand has to
// accept both sorts and refuse the gaps.
TEST(CommandTable, EveryRowIsFoundByItsNumberAndItsNameOnce) {
    std::set<std::string_view> names;
    for (const CommandInfo &row : CommandRows()) {
        // Comparing addresses also catches a repeated number: the lookup can return just one of
        // the two rows, so the other one fails.
        EXPECT_EQ(FindCommandInfo(row.id), &row) << row.id;
        EXPECT_EQ(FindCommandRange(row.id), nullptr) << row.id;
        // A row may have no name. Such rows are left out of the uniqueness check, and looking up
        // the empty name below must not find one of them.
        if (row.name.empty())
            continue;
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_EQ(FindCommandInfoByName(row.name), &row) << row.name;
        for (char c : row.name)
            EXPECT_TRUE(std::islower(static_cast<unsigned char>(c)) || std::isdigit(c)) << row.name;
    }
    EXPECT_EQ(FindCommandInfoByName(""), nullptr);
    EXPECT_EQ(FindCommandInfoByName("Play"), nullptr);
}

TEST(CommandTable, RangesAnswerForTheNumbersMadeAtRunTime) {
    struct Case {
        int id;
        bool known;
        bool inRange;
        CommandOwner owner;
    };
    // Edges are tested from both sides: 54999 still belongs to a range and 55000 does not, and
    // kSkinLast + 1 has already left the skins.
    constexpr Case kCases[] = {
        {cmd::kPlay, true, false, CommandOwner::Player},
        {cmd::kExit, true, false, CommandOwner::Windows},
        {cmd::kClassicSkin, true, true, CommandOwner::Windows},
        {cmd::kSkinFirst + 5, true, true, CommandOwner::Windows},
        {cmd::kSkinLast + 1, false, false, CommandOwner::Reserved},
        {cmd::kBookmarkFirst, true, true, CommandOwner::Windows},
        {cmd::kAudioCdLast, true, true, CommandOwner::Windows},
        {cmd::kPluginBlockFirst, true, true, CommandOwner::Plugin},
        {54999, true, true, CommandOwner::Library},
        {55000, false, false, CommandOwner::Reserved},
        {40002, false, false, CommandOwner::Reserved},
        {0, false, false, CommandOwner::Reserved},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(IsKnownCommand(c.id), c.known);
        const CommandRange *range = FindCommandRange(c.id);
        EXPECT_EQ(range != nullptr, c.inRange);
        if (range)
            EXPECT_EQ(range->owner, c.owner);
        // The owner is compared just where a range or a row was found, so the Reserved in the
        // unknown cases is a filler that is not checked.
        if (const CommandInfo *row = FindCommandInfo(c.id))
            EXPECT_EQ(row->owner, c.owner);
    }
}

} // namespace
} // namespace velmor
