// Title rules: fix-ups, numbered titles and captions, the lookup chain through a scripted host,
// the tag providers, and the title messages 297, 298 and 851 with the real formatter.
#include "playlist/Titles.h"

#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velmor {
namespace {

// A host whose answers the test scripts; it records what it was asked.
class FakeHost final : public TitleHost {
public:
    TitleSettings settings;
    std::u16string playing;
    std::map<std::pair<std::u16string, std::u16string>, std::u16string> info;
    // When false, Formatter returns null, as if no title format service were registered.
    bool withService = true;
    // Hooks: answer, title written, length written.
    int32_t ansiAnswer = 0, wideAnswer = 0;
    std::string ansiTitle;
    std::u16string wideTitle;
    // Written to the record only by a hook that answers. The value -1 leaves the length unknown,
    // so the lookup has to ask the plug-in for it.
    int32_t hookLength = -1;
    // The input plug-in: takes the file, its title and length.
    bool takes = true;
    std::u16string pluginTitle;
    int32_t pluginLengthMs = -1;

    int ansiHooks = 0, wideHooks = 0, pluginCalls = 0;
    // Starts at -1, which neither stream state uses, so a test can tell a hook that saw 0 from one
    // that was not called.
    int32_t lastStream = -1;
    bool lastCurrent = false;

    TitleSettings Settings() override { return settings; }
    // Fills the record only when the scripted answer is not 0, so a declining hook leaves title
    // and length alone. The record must arrive with length -1, meaning not known yet.
    int32_t SendAnsiHook(VelmorTitleHookA &record) override {
        ++ansiHooks;
        lastStream = record.stream;
        EXPECT_EQ(record.lengthSec, -1);
        if (ansiAnswer != 0) {
            std::strcpy(record.title, ansiTitle.c_str());
            record.lengthSec = hookLength;
        }
        return ansiAnswer;
    }
    // The copy does not bring a terminating null, so one is set after it. Scripted titles must fit
    // the record's buffer with that null.
    int32_t SendWideHook(VelmorTitleHookW &record) override {
        ++wideHooks;
        lastStream = record.stream;
        if (wideAnswer != 0) {
            std::copy(wideTitle.begin(), wideTitle.end(), record.title);
            record.title[wideTitle.size()] = 0;
            record.lengthSec = hookLength;
        }
        return wideAnswer;
    }
    // Counts the call even when the plug-in refuses the file. In that case title and length stay
    // as the caller set them.
    bool InputFileInfo(std::u16string_view, bool current, std::u16string &title,
                       int32_t &lengthMs) override {
        ++pluginCalls;
        lastCurrent = current;
        if (!takes)
            return false;
        title = pluginTitle;
        lengthMs = pluginLengthMs;
        return true;
    }
    std::u16string PlayingPath() override { return playing; }
    // Needs an exact match of path and field. An entry with empty text is returned as an empty
    // string, which differs from no entry at all.
    std::optional<std::u16string> ExtendedInfo(std::u16string_view path,
                                               std::u16string_view field) override {
        const auto found = info.find({std::u16string(path), std::u16string(field)});
        if (found == info.end())
            return std::nullopt;
        return found->second;
    }
    Dispatchable *Formatter() override { return withService ? &service : nullptr; }

