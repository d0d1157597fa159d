// The command-line parser, the entry tokenizer and the burner argument.
#include "core/CommandLine.h"

#include "base/Text.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

// Gives gtest something it can stream, since a narrow ostream has no output operator for
// std::u16string_view.
std::string Narrow(std::u16string_view text) {
    return Utf16ToUtf8(text);
}

// Rows are positional and stop at the last value that differs from its default, so a new field
// belongs at the end or the existing rows shift their meaning.
struct ParseCase {
    std::u16string_view text;
    CommandAction action;
    std::u16string_view remaining;
    bool add = false;
    bool bookmark = false;
    bool newInstance = false;
    bool skipSetup = false;
    RegisterFlags reg = 0;
};

// Switch names match in any letter case, but the letters after /REG= do not: "/REG=avz" sets only
// kRegRequested. A second /REG= replaces the first, so "/REG=A /REG=V" loses the audio flag.
// /WATCHER matches as a prefix, unlike /NEW and /ADD. Parsing stops at the first token that is not
// a switch, which is why "-embeddingX a" and "a /CLOSE" come back whole.
constexpr ParseCase kParseCases[] = {
    {u"", CommandAction::None, u""},
    {u"   ", CommandAction::None, u""},
    {u"a.mp3 b.mp3", CommandAction::None, u"a.mp3 b.mp3"},
    // The remaining text is kept byte for byte, quotes and blanks included.
    {u"  \"c:\\my music\\a.mp3\"  /ADD", CommandAction::None, u"\"c:\\my music\\a.mp3\"  /ADD"},
    {u"/ADD a.mp3", CommandAction::None, u"a.mp3", true},
    {u"/add /Bookmark x", CommandAction::None, u"x", true, true},
    {u"/NEW", CommandAction::None, u"", false, false, true},
    // Word switches need a blank or the end after the name.
    {u"/NEWS a", CommandAction::None, u"a"},
    {u"/ADDx a", CommandAction::None, u"a"},
    {u"/NOREG /NEW\tfile", CommandAction::None, u"file", false, false, true, true},
    {u"-embedding a", CommandAction::None, u"a"},
    {u"-embeddingX a", CommandAction::None, u"-embeddingX a"},
    // Unknown "/" tokens are skipped whole, quotes honoured.
    {u"/FOO=\"a b\" c", CommandAction::None, u"c"},
    {u"/REG=AVS", CommandAction::None, u"", false, false, false, false,
     kRegRequested | kRegAudio | kRegVideo | kRegSetupNow},
    {u"/REG=avz", CommandAction::None, u"", false, false, false, false, kRegRequested},
    {u"/reg=CNDL x", CommandAction::None, u"x", false, false, false, false,
     kRegRequested | kRegCdPlayer | kRegSetupNextStart | kRegFolderVerbs | kRegPlaylistTypes},
    {u"/REG=A /REG=V", CommandAction::None, u"", false, false, false, false,
     kRegRequested | kRegVideo},
    {u"/?", CommandAction::Help, u""},
    {u"/?x a", CommandAction::None, u"a"},
    {u"/UNREG", CommandAction::Unreg, u""},
    {u"/DELM3U", CommandAction::DelM3u, u""},
    {u"/CLOSE", CommandAction::Close, u""},
    {u"/KILL", CommandAction::Kill, u""},
    {u"/DOREG", CommandAction::DoReg, u""},
    {u"/WATCHER", CommandAction::Watcher, u""},
    {u"/WATCHERfoo bar", CommandAction::Watcher, u""},
    {u"/RETURN=7", CommandAction::Return, u""},
    // An ending switch ends the parse: later switches are not looked at.
    {u"/ADD /CLOSE /NEW a", CommandAction::Close, u"", true},
    {u"/KILL /RETURN=3", CommandAction::Kill, u""},
    {u"a /CLOSE", CommandAction::None, u"a /CLOSE"},
};

// Every option is compared in every row, so a row also shows that switches it does not name stay
// off. For an ending switch the remaining text is empty, yet options set before it are kept, as
// "/ADD /CLOSE /NEW a" shows.
TEST(CommandLine, ParseTable) {
    for (const ParseCase &c : kParseCases) {
        SCOPED_TRACE(Narrow(c.text));
        const CommandLineResult r = ParseCommandLine(c.text);
        EXPECT_EQ(r.action, c.action);
        EXPECT_EQ(Narrow(r.remaining), Narrow(c.remaining));
        EXPECT_EQ(r.options.addMode, c.add);
        EXPECT_EQ(r.options.bookmarkMode, c.bookmark);
        EXPECT_EQ(r.options.newInstance, c.newInstance);
        EXPECT_EQ(r.options.skipSetup, c.skipSetup);
        EXPECT_EQ(r.options.registerFlags, c.reg);
    }
}

