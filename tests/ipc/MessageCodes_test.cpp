// The message-code tables: lookup, fixed answers, the signed and byte-sized arguments, the
// playlist and record codes through the pointer gate, and the bounds on WM_COPYDATA payloads.
#include "ipc/MessageCodes.h"
#include "playback/StreamInfo.h"

#include "FakeMessageHost.h"

#include <gtest/gtest.h>

#include <array>

#include "velmor/TitleFormatApi.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velmor {
namespace {

using testing::ArenaPointers;
using testing::FakeMessageHost;

// A wParam as a sender on the 32-bit target passes a signed value.
std::uintptr_t Arg(std::int32_t value) {
    return static_cast<std::uint32_t>(value);
}

class MessageCodesTest : public ::testing::Test {
protected:
    std::intptr_t Code(std::uint32_t code, std::uintptr_t wParam = 0) {
        return HandleUserCode(ctx, code, wParam);
    }
    std::intptr_t CopyWide(std::uint32_t code, std::u16string_view text) {
        const std::u16string copy(text);
        return HandleCopyData(ctx, code, copy.c_str(), (copy.size() + 1) * sizeof(char16_t));
    }
    std::intptr_t CopyAnsi(std::uint32_t code, std::string_view text) {
        const std::string copy(text);
        return HandleCopyData(ctx, code, copy.c_str(), copy.size() + 1);
    }
    void Chars(std::uint32_t code, std::u16string_view text) {
        for (char16_t c : text)
            EXPECT_EQ(Code(code, c), 1);
        EXPECT_EQ(Code(code, 0), 1);
    }
    std::u16string WideAnswer(std::intptr_t answer) {
        return answer ? std::u16string(reinterpret_cast<const char16_t *>(answer)) : u"<null>";
    }
    std::string AnsiAnswer(std::intptr_t answer) {
        return answer ? std::string(reinterpret_cast<const char *>(answer)) : "<null>";
    }

