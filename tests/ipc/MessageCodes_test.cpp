// The message-code tables: lookup, the close-blocker counter, the entry codes and the bounds on
// WM_COPYDATA payloads from other processes.
#include "ipc/MessageCodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace velmor {
namespace {

class RecordingHost final : public MessageHost {
public:
    void RequestClose() override { ++closeRequests; }
    void WriteConfig(int mode) override { writes.push_back(mode); }
    void PlayCurrent() override { ++plays; }
    void EntriesChanged() override {}
    void AddBookmark(std::u16string_view path) override { bookmarks.emplace_back(path); }
    std::u16string CurrentSkin() override { return skin; }
    void ChangeSkin(std::u16string_view name) override { skinChanges.emplace_back(name); }

    int closeRequests = 0;
    int plays = 0;
    std::vector<int> writes;
    std::vector<std::u16string> bookmarks;
    std::vector<std::u16string> skinChanges;
    std::u16string skin = u"Base.vsz";
};

class MessageCodesTest : public ::testing::Test {
protected:
    std::intptr_t Code(std::uint32_t code, std::uintptr_t wParam = 0) {
        return HandleUserCode(ctx, code, wParam);
    }
    std::intptr_t CopyWide(std::uint32_t code, std::u16string_view text) {
        const std::u16string copy(text);
        return HandleCopyData(ctx, code, copy.c_str(), (copy.size() + 1) * sizeof(char16_t));
    }

    MessageState state;
    RecordingHost host;
    MessageContext ctx{state, host};
};

TEST(MessageCodeTables, SortedAndUnique) {
    const auto user = UserCodeTable();
    for (std::size_t i = 1; i < user.size(); ++i)
        EXPECT_LT(user[i - 1].code, user[i].code) << user[i].what;
    for (const UserCodeRow &row : user)
        EXPECT_EQ(FindUserCode(row.code), &row);
    const auto copy = CopyDataTable();
    for (std::size_t i = 1; i < copy.size(); ++i)
        EXPECT_LT(copy[i - 1].code, copy[i].code) << copy[i].what;
}

TEST_F(MessageCodesTest, FixedAnswers) {
    struct Case {
        std::uint32_t code;
        std::uintptr_t wParam;
        std::intptr_t answer;
    };
    constexpr Case kCases[] = {
        {0, 0, 0x5050},  // the probe of a later start depends on it
        {0, 99, 0x5050}, // whatever the argument
        {3010, 0, 1},    // the player itself always lets itself quit
        {649, 0, 1},     // nothing blocks a close at first
        {42, 0, 1},      // unused codes answer 1
        {99999, 7, 1},   // so do unknown ones
        {124, 0, 0},     // no entries yet
        {214, 0, 0},     // no such entry
    };
    for (const Case &c : kCases)
        EXPECT_EQ(Code(c.code, c.wParam), c.answer) << "code " << c.code;
    EXPECT_STREQ(reinterpret_cast<const char *>(Code(1)), "5.5");
}

TEST_F(MessageCodesTest, CloseBlockersCountAndNeverGoNegative) {
    struct Step {
        std::uint32_t code;
        std::intptr_t answer;
    };
    // A surplus lower must not let a later raise be cancelled before its own lower.
    constexpr Step kSteps[] = {{647, 1}, {647, 2}, {649, 0}, {648, 1}, {649, 0},
                               {648, 0}, {649, 1}, {648, 0}, {647, 1}, {649, 0}};
    for (const Step &s : kSteps)
        EXPECT_EQ(Code(s.code), s.answer) << "code " << s.code;
}

TEST_F(MessageCodesTest, WriteConfigTakesOnlyModesZeroToTwo) {
    for (std::uintptr_t mode : {0u, 1u, 2u, 3u, 0xFFFFFFFFu})
        EXPECT_EQ(Code(3011, mode), 0);
    EXPECT_EQ(host.writes, (std::vector<int>{0, 1, 2}));
}

TEST_F(MessageCodesTest, RestartMarksTheFlagBeforeClosing) {
    EXPECT_EQ(Code(135), 0);
    EXPECT_TRUE(state.restartRequested);
    EXPECT_EQ(host.closeRequests, 1);
}

TEST_F(MessageCodesTest, PathsAnswerPointersToTheirBuffers) {
    state.iniPath = "C:\\Velmor\\Velmor.ini";
    state.iniDir = "C:\\Velmor";
    EXPECT_STREQ(reinterpret_cast<const char *>(Code(334)), "C:\\Velmor\\Velmor.ini");
    EXPECT_STREQ(reinterpret_cast<const char *>(Code(335)), "C:\\Velmor");
}

TEST_F(MessageCodesTest, EntriesArriveAreCountedNamedClearedAndPlayed) {
    EXPECT_EQ(CopyWide(1100, u"C:\\a.mp3"), 1);
    EXPECT_EQ(CopyWide(1100, u"http://host/stream"), 1);
    EXPECT_EQ(CopyWide(1100, u""), 1); // names nothing: taken, not added
    EXPECT_EQ(Code(124), 2);
    const auto *name = reinterpret_cast<const char16_t *>(Code(214, 1));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::u16string(name), u"http://host/stream");
    EXPECT_EQ(Code(214, 2), 0);