// The number may follow blanks or stand in quotes. Text without a number gives 0, and a value too
// large for an int stops at 2147483647 instead of wrapping.
TEST(CommandLine, ReturnCodes) {
    struct Case {
        std::u16string_view text;
        int code;
    };
    static constexpr Case kCases[] = {
        {u"/RETURN=7", 7},
        {u"/return= 42 ignored", 42},
        {u"/RETURN=\"12\"", 12},
        {u"/RETURN=-3", -3},
        {u"/RETURN=abc", 0},
        {u"/RETURN=", 0},
        {u"/RETURN=99999999999999999999", 2147483647},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(Narrow(c.text));
        const CommandLineResult r = ParseCommandLine(c.text);
        EXPECT_EQ(r.action, CommandAction::Return);
        EXPECT_EQ(r.returnCode, c.code);
    }
    // Only 39 characters are read: a 40th digit is cut.
    EXPECT_EQ(ParseCommandLine(u"/RETURN=" + std::u16string(39, u'0') + u"1").returnCode, 0);
    // With 38 zeros the 1 is the 39th character, the last one read.
    EXPECT_EQ(ParseCommandLine(u"/RETURN=" + std::u16string(38, u'0') + u"1").returnCode, 1);
}

// Directory arguments lose trailing blanks and backslashes, even inside quotes. A backslash before
// the closing quote does not escape it, unlike in the C runtime's argument rules, so "D:\Lists\"
// ends where it seems to.
TEST(CommandLine, PathOverrides) {
    const CommandLineResult r =
        ParseCommandLine(u"/CONFIG=my.ini /inidir=\"C:\\My Settings\\ \" /M3UDIR= \"D:\\Lists\\\" "
                         u"/CLASS=Other a.mp3");
    EXPECT_EQ(r.overrides.iniFile, "my.ini");
    EXPECT_EQ(r.overrides.iniDir, "C:\\My Settings");
    EXPECT_EQ(r.overrides.m3uDir, u"D:\\Lists");
    EXPECT_EQ(r.overrides.className, u"Other");
    EXPECT_EQ(Narrow(r.remaining), "a.mp3");

    // Cyrillic in /CONFIG= goes to the ANSI code page.
    EXPECT_EQ(ParseCommandLine(u"/CONFIG=\u0444.ini").overrides.iniFile, "\xF4.ini");
    // An empty argument names nothing.
    const CommandLineResult empty = ParseCommandLine(u"/CLASS=\"\" /CONFIG=");
    // An unset value lets the next source decide; for the class name that is paths.ini and then
    // the default.
    EXPECT_FALSE(empty.overrides.iniFile);
    EXPECT_FALSE(empty.overrides.className);
    // Blanks before an argument are skipped, so a bare switch takes the next token.
    EXPECT_EQ(ParseCommandLine(u"/CONFIG= /CLASS=x").overrides.iniFile, "/CLASS=x");
}

