// Choosing an input module for a path, and the extension list, open-file filter and
// identification suffix built from the modules.
#include "host/InputMatch.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace velmor {
namespace {

struct FakeModule {
    std::vector<InputExtensionGroup> groups;
    std::u16string claims; // claims paths containing this text (empty: none)
    bool present = true;
};

class FakeModules final : public InputModuleSet {
public:
    explicit FakeModules(std::vector<FakeModule> modules) : modules_(std::move(modules)) {}

    std::size_t Count() const override { return modules_.size(); }
    bool Present(std::size_t i) const override { return modules_[i].present; }
    bool Claims(std::size_t i, std::u16string_view path) override {
        claimCalls.push_back({i, std::u16string(path)});
        const std::u16string &claims = modules_[i].claims;
        return !claims.empty() && path.find(claims) != std::u16string_view::npos;
    }
    const std::vector<InputExtensionGroup> &Groups(std::size_t i) const override {
        return modules_[i].groups;
    }

    std::vector<std::pair<std::size_t, std::u16string>> claimCalls;

private:
    std::vector<FakeModule> modules_;
};

// Registry: 0 "mp3;mp2" + "wav", 1 "ogg" claiming "stream:", 2 emptied, 3 "OGG;flac",
// 4 "mp3" and a long token, 5 a Cyrillic extension (code page 1251).
FakeModules Registry() {
    return FakeModules({
        {{{"mp3;mp2", "MPEG audio"}, {"wav", "Wave"}}, u"", true},
        {{{"ogg", "Ogg Vorbis"}}, u"stream:", true},
        {{{"xm;it", "Tracker"}}, u"", false},
        {{{"OGG;flac", "Lossless"}}, u"", true},
        {{{"mp3", "Other MPEG"}, {"verylongextension1", "Long"}}, u"", true},
        {{{"\xD4\xCB", "Cyrillic"}}, u"", true},
    });
}

TEST(FindInputModule, ChoosesByClaimThenExtension) {
    struct Case {
        std::u16string_view path;
        int expected;
    };
    static constexpr Case kCases[] = {
        {u"C:\\music\\a.mp3", 0},
        {u"C:\\music\\A.MP2", 0},               // case-insensitive
        {u"C:\\music\\b.wav", 0},               // second group
        {u"C:\\music\\c.ogg", 1},               // first module listing it
        {u"C:\\music\\d.flac", 3},              // emptied slot 2 is skipped
        {u"C:\\music\\e.xm", 0},                // only the emptied slot lists it: default
        {u"C:\\music\\stream:x.flac", 1},       // a claim beats the extension
        {u"C:\\dir.ogg\\noext", 0},             // a dot before the last "\" is no extension
        {u"C:\\music\\f.unknown", 0},           // default extension mp3
        {u"http://host/s.ogg?sid=1&x=2", 1},    // query cut at "?"
        {u"http://host/a.flac?f=x.php&t=1", 3}, // extension after the query has "&"
        {u"http://host/a.php?f=x.flac&t=1", 0}, // php before the query: default
        {u"http://host/live", 0},               // no extension: default
        {u"http://host/live?x.ogg", 1},         // extension found, no query chars
        {u"audit://x.mp3", -1},                 // never a module
        {u"AUDIT://x.mp3", -1},
        {u"C:\\music\\g.verylongextension1", 0}, // tokens cut at 14: no match, default mp3
        {u"C:\\music\\\u0416.\u0444\u043B", 5},  // Cyrillic letters fold too
    };
    for (const Case &c : kCases) {
        FakeModules modules = Registry();
        EXPECT_EQ(FindInputModule(modules, c.path, nullptr, "mp3").index, c.expected)
            << std::string(c.path.begin(), c.path.end());
    }
}

TEST(FindInputModule, CursorStartsLaterAndReportsNone) {
    FakeModules modules = Registry();
    int cursor = 0;
    EXPECT_EQ(FindInputModule(modules, u"x.ogg", &cursor, "mp3").index, 1);
    EXPECT_EQ(cursor, 1);
    cursor = 2;
    EXPECT_EQ(FindInputModule(modules, u"x.ogg", &cursor, "mp3").index, 3);
    EXPECT_EQ(cursor, 3);
    cursor = 4;
    // With a cursor nothing falls back to the default extension.
    EXPECT_EQ(FindInputModule(modules, u"x.ogg", &cursor, "mp3").index, -1);
    EXPECT_EQ(cursor, -1);
    cursor = 1;
    EXPECT_EQ(FindInputModule(modules, u"x.unknown", &cursor, "mp3").index, -1);
    EXPECT_EQ(cursor, -1);
    cursor = 99;
    EXPECT_EQ(FindInputModule(modules, u"x.mp3", &cursor, "mp3").index, -1);
    EXPECT_EQ(cursor, -1);
    // The claim pass also starts at the cursor.
    modules.claimCalls.clear();
    cursor = 3;
    EXPECT_EQ(FindInputModule(modules, u"stream:x.flac", &cursor, "mp3").index, 3);
    for (const auto &call : modules.claimCalls)
        EXPECT_GE(call.first, 3u);
}

TEST(FindInputModule, DefaultExtensionFallBack) {
    struct Case {
        std::string_view defaultExtension;
        int expected;
        bool reset;
    };
    static constexpr Case kCases[] = {
        {"flac", 3, false},  {"FLAC", 3, false},
        {"", 0, true},     // unusable: mp3, and the caller stores it
        {" ogg", 0, true}, // begins with a space
        {"none", -1, false},
    };
    for (const Case &c : kCases) {
        FakeModules modules = Registry();
        const InputChoice choice =
            FindInputModule(modules, u"x.unknown", nullptr, c.defaultExtension);
        EXPECT_EQ(choice.index, c.expected) << c.defaultExtension;
        EXPECT_EQ(choice.resetDefaultExtension, c.reset) << c.defaultExtension;
    }
    // The made-up name is offered to the claim pass too, once.
    FakeModules modules = Registry();
    (void)FindInputModule(modules, u"x.unknown", nullptr, "none");
    int madeUp = 0;
    for (const auto &call : modules.claimCalls)
        madeUp += call.second == u"hi.none";
    EXPECT_EQ(madeUp, 5); // once per present module
}

TEST(FindInputModule, UrlQueryRetriedWithoutIt) {
    FakeModules modules({{{{"php", "Scripts"}}, u"", true}, {{{"mp3", "MPEG"}}, u"", true}});
    // "x" after the query is no known extension: the path is tried again up to the "?".
    EXPECT_EQ(FindInputModule(modules, u"http://h/a.php?v=1.x", nullptr, "mp3").index, 0);
    EXPECT_EQ(FindInputModule(modules, u"http://h/a?v=1.x", nullptr, "mp3").index, 1);
}

TEST(MatchExtension, Cases) {
    struct Case {
        std::u16string_view path;
        std::optional<std::u16string_view> extension;
    };
    const Case kCases[] = {
        {u"a.mp3", u"mp3"},
        {u"C:\\x.y\\file", std::nullopt},
        {u"C:\\x/y.", u""},
        {u"file", std::nullopt},
        {u"c:\\a.b?c=d", u"b?c=d"}, // not a URL: taken as it is
        {u"http://h/a.ogg?x=1?y=2", u"ogg"},
        {u"http://h/a&b=c", std::nullopt},
        {u"http://h/a.b=c", u"b=c"}, // no "?" to cut at
    };
    for (const Case &c : kCases) {
        const auto extension = MatchExtension(c.path);
        ASSERT_EQ(extension.has_value(), c.extension.has_value())
            << std::string(c.path.begin(), c.path.end());
        if (extension) {
            EXPECT_EQ(*extension, *c.extension);
        }
    }
    const std::u16string longPath = u"a." + std::u16string(300, u'x');
    EXPECT_EQ(MatchExtension(longPath)->size(), kMatchExtensionChars);
}

TEST(ExtensionList, ParsesBoundedInput) {
    using namespace std::string_view_literals;
    const auto groups = ParseExtensionList("mp3;mp2\0MPEG\0ogg\0Vorbis\0\0trailing\0junk"sv);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[1].extensions, "ogg");
    EXPECT_EQ(groups[1].description, "Vorbis");
    // Cut short by the copy: no read past the end, the last group keeps what there is.
    const auto cut = ParseExtensionList("mp3\0MPEG\0wav"sv);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[1].extensions, "wav");
    EXPECT_EQ(cut[1].description, "");
    EXPECT_TRUE(ParseExtensionList(""sv).empty());
    EXPECT_EQ(SplitExtensionGroup("a;;b;"), (std::vector<std::string_view>{"a", "b"}));
}

