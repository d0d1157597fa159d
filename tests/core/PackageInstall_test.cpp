// Skin and language package installation from the command line.
#include "core/PackageInstall.h"

#include "../platform/MemoryFileSystem.h"
#include "base/Text.h"
#include "platform/Dialogs.h"
#include "platform/IniProfileFile.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

// Drives the installation of a skin or language package named on the command line, with the user,
// the file system and the running player replaced by fakes. Fixture ties these together, and each
// test sets the player or the answer before calling InstallPackageFromCommandLine. The tests then
// read the result, the copied files, the ini text and the calls the player received. Whether a
// player is set decides most outcomes: with one it is told of the package, without one a new skin
// goes into the ini file.
std::string Narrow(std::u16string_view text) {
    return Utf16ToUtf8(text);
}

// Answers each question with a preset reply and records what was asked. The expectations inside
// Show check in every test that the box has no owner and offers Yes and No.
class FakeDialogs final : public Dialogs {
public:
    BoxAnswer answer = BoxAnswer::Yes;
    std::vector<std::pair<std::u16string, std::u16string>> shown; // text, caption

    BoxAnswer Show(std::uintptr_t owner, const std::u16string &text, const std::u16string &caption,
                   BoxKind kind) override {
        EXPECT_EQ(owner, 0u);
        EXPECT_EQ(kind, BoxKind::YesNo);
        shown.emplace_back(text, caption);
        return answer;
    }
};

class FakePlayer final : public RunningPlayer {
public:
    // All three calls go into one list, so a comparison checks their order as well as their
    // presence.
    std::vector<std::string> calls;
    void SendSkinName(const std::u16string &name) override {
        calls.push_back("skin " + Narrow(name));
    }
    void PostRestart() override { calls.push_back("restart"); }
    void Restore() override { calls.push_back("restore"); }
};

class NumberStrings final : public StringSource {
public:
    // Returns the id itself as text, so "#202" in a recorded box proves which string was asked for
    // without loading any resources.
    std::u16string String(int id) override { return u"#" + Utf8ToUtf16(std::to_string(id)); }
};

struct Fixture {
    // Members are built in the order declared: the ini file needs fs, and ctx refers to the
    // objects above it, so ctx must stay last. It starts without a player.
    testing::MemoryFileSystem fs;
    IniProfileFile ini{fs, u"C:\\V\\Velmor.ini"};
    FakeDialogs dialogs;
    FakePlayer player;
    NumberStrings strings;
    PackageInstallContext ctx{dialogs, fs, ini, strings, u"C:\\V\\Skins", u"C:\\V\\Lang", nullptr};
    Fixture() { fs.Put(u"C:\\Downloads\\skin[1].vsz", "skin bytes"); }
};

TEST(PackageInstall, Recognition) {
    struct Case {
        std::u16string_view text;
        bool skin;
        bool lang;
    };
    // Surrounding quotes and trailing blanks are ignored and letter case does not matter, but the
    // extension must end the text. A folder called a.vsz therefore does not make b.mp3 a package.
    static constexpr Case kCases[] = {
        {u"C:\\a\\b.vsz", true, false},
        {u"\"C:\\My Skins\\b.VSZ\"", true, false},
        {u"C:\\a\\b.val", true, false},
        {u"C:\\a\\b.vlz", false, true},
        {u"\"C:\\a\\b.Vlz\" ", false, true},
        {u"C:\\a.vsz\\b.mp3", false, false},
        {u"C:\\a.vsz\\b", false, false},
        {u"http://x/a.vsz/", false, false},
        {u"a.mp3 b.vsz", true, false}, // the extension of the whole text
        {u"b.vszx", false, false},
        {u"novsz", false, false},
        {u"", false, false},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(Narrow(c.text));
        EXPECT_EQ(IsPackageText(c.text, PackageKind::Skin), c.skin);
        EXPECT_EQ(IsPackageText(c.text, PackageKind::LanguagePack), c.lang);
    }
}