    MessageState state;
    FakeMessageHost host;
    ArenaPointers arena;
    MessageContext ctx{state, host, &arena};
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
        {99999, 7, 1},   // unknown codes answer 1
        {124, 0, 0},     // no entries yet
        {214, 0, 0},     // no such entry
        {3024, 0, 1},    // registry writes allowed
        {666, 0, 0},     // no other program reported yet
        // What the player sends itself: its own answers leave observers the say.
        {602, 5, 0},
        {603, 2, 0},
        {109, 0, 0},
        {850, 0, 0},
        {851, 0, 0}, // no record: no title
        {2004, 0, 0},
        {3002, 0, 1},
        {3003, 0, 1},
        {13003, 0, 1},
        {636, 0, -1},
        {637, 0, -1},
        // The vis export routines by wParam, and the registry, as the host has them.
        {800, 0, 0x1000},
        {800, 2, 0x1002},
        {800, 3, 0},
        {801, 0, 0x2000},
        {801, 1, 0},
        {3025, 0, 0x3000},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(Code(c.code, c.wParam), c.answer) << "code " << c.code << " " << c.wParam;
    for (std::uint32_t unused = 2; unused <= 99; ++unused)
        EXPECT_EQ(Code(unused, 12345), 1) << "code " << unused;
    EXPECT_EQ(AnsiAnswer(Code(1)), "5.5");
    host.noRegistry = true;
    EXPECT_EQ(Code(3024), 0);
    EXPECT_TRUE(host.entries.empty() && host.commands.empty());
}

TEST_F(MessageCodesTest, MenuCodesCountOffsetsAndHandOutCommandBlocks) {
    // 3019: blocks from 40461 on, one identifier for 0, never past the plug-ins' range.
    EXPECT_EQ(Code(3019, 5), 40461);
    EXPECT_EQ(Code(3019, 0), 40466);
    EXPECT_EQ(Code(3019, 1), 40467);
    EXPECT_EQ(Code(3019, 100000), 0);
    EXPECT_EQ(Code(3019, static_cast<std::uintptr_t>(-1)), 0);
    EXPECT_EQ(Code(3019, 44999 - 40468 + 1), 40468);
    EXPECT_EQ(Code(3019, 1), 0) << "the range is used up";
    // 280: +1 and -1 move the offset; anything else reads it.
    EXPECT_EQ(Code(280, 1), 1);
    EXPECT_EQ(Code(280, 1), 2);
    EXPECT_EQ(Code(280, static_cast<std::uintptr_t>(-1)), 1);
    EXPECT_EQ(Code(280, 7), 1);
    // 361: buttons 0-5 only.
    EXPECT_EQ(Code(361, 5), 1);
    EXPECT_EQ(Code(361, 6), 1);
    EXPECT_EQ(host.buttonMenus, std::vector<int>{5});
}

TEST_F(MessageCodesTest, KeyMessagesAndMatchersOnlyThroughThePointerGate) {
    const std::uint32_t keyDown = arena.Put(std::array<std::uint32_t, 4>{0x1234, 0x100, 'X', 1}.data(), 16);
    const std::uint32_t keyUp = arena.Put(std::array<std::uint32_t, 4>{0x1234, 0x101, 'X', 1}.data(), 16);
    EXPECT_EQ(Code(617, keyDown), 1);
    EXPECT_EQ(Code(617, keyUp), 0);
    ASSERT_EQ(host.keys.size(), 2u);
    EXPECT_EQ(host.keys[0].window, 0x1234u);
    EXPECT_EQ(host.keys[0].wParam, static_cast<std::uint32_t>('X'));
    // An address outside readable memory, or small numbers, never reach the host.
    EXPECT_EQ(Code(617, 0x10), 0);
    EXPECT_EQ(Code(617, 0x7fff0000), 0);
    EXPECT_EQ(host.keys.size(), 2u);
    EXPECT_EQ(Code(409, keyDown), 0);
    EXPECT_EQ(Code(409, 0x10), 0);
    EXPECT_EQ(Code(409, 0), 0);
    EXPECT_EQ(host.matchers, (std::vector<std::uintptr_t>{keyDown, 0}));
    // A sender that may not pass pointers (another process) reaches neither.
    MessageContext foreign{state, host, nullptr};
    EXPECT_EQ(HandleUserCode(foreign, 617, keyDown), 0);
    EXPECT_EQ(HandleUserCode(foreign, 409, keyDown), 0);
    EXPECT_EQ(host.keys.size(), 2u);
    EXPECT_EQ(host.matchers.size(), 2u);
}

// One name, in any letter case, owns one code; the player's own answer to a registered code is
// 0 (the plug-in that registered it answers before it), to an unknown one the usual 1.
TEST_F(MessageCodesTest, NamedCodesAreRegisteredOnceIgnoringCase) {
    const std::uint32_t library = arena.PutAnsi("LibraryGetWnd");
    const std::uint32_t again = arena.PutAnsi("librarygetwnd");
    const std::uint32_t other = arena.PutAnsi("LibrarySendToMenu");
    EXPECT_EQ(Code(65536, library), 65537);
    EXPECT_EQ(Code(65536, library), 65537);
    EXPECT_EQ(Code(65536, again), 65537);
    EXPECT_EQ(Code(65536, other), 65538);
    EXPECT_EQ(Code(65537), 0);
    EXPECT_EQ(Code(65538), 0);
    EXPECT_EQ(Code(65539), kUnhandledAnswer);
    // No name, a name the sender may not pass, one that never ends within the limit: no code.
    EXPECT_EQ(Code(65536, 0), 0);
    EXPECT_EQ(Code(65536, ArenaPointers::kBase - 64), 0);
    const std::uint32_t tooLong = arena.PutAnsi(std::string(kMaxCodeNameBytes + 1, 'x'));
    EXPECT_EQ(Code(65536, tooLong), 0);
    arena.mayPass = false;
    EXPECT_EQ(Code(65536, other), 0);
    // Codes 639 and 640 ask the media library.
    host.libraryAnswer = 77;
    EXPECT_EQ(Code(639, 5), 77);
    EXPECT_EQ(Code(640, 9), 77);
    EXPECT_EQ(host.libraryRequests,
              (std::vector<std::pair<std::uint32_t, std::uintptr_t>>{{2304, 5}, {2305, 0}}));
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
    state.pluginDir = "C:\\Velmor\\Plugins";
    state.playlistDir = u"C:\\Velmor";
    state.bookmarkFile = "C:\\Velmor\\Velmor.bm";
    EXPECT_EQ(AnsiAnswer(Code(334)), "C:\\Velmor\\Velmor.ini");
    EXPECT_EQ(AnsiAnswer(Code(335)), "C:\\Velmor");
    EXPECT_EQ(AnsiAnswer(Code(336)), "C:\\Velmor\\Plugins");
    EXPECT_EQ(AnsiAnswer(Code(129)), "C:\\Velmor\\Velmor.bm");
    EXPECT_EQ(WideAnswer(Code(338)), u"C:\\Velmor");
    const std::intptr_t first = Code(337);
    EXPECT_EQ(AnsiAnswer(first), "C:\\Velmor");
    // Converted once and kept: a later change of the wide path does not move the ANSI one.
    state.playlistDir = u"D:\\Other";
    EXPECT_EQ(Code(337), first);
    EXPECT_EQ(AnsiAnswer(first), "C:\\Velmor");
}

TEST_F(MessageCodesTest, VolumeAndBalanceTakeBytesAndQueryOnMinus666) {
    struct Case {
        std::uint32_t code;
        std::int32_t wParam;
        std::intptr_t answer;
        int volume;
        int balance;
    };
    constexpr Case kCases[] = {
        {122, -666, 200, 200, 0}, // a query changes nothing
        {122, 300, 0, 44, 0},     // low 8 bits
        {122, 255, 0, 255, 0},      {122, -1, 0, 255, 0},
        {123, 100, 0, 255, 100},    {123, 200, 0, 255, -56}, // the low byte taken as signed
        {123, -128, 0, 255, -127},  {123, -666, -127, 255, -127},
        {123, 0x180, 0, 255, -127}, // -128 again, from a wider value
    };
    for (const Case &c : kCases) {
        EXPECT_EQ(Code(c.code, Arg(c.wParam)), c.answer) << c.code << " " << c.wParam;
        EXPECT_EQ(host.volume, c.volume) << c.code << " " << c.wParam;
        EXPECT_EQ(host.balance, c.balance) << c.code << " " << c.wParam;
    }
}

TEST_F(MessageCodesTest, EqualizerIndexIsRememberedOrAddressed) {
    host.eq[3] = 20;
    host.eq[11] = 1;
    EXPECT_EQ(Code(127, 3), 20);
    EXPECT_EQ(Code(127, 11), 1);
    EXPECT_EQ(Code(127, 10), 0);
    EXPECT_EQ(Code(128, 42), 0); // the pre-amplifier, remembered from 127
    EXPECT_EQ(host.eq[10], 42);
    EXPECT_EQ(Code(128, 0xDB03001F), 0); // addressed: band 3 set to 31
    EXPECT_EQ(host.eq[3], 31);
    EXPECT_EQ(Code(128, 0xDB0C0107), 0); // index 12, value only the low byte
    EXPECT_EQ(host.eq[12], 7);

    // An index beyond 12 answers 0, is remembered, and makes code 128 do nothing.
    EXPECT_EQ(Code(127, 13), 0);
    EXPECT_EQ(Code(128, 5), 0);
    EXPECT_EQ(Code(128, 0xDB0D0005), 0);
    for (int v : host.eq)
        EXPECT_NE(v, 5);
}

TEST_F(MessageCodesTest, PlaybackQueriesAndSeek) {
    host.positionMs = -1;
    host.lengthSeconds = 215;
    EXPECT_EQ(Code(105, 0), -1);
    EXPECT_EQ(Code(105, 1), 215);
    EXPECT_EQ(Code(105, 2), 0);
    host.status = 3;
    EXPECT_EQ(Code(104), 3);
    host.seekAnswer = 1;
    EXPECT_EQ(Code(106, 5000), 1);
    EXPECT_EQ(Code(106, Arg(-40)), 1);
    EXPECT_EQ(host.seeks, (std::vector<std::int32_t>{5000, 0})); // negative taken as 0
    EXPECT_EQ(Code(243), 0);
    EXPECT_EQ(host.titleMarks, 1);
}

TEST_F(MessageCodesTest, SetStateCodesSendTheirCommandOnlyOnChange) {
    struct Case {
        std::uint32_t code;
        std::uintptr_t wParam;
        bool shuffle, repeat, manual; // the state before
        std::vector<int> commands;
    };
    const Case kCases[] = {
        {252, 1, false, false, false, {40023}}, {252, 7, true, false, false, {}},
        {252, 0, true, false, false, {40023}},  {253, 1, false, false, false, {40022}},
        {253, 0, false, false, false, {}},      {635, 1, false, false, false, {40395}},
        {635, 0, false, false, true, {40395}},  {635, 9, false, false, true, {}},
    };
    for (const Case &c : kCases) {
        host.commands.clear();
        host.shuffle = c.shuffle;
        host.repeat = c.repeat;
        host.manualAdvance = c.manual;
        EXPECT_EQ(Code(c.code, c.wParam), 1);
        EXPECT_EQ(host.commands, c.commands) << c.code << " " << c.wParam;
    }
    host.shuffle = true;
    host.manualAdvance = true;
    EXPECT_EQ(Code(250), 1);
    EXPECT_EQ(Code(251), 0);
    EXPECT_EQ(Code(634), 1);
}

TEST_F(MessageCodesTest, StreamInformation) {
    host.stream = {44, 128, 2};
    struct Case {
        std::uintptr_t which;
        std::intptr_t answer;
    };
    constexpr Case kCases[] = {{0, 44}, {1, 128}, {2, 2}, {5, 44100}, {3, 0}, {4, 0}, {6, 0}};
    for (const Case &c : kCases)
        EXPECT_EQ(Code(126, c.which), c.answer) << c.which;
    // Hz through the one rate map the stream information keeps too: out of range saturates.
    struct Rate {
        std::int32_t khz;
        std::intptr_t hz;
    };
    constexpr Rate kRates[] = {{11, 11025},
                               {22, 22050},
                               {44, 44100},
                               {88, 88200},
                               {48, 48000},
                               {8, 8000},
                               {0, 0},
                               {-3, -3000},
                               {INT32_MAX, INT32_MAX},
                               {INT32_MIN, INT32_MIN}};
    for (const Rate &r : kRates) {
        host.stream.sampleRateKhz = r.khz;
        EXPECT_EQ(Code(126, 5), r.hz) << r.khz;
    }
}

TEST_F(MessageCodesTest, CharacterCodesCollectNamesUpToTheCap) {
    Chars(100, u"C:\\a.mp3");
    Chars(100, u"C:\\b.mp3");
    EXPECT_EQ(Code(100, 0), 1); // an empty name adds nothing
    ASSERT_EQ(host.entries.size(), 2u);
    EXPECT_EQ(host.entries[0].file, u"C:\\a.mp3");
    EXPECT_EQ(host.entries[1].file, u"C:\\b.mp3");

    // An endless sender cannot grow the accumulator: the name is cut at 259 characters.
    for (int i = 0; i < 100000; ++i)
        Code(100, u'x');
    Code(100, 0);
    ASSERT_EQ(host.entries.size(), 3u);
    EXPECT_EQ(host.entries[2].file, std::u16string(kMaxAccumulatedChars, u'x'));

    Chars(103, u"D:\\Music");
    for (int i = 0; i < 5000; ++i)
        Code(103, u'y');
    Code(103, 0);
    EXPECT_EQ(host.dirs, (std::vector<std::u16string>{u"D:\\Music",
                                                      std::u16string(kMaxAccumulatedChars, u'y')}));
}

TEST_F(MessageCodesTest, RecordCodesReadOnlyThroughTheGate) {
    const std::uint32_t ansiRecord =
        arena.PutRecord(arena.PutAnsi("C:\\a.mp3"), arena.PutAnsi("A title"), 61);
    const std::uint32_t ansiNoTitle = arena.PutRecord(arena.PutAnsi("C:\\b.mp3"), 0, 99);
    const std::uint32_t wideRecord =
        arena.PutRecord(arena.PutWide(u"C:\\Музыка.flac"), arena.PutWide(u"Песня"), 7);
    const std::uint32_t badFile = arena.PutRecord(0x7000, 0, 0);
    const std::uint32_t badTitle = arena.PutRecord(arena.PutAnsi("C:\\c.mp3"), 0x7000, 0);
    const std::uint32_t longTitle =
        arena.PutRecord(arena.PutWide(u"C:\\d.mp3"), arena.PutWide(std::u16string(1000, u't')), 1);

    EXPECT_EQ(Code(100, ansiRecord), 1);
    EXPECT_EQ(Code(100, ansiNoTitle), 1);
    EXPECT_EQ(Code(1100, wideRecord), 1);
    EXPECT_EQ(Code(1100, longTitle), 1);
    EXPECT_EQ(Code(100, badFile), 0);
    EXPECT_EQ(Code(100, badTitle), 0);
    EXPECT_EQ(Code(1100, 0x8000), 1);                   // below 0x10000: nothing at all
    EXPECT_EQ(Code(100, ArenaPointers::kBase - 12), 0); // unmapped record
    EXPECT_EQ(Code(100, arena.End() - 4), 0);           // a record cut by the end of memory
    ASSERT_EQ(host.entries.size(), 4u);
    EXPECT_EQ(host.entries[0].file, u"C:\\a.mp3");
    EXPECT_EQ(host.entries[0].title, u"A title");
    EXPECT_EQ(host.entries[0].length, 61);
    EXPECT_EQ(host.entries[1].title, u"(read)"); // no title: read as usual
    EXPECT_EQ(host.entries[2].file, u"C:\\Музыка.flac");
    EXPECT_EQ(host.entries[2].title, u"Песня");
    EXPECT_EQ(host.entries[3].title, std::u16string(kMaxTitleChars, u't'));

    // A sender without pointer rights (another process) gets nothing read at all.
    arena.mayPass = false;
    arena.copies = 0;
    EXPECT_EQ(Code(100, ansiRecord), 0);
    EXPECT_EQ(Code(1100, wideRecord), 0);
    EXPECT_EQ(Code(245, arena.PutAnsi("C:\\x.mp3")), 0);
    EXPECT_EQ(Code(247, arena.PutWide(u"C:\\")), 0);
    EXPECT_EQ(arena.copies, 0);
    EXPECT_EQ(host.entries.size(), 4u);
    EXPECT_TRUE(host.renames.empty());
    EXPECT_TRUE(host.unreadMarks.empty());

    // Without any gate the default grants nothing either.
    MessageContext bare{state, host};
    EXPECT_EQ(HandleUserCode(bare, 100, ansiRecord), 0);
}

TEST_F(MessageCodesTest, RenameAndUnreadCodes) {
    EXPECT_EQ(Code(245, arena.PutAnsi("C:\\new.mp3")), 0);
    EXPECT_EQ(Code(1245, arena.PutWide(u"C:\\новый.mp3")), 0);
    EXPECT_EQ(Code(245, 0), 0);
    EXPECT_EQ(Code(1245, 0x123456), 0); // unmapped
    EXPECT_EQ(host.renames, (std::vector<std::u16string>{u"C:\\new.mp3", u"C:\\новый.mp3"}));
    EXPECT_EQ(Code(247, 0), 0);
    EXPECT_EQ(Code(247, arena.PutWide(u"C:\\Music")), 0);
    EXPECT_EQ(Code(247, 0x123456), 0); // an unreadable prefix marks nothing, not everything
    EXPECT_EQ(host.unreadMarks, (std::vector<std::u16string>{u"<all>", u"C:\\Music"}));
}

TEST_F(MessageCodesTest, EntryTextCodesShareBuffersAndBoundPositions) {
    host.entries = {{u"C:\\a.mp3", u"Alpha", 10},
                    {std::u16string(2000, u'p'), std::u16string(1000, u't'), 20}};
    host.position = 1;
    EXPECT_EQ(Code(124), 2);
    EXPECT_EQ(Code(125), 1);
    EXPECT_EQ(AnsiAnswer(Code(211, 0)), "C:\\a.mp3");
    const std::intptr_t title = Code(212, 0);
    EXPECT_EQ(AnsiAnswer(title), "Alpha");
    EXPECT_EQ(Code(211, 0), title); // one buffer for 211 and 212
    EXPECT_EQ(WideAnswer(Code(213, 0)), u"Alpha");
    EXPECT_EQ(WideAnswer(Code(214, 0)), u"C:\\a.mp3");
    EXPECT_EQ(WideAnswer(Code(214, 1)).size(), kMaxEntryChars);
    EXPECT_EQ(WideAnswer(Code(213, 1)).size(), kMaxTitleChars);
    EXPECT_EQ(AnsiAnswer(Code(211, 1)).size(), kMaxEntryChars);
    EXPECT_EQ(AnsiAnswer(Code(212, 1)).size(), kMaxTitleChars);
    EXPECT_EQ(WideAnswer(Code(3031)).size(), kMaxEntryChars);
    EXPECT_EQ(WideAnswer(Code(3034)).size(), kMaxTitleChars);
    for (std::uint32_t c : {211u, 212u, 213u, 214u})
        for (std::uintptr_t pos :
             {std::uintptr_t{2}, Arg(-1), Arg(INT32_MIN), std::uintptr_t{0xFFFFFFFF}})
            EXPECT_EQ(Code(c, pos), 0) << c << " " << pos;
    host.position = 5; // no current entry: an empty text, never null
    EXPECT_EQ(WideAnswer(Code(3031)), u"");
    EXPECT_EQ(WideAnswer(Code(3034)), u"");
    EXPECT_EQ(Code(3029, 0), 1);
    EXPECT_EQ(Code(3029, 1), -1);
    EXPECT_EQ(Code(3030), 2);
}

TEST_F(MessageCodesTest, PlaylistOperations) {
    EXPECT_EQ(Code(101), 0); // empty: 0
    EXPECT_EQ(Code(120), -1);
    EXPECT_EQ(CopyWide(1100, u"C:\\a.mp3"), 1);
    EXPECT_EQ(CopyAnsi(100, "C:\\b.mp3"), 1);
    EXPECT_EQ(CopyWide(1100, u""), 1); // names nothing: taken, not added
    EXPECT_EQ(Code(124), 2);
    EXPECT_EQ(Code(121, 1), 0);
    EXPECT_EQ(Code(125), 1);
    EXPECT_EQ(Code(120), 1);
    EXPECT_EQ(Code(1102), 1);
    EXPECT_EQ(host.plays, 1);
    EXPECT_EQ(Code(102), 1);
    EXPECT_EQ(host.plays, 2);
    EXPECT_EQ(Code(1101), 1);
    EXPECT_EQ(Code(124), 0);
    EXPECT_EQ(Code(1101), 0);
}

TEST_F(MessageCodesTest, CopyDataCodes) {
    EXPECT_EQ(CopyWide(131, u"C:\\b.mp3"), 1);
    EXPECT_EQ(CopyAnsi(129, "C:\\c.mp3"), 1);
    EXPECT_EQ(host.bookmarks, (std::vector<std::u16string>{u"C:\\b.mp3", u"C:\\c.mp3"}));
    EXPECT_EQ(CopyWide(199, u"base.VSZ"), 1); // the current skin, in other letters
    EXPECT_EQ(CopyWide(199, u""), 1);
    EXPECT_TRUE(host.skinChanges.empty());
    EXPECT_EQ(CopyWide(199, u"Other.vsz"), 1);
    EXPECT_EQ(CopyAnsi(200, "Third"), 1);
    EXPECT_EQ(host.skinChanges, (std::vector<std::u16string>{u"Other.vsz", u"Third"}));
    EXPECT_EQ(CopyAnsi(103, "D:\\"), 1);
    EXPECT_EQ(host.dirs, (std::vector<std::u16string>{u"D:\\"}));
    EXPECT_EQ(CopyAnsi(109, "D:\\Old\\Velmor.exe"), 1);
    EXPECT_EQ(Code(666), 1);
    EXPECT_EQ(CopyAnsi(109, "C:\\Velmor.exe"), 1);
    EXPECT_EQ(Code(666), 0);
    EXPECT_EQ(CopyWide(4242, u"x"), 0); // unknown data codes are not handled
    EXPECT_EQ(HandleCopyData(ctx, 1100, nullptr, 20), 0);
    EXPECT_TRUE(host.entries.empty());
}

// ---- titles: records of this process's layout, in the arena ----

template <typename T> T *Fake(std::uintptr_t address) {
    return reinterpret_cast<T *>(address);
}

// What a sender's value and release functions saw; the user pointer leads back here.
struct Caller {
    std::map<std::string, std::u16string> wide; // field -> value; "-1": (pointer)-1
    std::map<std::string, std::string> ansi;
    std::vector<std::string> asked;
    int released = 0;
    std::vector<std::unique_ptr<std::u16string>> keptWide;
    std::vector<std::unique_ptr<std::string>> keptAnsi;
};

VelmorWideChar *VELMOR_CDECL WideValue(const VelmorWideChar *field, void *user) {
    auto &caller = *static_cast<Caller *>(user);
    const std::string name(field, field + std::char_traits<char16_t>::length(field));
    caller.asked.push_back(name);
    const auto found = caller.wide.find(name);
    if (found == caller.wide.end())
        return nullptr;
    if (found->second == u"-1")
        return reinterpret_cast<VelmorWideChar *>(std::intptr_t{-1});
    caller.keptWide.push_back(std::make_unique<std::u16string>(found->second));
    return caller.keptWide.back()->data();
}
void VELMOR_CDECL WideRelease(VelmorWideChar *, void *user) {
    ++static_cast<Caller *>(user)->released;
}
char *VELMOR_CDECL AnsiValue(const char *field, void *user) {
    auto &caller = *static_cast<Caller *>(user);
    caller.asked.push_back(field);
    const auto found = caller.ansi.find(field);
    if (found == caller.ansi.end())
        return nullptr;
    caller.keptAnsi.push_back(std::make_unique<std::string>(found->second));
    return caller.keptAnsi.back()->data();
}
void VELMOR_CDECL AnsiRelease(char *, void *user) {
    ++static_cast<Caller *>(user)->released;
}

class TitleCodesTest : public MessageCodesTest {
protected:
    void SetUp() override {
        host.titles.SetInfo(kSong, u"title", u"Tune");
        host.titles.SetInfo(kSong, u"artist", u"Band");
        host.titles.SetInfo(kSong, u"length", u"61500");
    }
    // An output buffer of chars characters, filled with 'x' so untouched memory shows.
    template <typename Char> std::uint32_t PutOutput(std::size_t chars) {
        const std::vector<Char> fill(chars, Char{'x'});
        return arena.Put(fill.data(), chars * sizeof(Char));
    }
    template <typename Char> std::basic_string<Char> Text(std::uintptr_t address, std::size_t max) {
        std::basic_string<Char> text;
        for (Char c{}; text.size() < max && arena.CopyFrom(address, &c, sizeof c) && c != Char{};
             address += sizeof c)
            text.push_back(c);
        return text;
    }
    std::uint32_t PutWideRequest(std::uint32_t file, std::uint32_t format, std::uint32_t output,
                                 std::int32_t size, bool useInfo, bool callbacks) {
        VelmorTitleRequestW r{};
        r.file = Fake<const VelmorWideChar>(file);
        r.useExtendedInfo = useInfo ? 1 : 0;
        r.format = Fake<const VelmorWideChar>(format);
        r.user = &caller;
        r.output = Fake<VelmorWideChar>(output);
        r.outputSize = size;
        r.value = callbacks ? WideValue : nullptr;
        r.release = callbacks ? WideRelease : nullptr;
        return arena.Put(&r, sizeof r);
    }