TEST(ExtensionList, ListsEveryTokenOnce) {
    FakeModules modules({{{{"mp3;;mp2", "MPEG"}, {"wav;", "Wave"}}, u"", true},
                         {{{"xm", "Tracker"}}, u"", false},
                         {{{"\xE0\xE1", "Cyrillic"}}, u"", true}});
    using namespace std::string_literals;
    EXPECT_EQ(ListInputExtensions(modules), "mp3\0mp2\0wav\0\xE0\xE1\0\0"s);
    EXPECT_EQ(ListInputExtensionsWide(modules), u"mp3\0mp2\0wav\0\u0430\u0431\0\0"s);
    FakeModules none({});
    EXPECT_EQ(ListInputExtensions(none), "\0"s);
}

// The filter entries as (text, patterns) pairs; fails on a missing final terminator.
std::vector<std::pair<std::u16string, std::u16string>> Entries(const std::u16string &filter) {
    std::vector<std::pair<std::u16string, std::u16string>> entries;
    EXPECT_GE(filter.size(), 2u);
    EXPECT_EQ(filter.substr(filter.size() - 2), std::u16string(2, u'\0'));
    std::size_t pos = 0;
    while (pos < filter.size() && filter[pos] != u'\0') {
        const std::size_t textEnd = filter.find(u'\0', pos);
        const std::size_t patternEnd = filter.find(u'\0', textEnd + 1);
        entries.push_back({filter.substr(pos, textEnd - pos),
                           filter.substr(textEnd + 1, patternEnd - textEnd - 1)});
        pos = patternEnd + 1;
    }
    EXPECT_EQ(pos, filter.size() - 1) << "text after the terminating entry";
    return entries;
}