TEST(PackageInstall, TargetNames) {
    struct Case {
        std::u16string_view text;
        PackageKind kind;
        std::u16string_view name;
    };
    // A single digit in brackets right before the extension is removed: skin[1].vsz becomes
    // skin.vsz. It stays when there are two digits, when the name would be empty, when it is not
    // next to the dot, or when the extension belongs to the other kind.
    static constexpr Case kCases[] = {
        {u"C:\\d\\skin[1].vsz", PackageKind::Skin, u"skin.vsz"},
        {u"  \"C:\\My d\\Cool skin[2].VAL\" ", PackageKind::Skin, u"Cool skin.VAL"},
        {u"C:\\d\\ru[3].vlz", PackageKind::LanguagePack, u"ru.vlz"},
        {u"C:/d/plain.vsz", PackageKind::Skin, u"plain.vsz"},
        {u"C:\\d\\two[12].vsz", PackageKind::Skin, u"two[12].vsz"},
        {u"C:\\d\\[1].vsz", PackageKind::Skin, u"[1].vsz"}, // nothing left before the mark
        {u"C:\\d\\ru[3].vlz", PackageKind::Skin, u"ru[3].vlz"},
        {u"skin[1]vsz.vsz", PackageKind::Skin, u"skin[1]vsz.vsz"},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(Narrow(c.text));
        EXPECT_EQ(Narrow(PackageTargetName(PackagePathFromText(c.text), c.kind)), Narrow(c.name));
    }
    // The 404 characters are cut to 259, which costs this name its extension.
    EXPECT_EQ(PackageTargetName(std::u16string(400, u'n') + u".vsz", PackageKind::Skin).size(),
              259u);
}

TEST(PackageInstall, NotAPackageIsLeftAlone) {
    Fixture f;
    const auto r = InstallPackageFromCommandLine(u"a.mp3", PackageKind::Skin, f.ctx);
    EXPECT_FALSE(r.handled);
    // The text comes back unchanged, so the caller can still treat it as an ordinary argument.
    EXPECT_EQ(Narrow(r.text), "a.mp3");
    EXPECT_TRUE(f.dialogs.shown.empty());
}

TEST(PackageInstall, SkinWithRunningPlayer) {
    Fixture f;
    f.ctx.player = &f.player;
    const auto r =
        InstallPackageFromCommandLine(u"\"C:\\Downloads\\skin[1].vsz\"", PackageKind::Skin, f.ctx);
    EXPECT_TRUE(r.handled);
    EXPECT_TRUE(r.text.empty());
    ASSERT_EQ(f.dialogs.shown.size(), 1u);
    EXPECT_EQ(f.dialogs.shown[0].first, u"#202");
    EXPECT_EQ(f.dialogs.shown[0].second, u"#203");
    EXPECT_EQ(f.fs.Text(u"C:\\V\\Skins\\skin.vsz"), "skin bytes");
    // The skin name has to arrive before the window is restored.
    EXPECT_EQ(f.player.calls, (std::vector<std::string>{"skin skin.vsz", "restore"}));
    EXPECT_EQ(f.fs.Text(u"C:\\V\\Velmor.ini"), ""); // the running player keeps its own state
}

TEST(PackageInstall, DeclinedDoesNothing) {
    Fixture f;
    f.ctx.player = &f.player;
    f.dialogs.answer = BoxAnswer::No;
    const std::u16string text = u"C:\\Downloads\\skin[1].vsz";
    // A refusal still counts as handled, but unlike a finished installation it hands the text back
    // and sets declined.
    const auto r = InstallPackageFromCommandLine(text, PackageKind::Skin, f.ctx);
    EXPECT_TRUE(r.handled);
    EXPECT_TRUE(r.declined);
    EXPECT_EQ(r.text, text);
    EXPECT_TRUE(f.player.calls.empty());
    EXPECT_FALSE(f.fs.FileExists(u"C:\\V\\Skins\\skin.vsz"));
}

