// The extended information bridge: module choice and its caches, the fall-back to the module
// now playing, and the UTF-16/ANSI conversions for modules that offer only one form.
#include "host/ExtendedInfoBridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmor {
namespace {

// Drives the bridge with modules that record what reached them, behind a port that stands for the
// host. A test sets up modules and their export bits, lists them in the port, calls the bridge and
// then checks both the answer and the records. The port's find counter shows whether the bridge
// walked the modules or used its cache. The get, set and write counters show which module was
// called. The port holds plain pointers, so a module must outlive the bridge's use of it.
struct FakeModule {
    FakeModule(std::u16string ext, unsigned bits, std::string text = "value")
        : extension(std::move(ext)), exports(bits), answer(std::move(text)) {}

    std::u16string extension; // the files it takes by extension ("" takes nothing)
    unsigned exports = 0;
    std::string answer;
    int gets = 0;
    int sets = 0;
    int writes = 0;
    std::string lastField;
    std::u16string lastWidePath;
    std::string lastAnsiPath;
    std::u16string lastValue;
};

class FakePort final : public InfoModulePort {
public:
    std::vector<FakeModule *> modules;
    FakeModule *playing = nullptr;
    std::u16string playingPath;
    int finds = 0;

    // Looks from *cursor onwards and leaves it on the match itself, not behind it, so a caller
    // that wants the next match has to step it first. Without a match the cursor becomes -1. The
    // extension is compared exactly, with no case folding, and a path without a dot matches
    // nothing.
    InfoModule FindModule(std::u16string_view path, int *cursor) override {
        ++finds;
        const std::size_t dot = path.rfind(u'.');
        const std::u16string_view ext = dot == path.npos ? u"" : path.substr(dot + 1);
        for (std::size_t i = static_cast<std::size_t>(*cursor); i < modules.size(); ++i) {
            if (!modules[i]->extension.empty() && modules[i]->extension == ext) {
                *cursor = static_cast<int>(i);
                return modules[i];
            }
        }
        *cursor = -1;
        return nullptr;
    }
    // Compares the whole path, so another file with the same extension does not get the playing
    // module.
    InfoModule PlayingModule(std::u16string_view path) override {
        return path == playingPath ? playing : nullptr;
    }
    unsigned Exports(InfoModule module) override { return Of(module).exports; }
    int32_t GetWide(InfoModule module, const char16_t *path, const char *field, char16_t *buffer,
                    int32_t chars) override {
        FakeModule &m = Of(module);
        ++m.gets;
        m.lastField = field;
        m.lastWidePath = path;
        const std::u16string text(m.answer.begin(), m.answer.end());
        // An answer of chars characters or more leaves the buffer unterminated; a shorter one is
        // padded with zeros. The answer's bytes are widened one by one without a code page, so
        // only ASCII answers make sense here.
        for (int32_t i = 0; i < chars; ++i) // fills the whole buffer: no terminator when long
            buffer[i] = i < static_cast<int32_t>(text.size()) ? text[i] : u'\0';
        return 1;
    }
    int32_t GetAnsi(InfoModule module, const char *path, const char *field, char *buffer,
                    int32_t bytes) override {
        FakeModule &m = Of(module);
        ++m.gets;
        m.lastField = field;
        m.lastAnsiPath = path;
        for (int32_t i = 0; i < bytes; ++i)
            buffer[i] = i < static_cast<int32_t>(m.answer.size()) ? m.answer[i] : '\0';
        return 1;
    }
    int32_t SetWide(InfoModule module, const char16_t *path, const char *field,
                    const char16_t *value) override {
        FakeModule &m = Of(module);
        ++m.sets;
        m.lastField = field;
        m.lastWidePath = path;
        m.lastValue = value;
        return 1;
    }
    int32_t SetAnsi(InfoModule module, const char *path, const char *field,
                    const char *value) override {
        FakeModule &m = Of(module);
        ++m.sets;
        m.lastField = field;
        m.lastAnsiPath = path;
        // Read as unsigned so that a byte such as 0xCD is kept as 0x00CD; a signed char would be
        // extended to 0xFFCD.
        const auto *bytes = reinterpret_cast<const unsigned char *>(value);
        m.lastValue = std::u16string(bytes, bytes + std::char_traits<char>::length(value));
        return 1;
    }
    // Returns the running count, so a result of 1 from the bridge also says that this was the
    // module's first write.
    int32_t Write(InfoModule module) override { return ++Of(module).writes; }
    // The prefix marks a path converted by the port. A path that was ANSI from the start arrives
    // without it, so a test can tell the two apart.
    std::string AnsiPath(std::u16string_view path) override {
        return "ansi:" + std::string(path.begin(), path.end());
    }

private:
    // The handle is the FakeModule pointer that FindModule or PlayingModule gave out, so it must
    // not be null here.
    static FakeModule &Of(InfoModule module) {
        return *static_cast<FakeModule *>(const_cast<void *>(module));
    }
};

// The port is declared before the bridge because the bridge is built on it and has to be destroyed
// first.
struct BridgeTest : ::testing::Test {
    FakePort port;
    ExtendedInfoBridge bridge{port};
    char16_t wide[32] = {};
    char ansi[32] = {};
};

// The bare module comes first in the list, so reaching the tagger proves that the search goes on
// past a module that takes the extension but exports nothing.
TEST_F(BridgeTest, SameExtensionUsesTheCacheAndPassesOverModulesWithoutExports) {
    FakeModule bare{u"wav", 0};
    FakeModule tagger{u"wav", kInfoGetWide};
    port.modules = {&bare, &tagger};

    EXPECT_EQ(bridge.GetWide(u"a.wav", u"title", wide, 32), 1);
    EXPECT_EQ(std::u16string(wide), u"value");
    EXPECT_EQ(tagger.lastField, "title");
    const int walked = port.finds;
    EXPECT_EQ(walked, 2); // the module without exports, then the one with them

    EXPECT_EQ(bridge.GetWide(u"b.wav", u"artist", wide, 32), 1);
    EXPECT_EQ(port.finds, walked) << "the second file of the extension walked again";
    EXPECT_EQ(tagger.gets, 2);
    EXPECT_EQ(tagger.lastWidePath, u"b.wav");
}

TEST_F(BridgeTest, ForgottenModuleIsNoLongerCalled) {
    FakeModule first{u"wav", kInfoGetWide};
    FakeModule second{u"wav", kInfoGetWide, "second"};
    port.modules = {&first, &second};
    ASSERT_EQ(bridge.GetWide(u"a.wav", u"title", wide, 32), 1);

    // Its library goes: the host drops it from the registry and tells the bridge.
    port.modules = {&second};
    // The first call settled "wav" on this module. Without Forget the bridge could still call it,
    // although the registry no longer lists it.
    bridge.Forget(&first);
    EXPECT_EQ(bridge.GetWide(u"b.wav", u"title", wide, 32), 1);
    EXPECT_EQ(std::u16string(wide), u"second");
    EXPECT_EQ(first.gets, 1);

    // A library that went away without a word (its exports read 0) is passed over as well.
    second.exports = 0;
    // The previous call settled "wav" on second. Its count stays at 1 only if the exports are read
    // again before the call instead of relying on the earlier choice.
    EXPECT_EQ(bridge.GetWide(u"c.wav", u"title", wide, 32), 0);
    EXPECT_EQ(second.gets, 1);
}

TEST_F(BridgeTest, PlayingModuleAnswersOnlyForThePlayingFileAndIsNotCached) {
    FakeModule bare{u"mp3", 0};
    FakeModule player{u"", kInfoGetAnsi, "now"};
    port.modules = {&bare};
    port.playing = &player;
    port.playingPath = u"http://x/stream.mp3";

    // The bare module takes mp3 but has no exports, and the path is not the playing one, so nobody
    // can answer.
    EXPECT_EQ(bridge.GetWide(u"other.mp3", u"title", wide, 32), 0);
    EXPECT_EQ(wide[0], u'\0');
    // The negative cache for "mp3" must not hide the playing module.
    EXPECT_EQ(bridge.GetWide(u"http://x/stream.mp3", u"title", wide, 32), 1);
    EXPECT_EQ(std::u16string(wide), u"now");
    // The stream has the extension mp3 as well. Had its module been cached for that extension, it
    // would answer here and its count would rise to 2.
    EXPECT_EQ(bridge.GetWide(u"third.mp3", u"title", wide, 32), 0);
    EXPECT_EQ(player.gets, 1);
    // Setting never falls back.
    EXPECT_EQ(bridge.SetWide(u"http://x/stream.mp3", u"title", u"t"), 0);
    EXPECT_EQ(player.sets, 0);
}

// A row gives the module's exports, the form of the call and the export that should be used. With
// both exports the form of the call decides; with one, that export is used and the bridge
// converts. The field name arrives unchanged in either case.
TEST_F(BridgeTest, EachFormPrefersItsExportAndConvertsForTheOther) {
    struct Case {
        unsigned exports;
        bool wideCall;
        bool expectWideExport;
    };
    constexpr Case kCases[] = {
        {kInfoGetWide | kInfoGetAnsi, true, true},
        {kInfoGetWide | kInfoGetAnsi, false, false},
        {kInfoGetAnsi, true, false},
        {kInfoGetWide, false, true},
    };
    for (const Case &c : kCases) {
        FakeModule m{u"ogg", c.exports, "\xc0\xe1"}; // "Аб" in the test code page
        port.modules = {&m};
        // Each row's module is a local of the loop body, so a cache entry for "ogg" left from the
        // row before would point at a destroyed object.
        bridge.ForgetAll();
        // The wide export of the fake does not convert from a code page, so these rows need an
        // answer that is the same in both forms.
        if (c.expectWideExport)
            m.answer = "x";
        int32_t known = 0;
        if (c.wideCall)
            known = bridge.GetWide(u"f.ogg", u"album", wide, 32);
        else
            known = bridge.GetAnsi("f.ogg", "album", ansi, 32);
        EXPECT_EQ(known, 1);
        EXPECT_EQ(m.lastField, "album");
        if (c.expectWideExport) {
            EXPECT_EQ(m.lastWidePath, u"f.ogg");
            EXPECT_TRUE(m.lastAnsiPath.empty());
        } else {
            // A wide path has to pass through the port's conversion to reach the ANSI export,
            // while an ANSI path goes to it as given.
            EXPECT_EQ(m.lastAnsiPath, c.wideCall ? "ansi:f.ogg" : "f.ogg");
            EXPECT_TRUE(m.lastWidePath.empty());
        }
        // In the ANSI export's rows the bytes C0 E1 have to come back as two letters from a wide
        // call and untouched from an ANSI call.
        if (c.wideCall)
            EXPECT_EQ(std::u16string(wide), c.expectWideExport ? u"x" : u"Аб");
        else
            EXPECT_EQ(std::string(ansi), c.expectWideExport ? "x" : "\xc0\xe1");
    }
}

// The fake fills all six places with "a long", so the result "a lon" shows that the last place was
// given up for the terminator. The two modules cover both forms of call, with and without
// conversion.
TEST_F(BridgeTest, AnswersEndInsideTheBufferWhateverTheModuleWrote) {
    FakeModule wideOnly{u"wav", kInfoGetWide, "a long value that fills everything"};
    FakeModule ansiOnly{u"aif", kInfoGetAnsi, "a long value that fills everything"};
    port.modules = {&wideOnly, &ansiOnly};
    for (const char16_t *path : {u"a.wav", u"a.aif"}) {
        char16_t small[6];
        // Filled with a visible character so that the terminator cannot come from zeros that were
        // already there.
        std::fill(std::begin(small), std::end(small), u'#');
        EXPECT_EQ(bridge.GetWide(path, u"comment", small, 6), 1);
        EXPECT_EQ(std::u16string(small), u"a lon");
        char bytes[6];
        EXPECT_EQ(bridge.GetAnsi(std::string(path, path + 5), "comment", bytes, 6), 1);
        EXPECT_EQ(std::string(bytes), "a lon");
    }
    EXPECT_EQ(bridge.GetWide(u"a.wav", u"comment", nullptr, 6), 0);
    EXPECT_EQ(bridge.GetWide(u"a.wav", u"comment", wide, 0), 0);
    // Two calls came from the loop, one wide and one ANSI for a.wav. The null buffer and the zero
    // size were refused before the module was called.
    EXPECT_EQ(wideOnly.gets, 2);
}

// The reader is listed first but can only get, and the writer can only set and write, so for one
// extension the two kinds of call must settle on different modules.
TEST_F(BridgeTest, SetsGoToTheirOwnCacheAndWriteCommitsTheLastModule) {
    FakeModule reader{u"flac", kInfoGetWide};
    FakeModule writer{u"flac", kInfoSetAnsi | kInfoWrite};
    port.modules = {&reader, &writer};

    EXPECT_EQ(bridge.Write(), 0); // nothing was set yet
    EXPECT_EQ(bridge.GetWide(u"a.flac", u"title", wide, 32), 1);
    // The writer takes only ANSI, so both the path and the value are converted on the way.
    EXPECT_EQ(bridge.SetWide(u"a.flac", u"title", u"Новое"), 1);
    EXPECT_EQ(writer.lastAnsiPath, "ansi:a.flac");
    EXPECT_EQ(writer.lastValue, u"\xcd\xee\xe2\xee\xe5"); // the value as code-page bytes
    EXPECT_EQ(bridge.SetAnsi("b.flac", "artist", "x"), 1);
    EXPECT_EQ(writer.lastAnsiPath, "b.flac");
    EXPECT_EQ(bridge.Write(), 1);
    EXPECT_EQ(writer.writes, 1);
    // The get cache still names the reader.
    EXPECT_EQ(bridge.GetWide(u"c.flac", u"title", wide, 32), 1);
    EXPECT_EQ(reader.gets, 2);

    // The writer is also the module that Write would commit to, so forgetting it has to clear that
    // as well; otherwise this Write would return 2.
    bridge.Forget(&writer);
    EXPECT_EQ(bridge.Write(), 0);
}

} // namespace
} // namespace velmor