// Each kept switch is followed by exactly one blank, whatever stood between them before: the two
// blanks after /CLASS=x become one. The result can therefore be put straight in front of more
// text. File names are not part of it.
TEST(CommandLine, RestartSwitchesKeepWhatARestartedPlayerNeeds) {
    struct Case {
        std::u16string_view text;
        std::u16string_view switches;
    };
    static constexpr Case kCases[] = {
        {u"a.mp3", u""},
        // Written as they were, quotes and an argument after blanks included.
        {u"/CLASS=x  /CONFIG= \"C:\\my dir\\v.ini\" /ADD a.mp3",
         u"/CLASS=x /CONFIG= \"C:\\my dir\\v.ini\" /ADD "},
        {u"/inidir=\"C:\\s\" /M3UDIR=D:\\l /BOOKMARK /NOREG x",
         u"/inidir=\"C:\\s\" /M3UDIR=D:\\l /BOOKMARK /NOREG "},
        // The restart adds /NEW itself, a repeated /REG=S would run the setup again, and
        // unknown tokens meant nothing the first time either.
        {u"/NEW /REG=S -embedding /FOO=1 /ADD a", u"/ADD "},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(Narrow(ParseCommandLine(c.text).restartSwitches), Narrow(c.switches))
            << Narrow(c.text);
}

// The caps limit what is stored, not what is consumed, so an overlong argument cannot spill its
// tail into the remaining text.
TEST(CommandLine, ArgumentCaps) {
    const std::u16string longName(2000, u'x');
    const CommandLineResult cls = ParseCommandLine(u"/CLASS=" + longName + u" rest");
    EXPECT_EQ(cls.overrides.className->size(), kClassNameMax);
    EXPECT_EQ(Narrow(cls.remaining), "rest"); // the cut part is still skipped

    const CommandLineResult config = ParseCommandLine(u"/CONFIG=" + longName);
    EXPECT_EQ(config.overrides.iniFile->size(), kIniFileMax);

    const CommandLineResult burn = ParseCommandLine(u"/BURN=" + longName);
    EXPECT_EQ(burn.action, CommandAction::Burn);
    EXPECT_EQ(burn.argument.size(), kArgumentMax);

    // A cut never leaves half a surrogate pair.
    std::u16string pairs;
    // Each note takes two UTF-16 units, 80 in all. The expected kClassNameMax - 1 holds only while
    // that limit is odd and below 80; an even limit would fall between two pairs and be filled
    // completely.
    for (int i = 0; i < 40; ++i)
        pairs += u"\U0001F3B5";
    const auto cut = ParseCommandLine(u"/CLASS=" + pairs).overrides.className;
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), kClassNameMax - 1);
    // A lone surrogate has no valid UTF-8 form, so text that survives the trip there and back
    // should hold whole pairs only.
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(*cut)), *cut);
}

// The quotes go, but the blanks and commas inside them stay for ParseBurnArgument to split. /BURN=
// ends the parse, so the /NEW behind it has no effect.
TEST(CommandLine, BurnArgumentKeepsQuotedBlanks) {
    const CommandLineResult r = ParseCommandLine(u"/BURN=\"E,C:\\a b.m3u,123\" /NEW");
    EXPECT_EQ(r.action, CommandAction::Burn);
    EXPECT_EQ(Narrow(r.argument), "E,C:\\a b.m3u,123");
    EXPECT_FALSE(r.options.newInstance);
}