TEST(OpenFilter, OrderAndForms) {
    FakeModules modules({
        {{{"mod;xm", "Tracker"}}, u"", true},
        {{{"mp3", "MPEG"}}, u"", true},
        {{{"wav;aiff", "Wave"}}, u"", true},
        {{{"ogg", ""}}, u"", true},
        {{{"mod;s3m", "Second tracker"}}, u"", true},
    });
    const OpenFilterTexts texts{u"All", u"Lists (%s)", u"Lists ANSI", u"Any", u"*.m3u;*.pls"};
    const auto entries = Entries(BuildOpenFilterWide(modules, texts));
    using Entry = std::pair<std::u16string, std::u16string>;
    const std::vector<Entry> expected = {
        {u"All", u"*.m3u;*.pls;*.mp3;*.ogg;*.mod;*.s3m;*.wav;*.aiff;*.mod;*.xm"},
        {u"Lists (*.m3u;*.pls)", u"*.m3u;*.pls"},
        {u"Tracker", u"*.mod;*.xm"},
        {u"MPEG", u"*.mp3"},
        {u"Wave", u"*.wav;*.aiff"},
        {u"*.ogg", u"*.ogg"}, // no description: the patterns stand in
        {u"Second tracker", u"*.mod;*.s3m"},
        {u"Any", u"*.*"},
    };
    EXPECT_EQ(entries, expected);

    using namespace std::string_literals;
    const std::string ansi = BuildOpenFilter(modules, texts);
    EXPECT_EQ(ansi.substr(0, 4), "All\0"s);
    EXPECT_NE(ansi.find("\0Lists ANSI\0*.m3u;*.pls\0"s), std::string::npos);
    EXPECT_EQ(ansi.substr(ansi.size() - 6), "\0*.*\0\0"s);
}

TEST(OpenFilter, WithoutModulesOrPlaylistPatterns) {
    FakeModules none({});
    const auto entries =
        Entries(BuildOpenFilterWide(none, {u"All", u"Lists (%s)", u"", u"Any", u""}));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].second, u"");
    EXPECT_EQ(entries[2], (std::pair<std::u16string, std::u16string>{u"Any", u"*.*"}));
}

TEST(IdentificationSuffix, CollectsAndCuts) {
    IdentificationSuffix suffix;
    suffix.Append("abc");
    suffix.Append("");
    suffix.Append("d");
    EXPECT_EQ(suffix.Text(), ":abc:d");
    EXPECT_EQ(ClientVersionText("5.5", "", suffix), "vl5.5:abc:d");
    EXPECT_EQ(ClientVersionText("5.5", "brand", suffix), "vl5.5.brand:abc:d");
    suffix.Append(std::string(600, 'x'));
    EXPECT_EQ(suffix.Text().size(), IdentificationSuffix::kMaxChars);
    suffix.Append("more");
    EXPECT_EQ(suffix.Text().size(), IdentificationSuffix::kMaxChars);
}

} // namespace
} // namespace velmor