    // The real formatter, owned by the host. Formatter hands out its address, so the pointer is
    // good only as long as the host lives.
    TitleFormatService service;
};

TEST(Titles, FixTitleFollowsTheBits) {
    struct Case {
        const char16_t *title;
        uint8_t bits;
        const char16_t *expected;
    };
    // Bit 1 turns %20 into a space and bit 2 does the same for an underscore. In the last case the
    // underscore splits the %20 pattern, and the space that replaces it does not form a new one,
    // so 20 stays as text.
    const Case kCases[] = {
        {u"a_b%20c_%20", 3, u"a b c  "},
        {u"a_b%20c_%20", 1, u"a_b c_ "},
        {u"a_b%20c_%20", 2, u"a b%20c %20"},
        {u"a_b%20c_%20", 0, u"a_b%20c_%20"},
        {u"%2%20%", 1, u"%2 %"},
        {u"%_20", 3, u"% 20"},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(FixTitle(c.title, c.bits), std::u16string(c.expected)) << int(c.bits);
    const std::u16string longTitle(5000, u'_');
    // With a bit set the result is cut to kFixTitleChars. With no bits the title comes back whole,
    // whatever its length.
    EXPECT_EQ(FixTitle(longTitle, 2), std::u16string(kFixTitleChars, u' '));
    EXPECT_EQ(FixTitle(longTitle, 0), longTitle);
}

TEST(Titles, NumberedTitlesPadToTheEntryCount) {
    struct Case {
        std::size_t index;
        std::size_t count;
        const char16_t *expected;
    };
    // The index counts from 0 and the number shown from 1. It is padded to the digits of the entry
    // count: 150 entries give a width of 3, so the first is "  1." and the last "150.". The step
    // from 9 to 10 entries is where the first space appears.
    const Case kCases[] = {
        {0, 1, u"1. T"},       {0, 9, u"1. T"},         {0, 10, u" 1. T"},
        {8, 99, u" 9. T"},     {0, 150, u"  1. T"},     {149, 150, u"150. T"},
        {0, 9999, u"   1. T"}, {0, 10000, u"    1. T"}, {123455, 200000, u"123456. T"},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(NumberedTitle(c.index, c.count, u"T", true), std::u16string(c.expected))
            << c.index << "/" << c.count;
    EXPECT_EQ(NumberedTitle(4, 150, u"T", false), u"T");
    const std::u16string longTitle(1000, u'x');
    // The cut applies to number and title together, so a numbered title loses more of its text
    // than a plain one.
    EXPECT_EQ(NumberedTitle(0, 5, longTitle, true).size(), kEntryTitleChars);
    EXPECT_EQ(NumberedTitle(0, 5, longTitle, false).size(), kEntryTitleChars);
}

TEST(Titles, CaptionsShowNumberAndLength) {
    // A length of -1 is unknown and leaves out the brackets, while 0 is a known length and is
    // shown as 0:00.
    EXPECT_EQ(EntryCaption(0, u"Song", -1), u"1. Song");
    EXPECT_EQ(EntryCaption(11, u"Song", 0), u"12. Song - [0:00]");
    // Minutes are not split into hours: 3725 seconds are 62 minutes and 5 seconds.
    EXPECT_EQ(EntryCaption(2, u"Song", 3725), u"3. Song - [62:05]");
    EXPECT_EQ(CurrentCaption(6, u"Song"), u"7. Song");
    // A long title is cut, the length stays.
    const std::u16string caption = EntryCaption(0, std::u16string(1000, u'x'), 65);
    EXPECT_EQ(caption.size(), kEntryTitleChars);
    // The length part takes nine characters here. Room for it is kept before the title is cut, so
    // the caption ends with it at full size.
    EXPECT_EQ(caption.substr(caption.size() - 9), u" - [1:05]");
    EXPECT_EQ(CurrentCaption(0, std::u16string(1000, u'x')).size(), kEntryTitleChars);
}

TEST(TitleLookup, WithoutReadingUsesThePathOnly) {
    FakeHost host;
    struct Case {
        const char16_t *path;
        const char16_t *expected;
    };
    // The last dot after the last separator ends the name. The dot in Music.d belongs to a folder
    // and is ignored, and Song.tar.gz loses only .gz. An address with a scheme is kept whole.
    const Case kCases[] = {
        {u"C:\\Music\\Song.mp3", u"Song"},
        {u"C:\\Music\\Song", u"Song"},
        {u"C:\\Music.d\\Song.tar.gz", u"Song.tar"},
        {u"relative/name.wav", u"name"},
        {u"http://radio.example/live.mp3", u"http://radio.example/live.mp3"},
        {u"", u""},
    };
    for (const Case &c : kCases) {
        const TitleResult found = LookupTitle(host, c.path, false);
        EXPECT_EQ(found.title, std::u16string(c.expected));
        EXPECT_EQ(found.lengthSec, -1);
    }
    // The path is cut to 1023 characters before its name is taken.
    const std::u16string longPath = u"C:\\" + std::u16string(1100, u'a') + u".mp3";
    // The three characters of the drive prefix count towards the 1023, which leaves 1020 letters.
    // The extension falls behind the cut, so there is none left to remove.
    EXPECT_EQ(LookupTitle(host, longPath, false).title, std::u16string(1020, u'a'));
    EXPECT_EQ(host.ansiHooks + host.wideHooks + host.pluginCalls, 0);
}

TEST(TitleLookup, HooksOffAsksOnlyTheInputPlugin) {
    FakeHost host;
    host.settings.useExtTitles = false;
    // Both hooks would answer if asked, so the title below shows that the setting kept them out of
    // the lookup.
    host.ansiAnswer = host.wideAnswer = 1;
    host.pluginTitle = u"From\r\nplug-in";
    // Milliseconds are divided down, not rounded: 61999 gives 61 seconds.
    host.pluginLengthMs = 61999;
    const TitleResult found = LookupTitle(host, u"C:\\a.wav", true);
    EXPECT_EQ(found.title, u"From  plug-in");
    EXPECT_EQ(found.lengthSec, 61);
    EXPECT_EQ(host.ansiHooks + host.wideHooks, 0);
}

TEST(TitleLookup, HooksAnswerBeforeThePlugin) {
    struct Case {
        int32_t ansi, wide, hookLength;
        const char16_t *title;
        int32_t length;
        int wideHooks, pluginCalls;
    };
    // The ANSI hook is asked first, and the wide one only if it declines. A hook that gives a
    // title but no length sends the lookup on to the plug-in, whose 5000 ms become 5 while its
    // title is ignored. The line feed in the ANSI title turns into a space, but the tab stays.
    const Case kCases[] = {
        // the ANSI hook answers; its length is kept, else the plug-in gives it
        {1, 1, 42, u"Ansi\ttitle line", 42, 0, 0},
        {1, 0, -1, u"Ansi\ttitle line", 5, 0, 1},
        // the wide hook answers
        {0, 1, 7, u"Wide title", 7, 1, 0},
        {0, 1, -1, u"Wide title", 5, 1, 1},
        // neither: the plug-in's own title
        {0, 0, 99, u"Plug-in", 5, 1, 1},
    };
    for (const Case &c : kCases) {
        // A new host for each case, so that the call counters start from 0.
        FakeHost host;
        host.ansiAnswer = c.ansi;
        host.wideAnswer = c.wide;
        host.hookLength = c.hookLength;
        host.ansiTitle = "Ansi\ttitle\nline";
        host.wideTitle = u"Wide title";
        host.pluginTitle = u"Plug-in";
        host.pluginLengthMs = 5000;
        const TitleResult found = LookupTitle(host, u"C:\\a.wav", true);
        EXPECT_EQ(found.title, std::u16string(c.title));
        EXPECT_EQ(found.lengthSec, c.length);
        EXPECT_EQ(host.ansiHooks, 1);
        EXPECT_EQ(host.wideHooks, c.wideHooks);
        EXPECT_EQ(host.pluginCalls, c.pluginCalls);
        EXPECT_EQ(host.lastStream, 0);
    }
}

TEST(TitleLookup, FallsBackToThePath) {
    struct Case {
        bool takes;
        const char16_t *path;
        const char16_t *expected;
    };
    // A file the plug-in refuses keeps its full path as title. A file it accepts without giving a
    // title is named after the path, without folder and extension, and a stream address stays
    // whole.
    const Case kCases[] = {
        {false, u"C:\\x\\none.xyz", u"C:\\x\\none.xyz"},
        {true, u"C:\\x\\empty.wav", u"empty"},
        {true, u"http://host/stream", u"http://host/stream"},
    };
    for (const Case &c : kCases) {
        FakeHost host;
        host.takes = c.takes;
        host.pluginLengthMs = -1;
        const TitleResult found = LookupTitle(host, c.path, true);
        EXPECT_EQ(found.title, std::u16string(c.expected));
        EXPECT_EQ(found.lengthSec, -1);
    }
}

TEST(TitleLookup, EmptyPathMeansThePlayingFileWithStreamMetadata) {
    struct Case {
        const char16_t *playing;
        const char16_t *metadata; // null: not known
        int32_t stream;
    };
    // The flag needs both a stream address and known metadata that does not read as zero: 10
    // counts like 1, while 0 and an unknown value do not. A local file does not get the flag even
    // when its metadata says 1.
    const Case kCases[] = {
        {u"http://radio/live", u"1", 1}, {u"http://radio/live", u"10", 1},
        {u"http://radio/live", u"0", 0}, {u"http://radio/live", nullptr, 0},
        {u"C:\\local.wav", u"1", 0},
    };
    for (const Case &c : kCases) {
        FakeHost host;
        host.playing = c.playing;
        // A null pointer cannot be assigned to a string. Leaving the entry out makes the host
        // answer that the field is not known.
        if (c.metadata != nullptr)
            host.info[{c.playing, u"streammetadata"}] = c.metadata;
        host.pluginTitle = u"Now";
        EXPECT_EQ(LookupTitle(host, u"", true).title, u"Now");
        EXPECT_EQ(host.lastStream, c.stream);
        // An empty path stands for the playing file, so the plug-in must be told that it is asked
        // about the current one.
        EXPECT_TRUE(host.lastCurrent);
    }
    // The same path given explicitly never carries the stream flag but is still current.
    FakeHost host;
    host.playing = u"http://radio/live";
    host.info[{host.playing, u"streammetadata"}] = u"1";
    (void)LookupTitle(host, host.playing, true);
    // Only an empty path lets the lookup ask about stream metadata. Whether the file is current is
    // decided by comparing the path with the playing one.
    EXPECT_EQ(host.lastStream, 0);
    EXPECT_TRUE(host.lastCurrent);
    // Nothing playing and no path: nothing to look up.
    FakeHost idle;
    EXPECT_EQ(LookupTitle(idle, u"", true).title, u"");
    EXPECT_EQ(idle.ansiHooks + idle.pluginCalls, 0);
}

TEST(TitleLookup, PlayerTitleSourceUsesTheSettings) {
    FakeHost host;
    // Only bit 1 is set, so %20 becomes a space and the underscore stays.
    host.settings.fixTitles = 1;
    PlayerTitleSource source(host);
    EXPECT_EQ(source.FixTitle(u"a_b%20c"), u"a_b c");
    host.pluginTitle = u"P";
    host.pluginLengthMs = 2000;
    const TitleSource::Info info = source.LookupTitle(u"C:\\a.wav", true);
    EXPECT_EQ(info.title, u"P");
    EXPECT_EQ(info.lengthSeconds, 2);
}

// ---- the built-in tag provider and code 851 ----

const std::u16string kTaggedFile = u"C:\\Music\\Album\\01_song.wav";

// The fields cover the special cases the tests need: a line break inside the title, a genre that
// is known but empty, a length in milliseconds, and a comment long enough to be cut.
void AddTags(FakeHost &host) {
    const std::u16string &file = kTaggedFile;
    host.info[{file, u"artist"}] = u"Artist";
    host.info[{file, u"title"}] = u"Title\r\nTwo";
    host.info[{file, u"track"}] = u"3";
    host.info[{file, u"genre"}] = u"";
    host.info[{file, u"length"}] = u"185500";
    host.info[{file, u"comment"}] = std::u16string(3000, u'c');
}

TEST(FileTagProvider, AnswersFromPathAndExtendedInfo) {
    FakeHost host;
    AddTags(host);
    // The lambda keeps a reference to the host, so the host has to outlive the provider.
    FileTagProvider provider(
        [&host](std::u16string_view p, std::u16string_view f) { return host.ExtendedInfo(p, f); });
    const std::u16string file = u"C:\\Music\\Album\\01_song.wav";
    struct Case {
        const char16_t *file;
        const char16_t *field;
        const char16_t *expected; // null: no value
    };
    // The file name and folder come from the path, and a doubled separator does not make an empty
    // folder name. The field tracknumber is answered from the extended field track. An empty genre
    // counts as no value, like a field nobody knows.
    const Case kCases[] = {
        {file.c_str(), u"filename", file.c_str()},
        {file.c_str(), u"folder", u"Album"},
        {u"C:\\Music\\Album\\\\x.wav", u"folder", u"Album"},
        {u"x.wav", u"folder", nullptr},
        {file.c_str(), u"tracknumber", u"3"},
        {file.c_str(), u"artist", u"Artist"},
        {file.c_str(), u"genre", nullptr},
        {file.c_str(), u"unknown", nullptr},
        {u"", u"filename", nullptr},
    };
    for (const Case &c : kCases) {
        const std::optional<std::u16string> value = provider.Value(c.file, c.field);
        if (c.expected == nullptr)
            EXPECT_FALSE(value.has_value());
        else
            EXPECT_EQ(value.value_or(u"<none>"), std::u16string(c.expected));
    }
    // The comment has 3000 characters and the folder name below 400. Each is cut to its own limit
    // rather than dropped.
    EXPECT_EQ(provider.Value(file, u"comment")->size(), kTagValueChars);
    EXPECT_EQ(provider.Value(u"C:\\" + std::u16string(400, u'd') + u"\\x", u"folder")->size(),
              kFolderChars);
}

TEST(TitleHook, PlayerAnswersFromExtendedInfo) {
    FakeHost host;
    AddTags(host);
    // Square brackets mark a part that disappears when its field has no value. They are not
    // printed, so the folder shows without them.
    host.settings.format = u"[%artist% - ]%title% #%tracknumber% [%folder%]";
    // The question marks leave no null in the buffer beforehand, so the end of the title must come
    // from the hook's own terminator.
    std::vector<char16_t> title(VELMOR_TITLE_HOOK_CHARS, u'?');
    VelmorTitleHookW record{u"C:\\Music\\Album\\01_song.wav", title.data(), -1, 0};
    EXPECT_EQ(AnswerTitleHook(host, record), 1);
    EXPECT_EQ(std::u16string(title.data()), u"Artist - Title  Two #3 Album");
    // The extended length of 185500 milliseconds gives whole seconds.
    EXPECT_EQ(record.lengthSec, 185);
}

TEST(TitleHook, PlayerDeclinesWhatItCannotAnswer) {
    struct Case {
        const char16_t *file;
        int32_t stream;
        bool service;
        const char16_t *length; // extended "length"; null: unknown
        const char16_t *type;   // extended "type"; null: unknown
        int32_t answer;
        int32_t lengthSec;
        bool touched; // output emptied and length reset
    };
    // A stream without the flag and an empty path are turned down before the record is touched, so
    // length 99 and the old title stay. Later failures have already emptied the title and set the
    // length: without the service a.wav still gets its 5 seconds. A known type or length is enough
    // for an answer, even length 0, which is reported as -1.
    const Case kCases[] = {
        {u"http://radio/live", 0, true, u"1000", nullptr, 0, 99, false},
        {u"http://radio/live", 1, true, u"1000", nullptr, 1, 1, true},
        {u"CDA://1,2", 0, true, nullptr, u"0", 1, -1, true},
        {u"C:\\none.xyz", 0, true, nullptr, nullptr, 0, -1, true},
        {u"C:\\a.wav", 0, false, u"5000", nullptr, 0, 5, true},
        {u"C:\\a.wav", 0, true, u"0", nullptr, 1, -1, true},
        {u"", 0, true, u"5000", nullptr, 0, 99, false},
    };
    for (const Case &c : kCases) {
        FakeHost host;
        host.withService = c.service;
        host.settings.format = u"$filepart(%filename%)";
        if (c.length != nullptr)
            host.info[{c.file, u"length"}] = c.length;
        if (c.type != nullptr)
            host.info[{c.file, u"type"}] = c.type;
        char16_t title[VELMOR_TITLE_HOOK_CHARS] = {u'o', u'l', u'd', 0};
        VelmorTitleHookW record{c.file, title, 99, c.stream};
        EXPECT_EQ(AnswerTitleHook(host, record), c.answer) << std::string(c.file, c.file + 4);
        EXPECT_EQ(record.lengthSec, c.lengthSec);
        // The first letter of the old title serves as the marker. None of the titles written by
        // the cases starts with an o, so it is still there only when the output was left alone.
        EXPECT_EQ(title[0] == u'o', !c.touched);
    }
}

// ---- code 298 ----

struct Caller {
    // The map holds plain pointers and does not own the text. The strings behind them must live,
    // unchanged, until the formatting is done.
    std::map<std::u16string, VelmorWideChar *> answers; // field -> value, null or (ptr)-1
    std::vector<std::u16string> released;
};

// The user pointer comes back as it was put into the request. A field missing from the map gives
// null, which lets the request go on to the file's own information.
VelmorWideChar *VELMOR_CDECL CallerValue(const VelmorWideChar *field, void *user) {
    auto *caller = static_cast<Caller *>(user);
    const auto found = caller->answers.find(field);
    return found == caller->answers.end() ? nullptr : found->second;
}

// Copies the text of the value, so a test can tell which values came back and in which order.
void VELMOR_CDECL CallerRelease(VelmorWideChar *value, void *user) {
    static_cast<Caller *>(user)->released.emplace_back(value);
}

// The second way to have no value. Null means the caller does not know the field and the file may
// be asked; -1 means the field is empty and the search ends there.
VelmorWideChar *const kNoValue = reinterpret_cast<VelmorWideChar *>(intptr_t{-1});

TEST(TitleRequest, WideAsksTheCallerFirst) {
    FakeHost host;
    AddTags(host);
    // Both strings outlive the requests, since the caller hands out pointers into them. The data
    // of the empty one points to a terminating null, so it is a valid empty value and not null.
    std::u16string own = u"Mine", blank;
    Caller caller;
    caller.answers[u"artist"] = own.data();
    caller.answers[u"title"] = kNoValue;
    caller.answers[u"genre"] = blank.data();
    struct Case {
        int32_t useInfo;
        const char16_t *format;
        const char16_t *expected;
    };
    // The artist comes from the caller. The title stays empty because of -1, and the genre because
    // an empty text is an answer too, though the file has a title. The track is null at the
    // caller, so it is read from the file only when useInfo is 1. Folder and file name need no
    // extended information and work either way.
    const Case kCases[] = {
        {1, u"%artist%|%title%|%genre%|%track%|%folder%", u"Mine|||3|Album"},
        {0, u"%artist%|%title%|%genre%|%track%|%folder%", u"Mine||||Album"},
        {0, u"$filepart(%filename%)", u"01_song"},
    };
    for (const Case &c : kCases) {
        caller.released.clear();
        char16_t output[64];
        const VelmorTitleRequestW request{u"C:\\Music\\Album\\01_song.wav",
                                          c.useInfo,
                                          c.format,
                                          &caller,
                                          output,
                                          64,
                                          CallerValue,
                                          CallerRelease};
        FormatTitleRequest(host, request);
        EXPECT_EQ(std::u16string(output), std::u16string(c.expected));
    }
    // Each value other than null and -1 goes back to the caller, empty ones too.
    caller.released.clear();
    char16_t output[64];
    const VelmorTitleRequestW request{
        u"C:\\x.wav", 0, u"%artist%%genre%%title%", &caller, output, 64, CallerValue,
        CallerRelease};
    FormatTitleRequest(host, request);
    // The values are released in the order the format reads them. The title's -1 is missing from
    // the list, as it points to no memory.
    EXPECT_EQ(caller.released, (std::vector<std::u16string>{u"Mine", u""}));
}

TEST(TitleRequest, WideWithoutServiceOrOutput) {
    FakeHost host;
    AddTags(host);
    host.withService = false;
    char16_t output[8] = {u'x'};
    // Without the service the name from the path serves as title. Eight characters include the
    // null, so "long name" keeps seven.
    VelmorTitleRequestW request{
        u"C:\\Music\\long name.wav", 1, nullptr, nullptr, output, 8, nullptr, nullptr};
    FormatTitleRequest(host, request);
    EXPECT_EQ(std::u16string(output), u"long na");
    // Null format means the player's format.
    host.withService = true;
    host.settings.format = u"<$upper(%artist%)>";
    char16_t wide[32];
    // Both functions are null and useInfo is 1, so the artist can only come from the file's
    // extended information.
    request = {u"C:\\Music\\Album\\01_song.wav", 1, nullptr, nullptr, wide, 32, nullptr, nullptr};
    FormatTitleRequest(host, request);
    EXPECT_EQ(std::u16string(wide), u"<ARTIST>");
    // No output or size: untouched.
    wide[0] = u'k';
    request.outputSize = 0;
    FormatTitleRequest(host, request);
    EXPECT_EQ(wide[0], u'k');
}

// ---- code 297 ----

struct AnsiCaller {
    std::vector<std::string> asked, released;
    // Converted at run time, because the bytes of these letters depend on the ANSI code page. The
    // release check below compares with the same bytes.
    std::string artist = WideToAnsi(u"Ария");
};

// Gives the three possible answers: a pointer into the caller's own string for artist, -1 for
// title, and null for the rest.
char *VELMOR_CDECL AnsiValue(const char *field, void *user) {
    auto *caller = static_cast<AnsiCaller *>(user);
    caller->asked.emplace_back(field);
    if (std::strcmp(field, "artist") == 0)
        return caller->artist.data();
    if (std::strcmp(field, "title") == 0)
        return reinterpret_cast<char *>(intptr_t{-1});
    return nullptr;
}

void VELMOR_CDECL AnsiRelease(char *value, void *user) {
    static_cast<AnsiCaller *>(user)->released.emplace_back(value);
}

TEST(TitleRequest, AnsiUsesTheCallerOrTheFile) {
    FakeHost host;
    AddTags(host);
    AnsiCaller caller;
    char output[32] = {};
    // With a value function the second field is the user pointer and no file is named. Title and
    // file name thus have nothing to fall back on, and their bracketed parts vanish, leaving only
    // the two dashes.
    VelmorTitleRequestA request{
        "[%artist%]-[%title%]-[%filename%]", &caller, output, 32, AnsiValue, AnsiRelease};
    FormatTitleRequest(host, request);
    EXPECT_EQ(AnsiToWide(output), u"Ария--");
    // Only the artist was a real pointer, so it is the one value to be released.
    EXPECT_EQ(caller.released, (std::vector<std::string>{caller.artist}));
    // Without a value function the second field names the file.
    request = {"%artist%: %title%", "C:\\Music\\Album\\01_song.wav", output, 32, nullptr, nullptr};
    FormatTitleRequest(host, request);
    EXPECT_STREQ(output, "Artist: Title  Two");
    // Cut to the byte size.
    request.outputSize = 5;
    FormatTitleRequest(host, request);
    // The size counts bytes with the terminating null, so four letters fit into 5.
    EXPECT_STREQ(output, "Arti");
    // Without the service the output is emptied.
    host.withService = false;
    // Back to the full size, so the empty text below comes from the missing service and not from
    // the small buffer.
    request.outputSize = 32;
    FormatTitleRequest(host, request);
    EXPECT_STREQ(output, "");
}

} // namespace
} // namespace velmor