    static constexpr std::u16string_view kSong = u"C:\\Music\\Album\\song.wav";
    Caller caller;
};

TEST_F(TitleCodesTest, WideRequestsFormatThroughTheCallerThenTheFile) {
    caller.wide = {{"title", u"Called"}, {"artist", u"-1"}, {"genre", u"Line\r\nbreak"}};
    const std::uint32_t song = arena.PutWide(kSong);
    struct Case {
        const char *what;
        std::u16string_view format; // empty: null (the player's title format)
        bool useInfo;
        bool callbacks;
        std::int32_t size;
        std::u16string output;
    };
    const Case kCases[] = {
        {"default format from the file", u"", true, false, 100, u"Band - Tune"},
        {"the caller first; -1 gives no value", u"", true, true, 100, u"Called"},
        {"without file information only the names", u"%folder%/%artist%/%title%", false, false, 100,
         u"Album//"},
        {"line breaks become blanks", u"%genre%", false, true, 100, u"Line  break"},
        {"cut to the output size", u"", true, false, 5, u"Band"},
    };
    for (const Case &c : kCases) {
        const std::uint32_t format = c.format.empty() ? 0 : arena.PutWide(c.format);
        const std::uint32_t output = PutOutput<char16_t>(static_cast<std::size_t>(c.size));
        EXPECT_EQ(Code(298, PutWideRequest(song, format, output, c.size, c.useInfo, c.callbacks)),
                  0);
        EXPECT_EQ(Text<char16_t>(output, 200), c.output) << c.what;
    }
    EXPECT_EQ(caller.released, 2); // every value but -1 went back, exactly once

    // Without the title-format service: the bare file name.
    host.titles.withFormatter = false;
    const std::uint32_t output = PutOutput<char16_t>(64);
    EXPECT_EQ(Code(298, PutWideRequest(song, 0, output, 64, true, false)), 0);
    EXPECT_EQ(Text<char16_t>(output, 100), u"song.wav");
}

TEST_F(TitleCodesTest, AnsiRequestsUseTheCallerOrTheNamedFile) {
    caller.ansi = {{"title", "From caller"}, {"artist", ""}};
    const auto request = [&](std::uint32_t format, const void *fileOrUser, std::uint32_t output,
                             std::int32_t size, bool callbacks) {
        VelmorTitleRequestA r{};
        r.format = Fake<const char>(format);
        r.fileOrUser = fileOrUser;
        r.output = Fake<char>(output);
        r.outputSize = size;
        r.value = callbacks ? AnsiValue : nullptr;
        r.release = callbacks ? AnsiRelease : nullptr;
        return arena.Put(&r, sizeof r);
    };
    const std::uint32_t song = arena.PutAnsi("C:\\Music\\Album\\song.wav");
    std::uint32_t output = PutOutput<char>(64);
    EXPECT_EQ(Code(297, request(0, Fake<const void>(song), output, 64, false)), 0);
    EXPECT_EQ(Text<char>(output, 100), "Band - Tune");

    // With a value function the second field is the caller's, passed back untouched, and only
    // the caller answers (no file name to fall back on).
    output = PutOutput<char>(64);
    EXPECT_EQ(Code(297, request(arena.PutAnsi("[%artist% - ]%title%|%filename%"), &caller, output,
                                64, true)),
              0);
    EXPECT_EQ(Text<char>(output, 100), "From caller|");
    EXPECT_EQ(caller.released, 2);
    EXPECT_NE(std::find(caller.asked.begin(), caller.asked.end(), "filename"), caller.asked.end());

    // No output or no size: nothing at all; without the service: empty.
    output = PutOutput<char>(8);
    EXPECT_EQ(Code(297, request(0, Fake<const void>(song), output, 0, false)), 0);
    EXPECT_EQ(Text<char>(output, 8), "xxxxxxxx");
    host.titles.withFormatter = false;
    EXPECT_EQ(Code(297, request(0, Fake<const void>(song), output, 8, false)), 0);
    EXPECT_EQ(Text<char>(output, 8), "");
}

TEST_F(TitleCodesTest, TitleRequestsTouchOnlyMemoryTheGateGrants) {
    caller.wide = {{"title", u"Called"}};
    const std::uint32_t song = arena.PutWide(kSong);
    const std::uint32_t output = PutOutput<char16_t>(16);
    struct Case {
        const char *what;
        std::uint32_t file, format, output;
        std::int32_t size;
    };
    const Case kCases[] = {
        {"unreadable format", song, 0x7000, output, 16},
        {"unreadable file", ArenaPointers::kBase - 64, 0, output, 16},
        {"unwritable output", song, 0, ArenaPointers::kBase - 64, 16},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(Code(298, PutWideRequest(c.file, c.format, c.output, c.size, true, true)), 0)
            << c.what;
    EXPECT_TRUE(caller.asked.empty()) << "no callback runs for a refused request";
    EXPECT_EQ(Text<char16_t>(output, 16), std::u16string(16, u'x'));

    // A buffer claiming more room than the sender has: nothing beyond it is written, and what
    // does not fit is not written at all.
    const std::uintptr_t tail = arena.End() + sizeof(VelmorTitleRequestW);
    const std::uint32_t tailRecord = PutWideRequest(song, 0, tail, 1000, true, false);
    ASSERT_EQ(PutOutput<char16_t>(3), tail); // the last bytes of the sender's memory
    EXPECT_EQ(Code(298, tailRecord), 0);
    EXPECT_EQ(Text<char16_t>(tail, 3), u"");

    // A sender without pointer rights gets nothing read, called or written.
    const std::uint32_t record = PutWideRequest(song, 0, output, 16, true, true);
    arena.mayPass = false;
    arena.copies = 0;
    EXPECT_EQ(Code(298, record), 0);
    EXPECT_EQ(Code(297, record), 0);
    EXPECT_EQ(Code(851, record), 0);
    EXPECT_EQ(arena.copies, 0);
    EXPECT_TRUE(caller.asked.empty());
}

TEST_F(TitleCodesTest, PlayersOwnTitleHookAnswersFromFileInformation) {
    host.titles.SetInfo(u"http://radio/live", u"length", u"0");
    host.titles.info[{u"cda://d,1", u"type"}] = u"0";
    host.titles.SetInfo(u"C:\\untitled.wav", u"length", u"-5");
    struct Case {
        const char *what;
        std::u16string file;
        std::int32_t stream;
        std::intptr_t answer;
        std::u16string title; // "keep": the buffer as the sender left it
        std::int32_t lengthSec;
    };
    const Case kCases[] = {
        {"a file with information", std::u16string(kSong), 0, 1, u"Band - Tune", 61},
        {"a CD track: type alone is enough", u"cda://d,1", 0, 1, u"d,1", -1},
        {"no length below zero", u"C:\\untitled.wav", 0, 1, u"untitled", -1},
        {"a URL that is no stream is left to the input plug-in", u"http://radio/live", 0, 0,
         u"keep", 7},
        {"a stream playing now is answered", u"http://radio/live", 1, 1, u"live", -1},
        {"no information: emptied, answer 0", u"C:\\other.wav", 0, 0, u"", -1},
    };
    for (const Case &c : kCases) {
        std::vector<char16_t> buffer(VELMOR_TITLE_HOOK_CHARS, u'\0');
        std::copy_n(u"keep", 4, buffer.begin());
        const std::uint32_t title = arena.Put(buffer.data(), buffer.size() * sizeof(char16_t));
        VelmorTitleHookW record{Fake<const VelmorWideChar>(arena.PutWide(c.file)),
                                Fake<VelmorWideChar>(title), 7, c.stream};
        const std::uint32_t at = arena.Put(&record, sizeof record);
        EXPECT_EQ(Code(851, at), c.answer) << c.what;
        EXPECT_EQ(Text<char16_t>(title, VELMOR_TITLE_HOOK_CHARS), c.title) << c.what;
        VelmorTitleHookW after{};
        ASSERT_TRUE(arena.CopyFrom(at, &after, sizeof after));
        EXPECT_EQ(after.lengthSec, c.lengthSec) << c.what;
    }

    // Without the service the length is still taken, but no title: the chain goes on.
    host.titles.withFormatter = false;
    std::vector<char16_t> buffer(VELMOR_TITLE_HOOK_CHARS, u'\0');
    const std::uint32_t title = arena.Put(buffer.data(), buffer.size() * sizeof(char16_t));
    VelmorTitleHookW record{Fake<const VelmorWideChar>(arena.PutWide(kSong)),
                            Fake<VelmorWideChar>(title), -1, 0};
    EXPECT_EQ(Code(851, arena.Put(&record, sizeof record)), 0);

    // A title buffer shorter than the record promises is refused whole.
    host.titles.withFormatter = true;
    const std::uint32_t file = arena.PutWide(kSong);
    const std::uint32_t shortTitle = PutOutput<char16_t>(16);
    record = {Fake<const VelmorWideChar>(file), Fake<VelmorWideChar>(shortTitle), -1, 0};
    const std::uint32_t cut = arena.Put(&record, sizeof record);
    // The record itself sits after the buffer, so the buffer runs into it and then off the end.
    EXPECT_EQ(Code(851, cut), 0);
    EXPECT_EQ(Text<char16_t>(shortTitle, 16), std::u16string(16, u'x'));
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
    EXPECT_EQ(DecodeAnsiCopyData("x", kMaxCopyDataBytes + 1), std::nullopt);
    EXPECT_EQ(DecodeAnsiCopyData("abc", 2), u"ab"); // no terminator: ends with the data
    EXPECT_EQ(DecodeAnsiCopyData(std::string(kMaxEntryChars + 1, 'a').c_str(), kMaxEntryChars + 1),
              std::nullopt);
}

TEST(DecodeWideCopyData, ReadsUnalignedData) {
    unsigned char raw[8] = {0xFF};
    const char16_t text[] = u"hi";
    std::memcpy(raw + 1, text, sizeof text);
    EXPECT_EQ(DecodeWideCopyData(raw + 1, sizeof text), u"hi");
}

} // namespace
} // namespace velmor