// The program name has to go before ParseCommandLine runs, because that stops at the first token
// that is not a switch and would return the whole line as remaining text. Quotes may open in the
// middle of the name: x"a b"c is one token, and the rest is "d".
TEST(CommandLine, SkipProgramName) {
    struct Case {
        std::u16string_view line;
        std::u16string_view rest;
    };
    static constexpr Case kCases[] = {
        {u"velmor.exe /ADD a", u"/ADD a"},
        {u"\"C:\\Program Files\\Velmor\\Velmor.exe\"  a.mp3", u"a.mp3"},
        {u"\"C:\\Program Files\\Velmor\\Velmor.exe\"", u""},
        {u"x\"a b\"c d", u"d"},
        {u"", u""},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(Narrow(SkipProgramName(c.line)), Narrow(c.rest)) << Narrow(c.line);
}

// A quote only switches whether blanks separate, and it may stand anywhere in a token, so pre"fix
// mid"post is one entry. An empty pair of quotes yields no entry, and an unterminated quote runs
// to the end of the text.
TEST(CommandLine, SplitEntries) {
    struct Case {
        std::u16string_view text;
        std::vector<std::u16string> entries;
    };
    const Case kCases[] = {
        {u"", {}},
        {u"a.mp3  b.mp3\t c", {u"a.mp3", u"b.mp3", u"c"}},
        {u"\"C:\\My Music\\a.mp3\" http://x/y", {u"C:\\My Music\\a.mp3", u"http://x/y"}},
        {u"pre\"fix mid\"post", {u"prefix midpost"}},
        {u"\"\" a", {u"a"}},
        {u"\"unterminated quote", {u"unterminated quote"}},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(SplitEntries(c.text), c.entries) << Narrow(c.text);
}

TEST(CommandLine, SplitEntriesTakesTheWholeTextAndDropsOverlongTokens) {
    // Fourteen files in a folder with a long name: far beyond 1039 characters in all.
    const std::u16string folder = u"C:\\" + std::u16string(120, u'd') + u"\\";
    std::u16string text;
    std::vector<std::u16string> files;
    // The folder has 124 characters and each name 10, so a quoted entry with its blank takes 137
    // and the fourteen together 1918.
    for (int i = 0; i < 14; ++i) {
        files.push_back(folder + u"song " + std::u16string(1, char16_t(u'a' + i)) + u".wav");
        text += u"\"" + files.back() + u"\" ";
    }
    ASSERT_GT(text.size(), 1500u);
    EXPECT_EQ(SplitEntries(text), files);

    // One token may hold the playlist's whole path limit; a longer one would be cut into
    // another file's name, so it is left out and the entries around it stay.
    const std::u16string longest(kEntryMax, u'a');
    const std::u16string tooLong(kEntryMax + 1, u'b');
    // The overlong token appears bare and in quotes, and both are dropped, while the one of
    // exactly kEntryMax characters is kept.
    EXPECT_EQ(SplitEntries(u"x " + longest + u" " + tooLong + u" \"" + tooLong + u"\" y"),
              (std::vector<std::u16string>{u"x", longest, u"y"}));
}

// FormatBookmarkForm and ParseBookmarkForm are a pair: the first leaves quotes in place and the
// second removes them, so a quoted path survives the round trip without its quotes.
TEST(CommandLine, BookmarkForm) {
    EXPECT_EQ(Narrow(FormatBookmarkForm(u"\"a b.mp3\"")), "/BOOKMARK \"a b.mp3\"");
    // The prefix "/BOOKMARK " has 10 characters, and the path after it is cut to 259.
    EXPECT_EQ(FormatBookmarkForm(std::u16string(400, u'x')).size(), 10u + 259u);

    struct Case {
        std::u16string_view text;
        std::optional<std::u16string> path;
    };
    // An unquoted path runs to the end of the text, blanks included, while a quoted one ends at
    // its closing quote and the rest is ignored. An empty path means the form was there without a
    // path; nullopt means the text is not in this form at all.
    const Case kCases[] = {
        {u"/BOOKMARK C:\\a b.mp3", u"C:\\a b.mp3"},
        {u"/BOOKMARK \"C:\\a b.mp3\" trailing", u"C:\\a b.mp3"},
        {u"/BOOKMARK \"open", u"open"},
        {u"/BOOKMARK", u""},
        {u"a.mp3", std::nullopt},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(ParseBookmarkForm(c.text), c.path) << Narrow(c.text);
    EXPECT_EQ(ParseBookmarkForm(FormatBookmarkForm(u"\"x y.mp3\"")), u"x y.mp3");
}

// The argument is a drive letter, a playlist path and a window number, separated by commas. The
// first comma ends the drive and the last one starts the number, so a path may hold commas itself:
// "e,C:\a,b.m3u,0" gives C:\a,b.m3u. A lower-case drive letter is raised.
TEST(CommandLine, BurnArgument) {
    struct Case {
        std::string_view arg;
        int result;
        char drive;
        std::u16string_view playlist;
        std::uintptr_t window;
    };
    // An empty number after the last comma counts as 0, but without that comma the path is
    // rejected, as in "E,C:\list.m3u".
    static constexpr Case kCases[] = {
        {"E,C:\\t\\list.m3u,1234", kBurnOk, 'E', u"C:\\t\\list.m3u", 1234},
        {"e,C:\\a,b.m3u,0", kBurnOk, 'E', u"C:\\a,b.m3u", 0},
        {"F,C:\\list.m3u,", kBurnOk, 'F', u"C:\\list.m3u", 0},
        {"G,\xF4.m3u,5", kBurnOk, 'G', u"\u0444.m3u", 5},
        {"", kBurnBadCommandLine, 0, u"", 0},
        {"1,C:\\list.m3u,5", kBurnBadDrive, 0, u"", 0},
        {"E,C:\\list.m3u", kBurnBadPlaylistPath, 'E', u"", 0},
        {"E", kBurnBadPlaylistPath, 'E', u"", 0},
        {"E,,5", kBurnBadPlaylistPath, 'E', u"", 0},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(std::string(c.arg));
        const BurnRequest r = ParseBurnArgument(c.arg);
        EXPECT_EQ(r.result, c.result);
        // The drive is read before the path, so it is already set when the path is rejected. For
        // the other errors the 0 in the table is only a filler and is not compared.
        if (c.result == kBurnOk || c.result == kBurnBadPlaylistPath) {
            EXPECT_EQ(r.drive, c.drive);
        }
        // Playlist and window are compared only on success.
        if (c.result == kBurnOk) {
            EXPECT_EQ(Narrow(r.playlist), Narrow(c.playlist));
            EXPECT_EQ(r.window, c.window);
        }
    }
}

} // namespace
} // namespace velmor
