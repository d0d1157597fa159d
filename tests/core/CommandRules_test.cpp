// The window-free rules of the commands: jump times, the jump-to-file matcher, addresses and
// their history, the tray tip, the wheel and the skin menu.
#include "core/CommandRules.h"

#include "commands/CommandTable.h"

#include <gtest/gtest.h>

#include <limits>

namespace velmor {
namespace {

// Pins the command helpers down through literal inputs and expected results, without opening a
// window. Most tests walk a local table of cases, naming the current input in the failure message,
// and then add a few single checks. The helpers are called directly and no state passes from one
// test to the next, so a test can run alone or in any order.
TEST(CommandRules, JumpTimeReadsMinutesAndSecondsIn64Bits) {
    struct Case {
        std::u16string_view text;
        std::optional<std::int64_t> ms;
    };
    // The ceiling is the largest signed 32-bit number of milliseconds, 2147483647. 3000000:00
    // would be 180000000000 ms and is held at the ceiling, while 35791:23 gives 2147483000, just
    // below it, and must come through exact.
    constexpr std::int64_t kMost = std::numeric_limits<std::int32_t>::max();
    const Case kCases[] = {
        {u"1:30", 90000},
        {u"  2:05", 125000},
        {u"75", 75000},
        {u"3:", 3000}, // no second number: the first run is the seconds
        {u"0:0", 0},
        {u"", std::nullopt},
        {u"   ", std::nullopt},
        {u":30", std::nullopt},
        {u"x1", std::nullopt},
        // Far beyond 32 bits: never wraps to a small or negative target.
        {u"99999999999999999999:00", kMost},
        {u"3000000:00", kMost},
        {u"35791:23", 35791 * 60000LL + 23000},
    };
    for (const Case &c : kCases) {
        // Copies each 16-bit unit into a char, which keeps the text readable only because the
        // inputs in this table are plain ASCII.
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(ParseJumpTime(c.text), c.ms);
    }
    // Minutes are never carried into hours, so 6000000 ms reads 100:00. Seconds are padded to two
    // digits, and a negative time shows as zero.
    EXPECT_EQ(FormatMinutesSeconds(125000), u"2:05");
    EXPECT_EQ(FormatMinutesSeconds(6000000), u"100:00");
    EXPECT_EQ(FormatMinutesSeconds(-5), u"0:00");
}

TEST(CommandRules, JumpMatcherNeedsEveryWordWithQuotedStretches) {
    struct Case {
        std::string_view search;
        std::string_view entry;
        bool match;
    };
    // Words match in any order, in any letter case and inside longer words: "beat" is found in
    // "Beatles". A dot separates words as the dash does, so "a.b" asks for "a" and "b" separately.
    // An empty search matches any entry.
    constexpr Case kCases[] = {
        {"", "anything", true},
        {"beat", "C:\\Music\\The Beatles - Help.mp3 The Beatles - Help", true},
        {"help BEATLES", "c:\\music\\the beatles - help.mp3", true},
        {"help stones", "c:\\music\\the beatles - help.mp3", false},
        {"rock-roll", "rock and roll", true},        // '-' ends a word: "rock", "roll"
        {"\"rock-roll\"", "rock and roll", false},   // quoted: one word with the dash
        {"\"rock-roll\"", "ROCK-ROLL.mp3", true},
        {"a.b", "b then a", true},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(JumpMatcher(c.search).Matches(c.entry), c.match);
    }
    // Only the first 2079 bytes of an entry are searched.
    const std::string longEntry = std::string(kJumpEntryBytes, 'x') + "needle";
    EXPECT_FALSE(JumpMatcher("needle").Matches(longEntry));
}

TEST(CommandRules, AddressesAreCompletedAndTheHistoryMovesDown) {
    EXPECT_EQ(NormaliseAddress(u"  radio.example:8000/live  "), u"http://radio.example:8000/live");
    EXPECT_EQ(NormaliseAddress(u"https://a.example/x"), u"https://a.example/x");
    EXPECT_EQ(NormaliseAddress(u"C:\\Music\\a.mp3"), u"C:\\Music\\a.mp3");
    EXPECT_EQ(NormaliseAddress(u"   "), std::nullopt);
    EXPECT_EQ(NormaliseAddress(u""), std::nullopt);

    using List = std::vector<std::u16string>;
    EXPECT_EQ(PushRecentAddress({}, u"a", 16), (List{u"a"}));
    EXPECT_EQ(PushRecentAddress({u"a", u"b", u"c"}, u"d", 16), (List{u"d", u"a", u"b", u"c"}));
    // The old place of the same address is overwritten; the ones after it stay.
    EXPECT_EQ(PushRecentAddress({u"a", u"b", u"c"}, u"b", 16), (List{u"b", u"a", u"c"}));
    // With room for two, "d" goes in front, "a" moves down, and "b" and "c" fall off the end.
    EXPECT_EQ(PushRecentAddress({u"a", u"b", u"c"}, u"d", 2), (List{u"d", u"a"}));

    struct Case {
        std::u16string_view address;
        bool openable;
    };
    // Web addresses with a host pass in either letter case, and so do full drive and share paths
    // to an .html page. Other schemes, a bare program name, a scheme with nothing after it and an
    // address containing a quote are refused.
    constexpr Case kCases[] = {
        {u"http://help.example/velmor", true},
        {u"HTTPS://skins.example/", true},
        {u"C:\\Program Files\\Velmor\\help.html", true},
        {u"\\\\server\\share\\help.html", true},
        {u"file:///C:/Windows/system32/calc.exe", false},
        {u"calc.exe", false},
        {u"ms-settings:", false},
        {u"javascript:alert(1)", false},
        {u"http://a.example/\" --flag", false},
        {u"http://", false},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(std::string(c.address.begin(), c.address.end()));
        EXPECT_EQ(IsOpenableAddress(c.address), c.openable);
    }
}

TEST(CommandRules, TrayTipDoublesAmpersandsAndStaysWithinItsBound) {
    EXPECT_EQ(TrayTip(u"Rock & Roll"), u"Rock && Roll");
    // 127 '&' would double to 254 characters: the bound holds after doubling, in whole pairs.
    const std::u16string amps(127, u'&');
    // 63 pairs make 126 characters and a 64th would need 128. Cutting between the two halves of a
    // pair would leave a lone '&', hence the check for an even length.
    const std::u16string tip = TrayTip(amps);
    EXPECT_LE(tip.size(), kTrayTipChars);
    EXPECT_EQ(tip.size() % 2, 0u);
    EXPECT_EQ(tip, std::u16string(126, u'&'));
    // A surrogate pair at the bound is left out whole.
    std::u16string title(126, u'a');
    title += u"\U0001F3B5";
    EXPECT_EQ(TrayTip(title), std::u16string(126, u'a'));
    // Indexes 1 and 12 have icons of their own; 0 and the out-of-range 13 both fall back to 102.
    EXPECT_EQ(TrayIconResource(0), 102);
    EXPECT_EQ(TrayIconResource(1), 131);
    EXPECT_EQ(TrayIconResource(12), 262);
    EXPECT_EQ(TrayIconResource(13), 102);
}

TEST(CommandRules, WheelNotchesAndTaskbarModes) {
    struct Case {
        int delta;
        bool middle;
        int command;
        int count;
    };
    // A notch is a delta of 120. The plain wheel sends two volume commands per notch, so -240
    // gives four, while the middle button gives one seek per notch. Half a notch, 60, yields
    // command 0 with count 0.
    constexpr Case kCases[] = {
        {120, false, cmd::kVolumeUp, 2},   // one notch raises the volume by 8
        {-240, false, cmd::kVolumeDown, 4},
        {120, true, cmd::kForward5s, 1},
        {-360, true, cmd::kBack5s, 3},
        {60, false, 0, 0},
    };
    for (const Case &c : kCases) {
        const WheelCommand w = WheelCommandFor(c.delta, c.middle);
        EXPECT_EQ(w.command, c.command) << c.delta;
        EXPECT_EQ(w.count, c.count) << c.delta;
    }
    EXPECT_TRUE(PresenceFor(0).button && !PresenceFor(0).tray);
    EXPECT_TRUE(!PresenceFor(1).button && PresenceFor(1).tray);
    EXPECT_TRUE(PresenceFor(2).button && PresenceFor(2).tray);
    EXPECT_TRUE(!PresenceFor(3).button && !PresenceFor(3).tray);
    // A mode outside 0 to 3 behaves like mode 0, so a bad setting still leaves a taskbar button.
    EXPECT_TRUE(PresenceFor(7).button && !PresenceFor(7).tray);
}

TEST(CommandRules, SkinMenuPutsTheModernSkinsFirst) {
    // Seven entries become five items: the text file and "." are dropped. The directory order is
    // mixed on purpose, so the three leading skins must be moved to the front, ahead of "Abc" and
    // "Old".
    const std::vector<DirectoryEntry> entries = {
        {u"Abc", true}, {u"readme.txt", false}, {u"Big Krate.vsz", false},
        {u"Old.ZIP", false}, {u"Velmor Modern.val", false}, {u".", true}, {u"Krate", true},
    };
    const std::vector<SkinMenuItem> items = SkinMenuItems(entries);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].text, u"Velmor Modern");
    EXPECT_EQ(items[1].text, u"Krate");
    EXPECT_EQ(items[2].text, u"Big Krate");
    EXPECT_EQ(items[3].text, u"Abc");
    EXPECT_EQ(items[4].text, u"Old");
    // The menu text has no extension, so the skin name must get it back. A directory such as "Abc"
    // has none, and "Old.ZIP" returns with a lower-case ".zip", not as spelled on disk.
    EXPECT_EQ(SkinNameOf(items[0]), u"Velmor Modern.val");
    EXPECT_EQ(SkinNameOf(items[2]), u"Big Krate.vsz");
    EXPECT_EQ(SkinNameOf(items[3]), u"Abc");
    EXPECT_EQ(SkinNameOf(items[4]), u"Old.zip");
}

} // namespace
} // namespace velmor