TEST(PackageInstall, LanguagePack) {
    struct Case {
        bool withPlayer;
        std::vector<std::string> calls;
        bool handled;
    };
    // Only a running player makes the result handled, since it is the one asked to restart. In
    // both cases the file is copied, the ini key is written and the text is emptied.
    const Case kCases[] = {{true, {"restart"}, true}, {false, {}, false}};
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.withPlayer);
        Fixture f;
        f.fs.Put(u"C:\\Downloads\\\u0440\u0443[1].vlz", "pack");
        // With utf8=1 the two Cyrillic letters must be stored as the bytes D1 80 D1 83. The
        // existing key also shows that the new one is added without disturbing the section.
        f.fs.Put(u"C:\\V\\Velmor.ini", "[Velmor]\r\nutf8=1\r\n");
        f.ctx.player = c.withPlayer ? &f.player : nullptr;
        const auto r = InstallPackageFromCommandLine(u"C:\\Downloads\\\u0440\u0443[1].vlz",
                                                     PackageKind::LanguagePack, f.ctx);
        EXPECT_EQ(r.handled, c.handled);
        EXPECT_TRUE(r.text.empty());
        EXPECT_FALSE(r.skinChanged);
        // Uses at() so that a missing question raises an exception instead of reading past the end
        // of an empty list.
        EXPECT_EQ(f.dialogs.shown.at(0).second, u"#369");
        EXPECT_EQ(f.fs.Text(u"C:\\V\\Lang\\\u0440\u0443.vlz"), "pack");
        EXPECT_EQ(f.fs.Text(u"C:\\V\\Velmor.ini"),
                  "[Velmor]\r\nutf8=1\r\nlangpack=\xD1\x80\xD1\x83.vlz\r\n");
        EXPECT_EQ(f.player.calls, c.calls);
    }
}

TEST(PackageInstall, SkinWithoutPlayerWritesTheKey) {
    Fixture f;
    const auto r =
        InstallPackageFromCommandLine(u"C:\\Downloads\\skin[1].vsz", PackageKind::Skin, f.ctx);
    EXPECT_FALSE(r.handled);
    // Tells the caller that the ini file now names another skin; a language pack leaves this flag
    // false.
    EXPECT_TRUE(r.skinChanged);
    EXPECT_TRUE(r.text.empty());
    EXPECT_EQ(f.fs.Text(u"C:\\V\\Velmor.ini"), "[Velmor]\r\nskin=skin.vsz\r\n");
}

TEST(PackageInstall, SameFileIsNotCopiedOntoItself) {
    Fixture f;
    f.ctx.player = &f.player;
    // Removes the download that the fixture put there, so the count of one below proves that no
    // second copy was made.
    f.fs.files.clear();
    // The package already lies in the skin directory, named in another case: a copy onto
    // itself would destroy it on a case-insensitive file system.
    f.fs.Put(u"c:\\v\\skins\\mine.VSZ", "original");
    const auto r =
        InstallPackageFromCommandLine(u"c:\\v\\skins\\mine.VSZ", PackageKind::Skin, f.ctx);
    EXPECT_TRUE(r.handled);
    EXPECT_EQ(f.fs.files.size(), 1u);
    EXPECT_EQ(f.player.calls, (std::vector<std::string>{"skin mine.VSZ", "restore"}));
}

TEST(PackageInstall, FailedCopyStillTellsThePlayer) {
    Fixture f;
    f.ctx.player = &f.player;
    // Nothing was stored under this path, so the copy has no source. The call still ends as
    // handled, and the player gets the same two messages as after a good copy.
    const auto r =
        InstallPackageFromCommandLine(u"C:\\missing\\gone.vsz", PackageKind::Skin, f.ctx);
    EXPECT_TRUE(r.handled);
    EXPECT_EQ(f.player.calls, (std::vector<std::string>{"skin gone.vsz", "restore"}));
}

} // namespace
} // namespace velmor