    EXPECT_EQ(Code(1102), 1);
    EXPECT_EQ(Code(125), 0);
    EXPECT_EQ(host.plays, 1);

    EXPECT_EQ(Code(1101), 1); // had entries
    EXPECT_EQ(Code(124), 0);
    EXPECT_EQ(Code(1101), 0); // already empty
}

TEST_F(MessageCodesTest, BookmarkAndSkinPayloads) {
    EXPECT_EQ(CopyWide(131, u"C:\\b.mp3"), 1);
    EXPECT_EQ(host.bookmarks, (std::vector<std::u16string>{u"C:\\b.mp3"}));
    EXPECT_EQ(CopyWide(199, u"base.VSZ"), 1); // the current skin, in other letters
    EXPECT_EQ(CopyWide(199, u""), 1);
    EXPECT_TRUE(host.skinChanges.empty());
    EXPECT_EQ(CopyWide(199, u"Other.vsz"), 1);
    EXPECT_EQ(host.skinChanges, (std::vector<std::u16string>{u"Other.vsz"}));
    EXPECT_EQ(CopyWide(4242, u"x"), 0); // unknown data codes are not handled
    EXPECT_EQ(Code(124), 0);
}

TEST(DecodeWideCopyData, StaysWithinTheGivenBytes) {
    const std::u16string longest(kMaxEntryChars, u'x');
    const std::u16string tooLong(kMaxEntryChars + 1, u'x');
    struct Case {
        const char *what;
        std::u16string data; // sent as is, without an added terminator
        std::size_t bytes;   // 0: the whole data
        std::optional<std::u16string> text;
    };
    const Case kCases[] = {
        {"terminated", std::u16string(u"ab\0", 3), 0, u"ab"},
        {"no terminator: ends with the data", u"abc", 0, u"abc"},
        {"stops at the first zero", std::u16string(u"a\0b", 3), 0, u"a"},
        {"shorter count than text", u"abcdef", 4, u"ab"},
        {"odd byte count", u"abc", 5, std::nullopt},
        {"empty", u"", 0, u""},
        {"longest entry", longest, 0, longest},
        {"entry too long", tooLong, 0, std::nullopt},
    };
    for (const Case &c : kCases) {
        const std::size_t bytes = c.bytes ? c.bytes : c.data.size() * sizeof(char16_t);
        EXPECT_EQ(DecodeWideCopyData(c.data.data(), bytes), c.text) << c.what;
    }
    EXPECT_EQ(DecodeWideCopyData(nullptr, 4), std::nullopt);
    // Refused by its size alone, before anything is read.
    EXPECT_EQ(DecodeWideCopyData(u"x", kMaxCopyDataBytes + 2), std::nullopt);
}

TEST(DecodeWideCopyData, ReadsUnalignedData) {
    unsigned char raw[8] = {0xFF};
    const char16_t text[] = u"hi";
    std::memcpy(raw + 1, text, sizeof text);
    EXPECT_EQ(DecodeWideCopyData(raw + 1, sizeof text), u"hi");
}

} // namespace
} // namespace velmor
