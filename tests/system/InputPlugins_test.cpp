// The input plug-in host inside the real player: which libraries load, in which order they are
// initialised and told to quit (the test plug-ins' call log), the host fields they find, and the
// module lookups the player reports through its test report after the scan.
#include "SystemTest.h"

#include <algorithm>

namespace velmor::systest {
namespace {

using LogLine = testing::PluginLogLine;

// Fixture for one player run per test: plug-ins and control lines are put in place before Run, and
// results come back through files in the test's folder, the call log and the report. Quit calls
// can only be checked after Close.
class InputHostTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked before the folder is used.
        if (HasFatalFailure())
            return;
        // Starts from an empty plug-in folder, because the tests compare complete module lists and
        // an extra library would change them.
        RemoveTree(Folder().Path(L"Plugins"));
        ASSERT_TRUE(MakeDirectories(Folder().Path(L"Plugins")));
        ASSERT_TRUE(WriteControl(""));
    }

    // Copies one test library under a name of the test's choosing. The same source can be
    // installed several times, and the log tells the copies apart by file name. A failed ASSERT
    // here ends only this helper, not the calling test.
    void Install(const wchar_t *source, const std::wstring &name) const {
        const std::wstring from = JoinPath(FromUnixPath(VELMOR_TEST_PLUGIN_DIR), source);
        ASSERT_TRUE(CopyFileW(from.c_str(), Folder().Path(L"Plugins\\" + name).c_str(), FALSE))
            << "cannot copy " << ToUtf8(from);
    }

    [[nodiscard]] bool WriteControl(std::string_view lines) const {
        return WriteFileBytes(Folder().Path(L"plugins.ctl"), lines);
    }

    // The player with the call log, the control file, the host's report and the lookups.
    HWND Run(Process &player, const std::wstring &finds = {}) const {
        StartOptions options;
        options.env = {{L"VELMOR_TEST_PLUGIN_LOG", Folder().Path(L"plugins.log")},
                       {L"VELMOR_TEST_PLUGIN_CTL", Folder().Path(L"plugins.ctl")},
                       {L"VELMOR_TEST_INPUT_REPORT", Folder().Path(L"inputs.txt")}};
        // The lookup variable is added only when a test asks for lookups; several paths are
        // separated by '|'.
        if (!finds.empty())
            options.env.push_back({L"VELMOR_TEST_INPUT_FIND", finds});
        return StartPlayer(player, {}, options);
    }

    // Waits for the process to end, not just for the close message to be posted, so that the quit
    // calls are in the log when the test reads it.
    void Close(Process &player, HWND w) const {
        ASSERT_TRUE(PostClose(w));
        ASSERT_TRUE(player.WaitExit(kExitTimeoutMs).has_value());
    }

    // Splits at '\n'. Empty lines in between are kept, a final newline adds no empty line, and a
    // last line without a newline still counts: "a\n\nb" gives "a", "" and "b".
    static std::vector<std::string> Lines(const std::string &text) {
        std::vector<std::string> lines;
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string::npos)
                end = text.size();
            lines.push_back(text.substr(pos, end - pos));
            pos = end + 1;
        }
        return lines;
    }

    // Reads the log file anew on each call, so a call after Close also sees what was logged during
    // shutdown.
    std::vector<LogLine> Log() const { return ReadPluginLog(Folder().Path(L"plugins.log")); }

    // Modules whose calls begin with prefix, in log order.
    std::vector<std::string> ModulesCalling(std::string_view prefix) const {
        std::vector<std::string> modules;
        for (const LogLine &line : Log())
            if (line.call.starts_with(prefix))
                modules.push_back(line.module);
        return modules;
    }

    // Report lines of a kind ("slot", "find", ...), with the kind and its tab removed.
    std::vector<std::string> Report(std::string_view kind) const {
        std::vector<std::string> lines;
        // A report that cannot be read counts as empty and gives no lines. The tab must follow the
        // kind directly, so "slot" does not match a longer word, and the size test keeps that
        // index in range. "video\t1" yields "1", and "suffix\t" yields one empty string.
        for (const std::string &line :
             Lines(ReadFileBytes(Folder().Path(L"inputs.txt")).value_or("")))
            if (line.starts_with(kind) && line.size() > kind.size() && line[kind.size()] == '\t')
                lines.push_back(line.substr(kind.size() + 1));
        return lines;
    }

    // The folder's plug-in libraries in the order the directory listing gives them, lower case.
    std::vector<std::string> ListingOrder(const std::vector<std::string> &among) const {
        // The expected order is taken from the directory itself, not assumed to be alphabetical.
        // Names in among must be lower case, and one that is not in the folder is silently left
        // out.
        std::vector<std::string> names;
        for (const FoundFile &found : ListFolder(Folder().Path(L"Plugins\\IN_*.DLL"))) {
            const std::string name = LowerAscii(ToUtf8(found.name));
            if (std::find(among.begin(), among.end(), name) != among.end())
                names.push_back(name);
        }
        return names;
    }
};

using InputLoader = InputHostTest;
using InputLookup = InputHostTest;

TEST_F(InputLoader, LoadsGoodRecordsInListingOrderAndQuitsInReverse) {
    // Installed as b before a, so that installation order and name order differ.
    Install(L"in_test.dll", L"in_b.dll");
    Install(L"in_test.dll", L"in_a.dll");
    Install(L"in_test_check.dll", L"in_check.dll");
    Install(L"in_test_wide.dll", L"in_wide.dll");
    Install(L"in_test_badversion.dll", L"in_badversion.dll");
    Install(L"in_test_null.dll", L"in_null.dll");
    Install(L"in_test_noexport.dll", L"in_noexport.dll");
    Process player;
    HWND w = Run(player);
    ASSERT_NE(w, nullptr);

    const std::vector<std::string> expected =
        ListingOrder({"in_a.dll", "in_b.dll", "in_check.dll", "in_wide.dll"});
    // Since ListingOrder drops absent names, this makes sure all four loadable modules are really
    // expected.
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(ModulesCalling("init mainWindow"), expected);
    // The rejected records were asked for, and nothing else was called in them.
    for (const std::string bad : {"in_badversion.dll", "in_null.dll"}) {
        std::vector<std::string> calls;
        for (const LogLine &line : Log())
            if (line.module == bad)
                calls.push_back(line.call);
        EXPECT_EQ(calls, std::vector<std::string>{"getmodule"}) << bad;
    }
    // A library without the export can never log a call, so its name must not appear at all.
    for (const LogLine &line : Log())
        EXPECT_NE(line.module, "in_noexport.dll") << line.call;

    // Every module was given this main window, and the host fields were all set before init.
    char window[32];
    // The window handle is printed with %p so it can be compared as text with the logged init
    // line.
    std::snprintf(window, sizeof window, "%p", static_cast<void *>(w));
    for (const LogLine &line : Log()) {
        if (!line.call.starts_with("init mainWindow="))
            continue;
        EXPECT_EQ(line.call, "init mainWindow=" + std::string(window) + " flags=1") << line.module;
    }
    EXPECT_EQ(ModulesCalling("hostfields ok"), std::vector<std::string>{"in_check.dll"});
    EXPECT_TRUE(ModulesCalling("hostfields missing").empty());

    std::vector<std::string> slots = Report("slot");
    ASSERT_EQ(slots.size(), 4u);
    EXPECT_NE(slots[0].find("\tVelmor test input\t"), std::string::npos) << slots[0];

    // Quit is logged during shutdown, so the player must be gone before the reversed order is
    // compared.
    Close(player, w);
    std::vector<std::string> reversed(expected.rbegin(), expected.rend());
    EXPECT_EQ(ModulesCalling("quit"), reversed);
}

TEST_F(InputLoader, FaultingInitLeavesAnAnsweringPlayer) {
    Install(L"in_test_faultinit.dll", L"in_fault.dll");
    Install(L"in_test.dll", L"in_good.dll");
    Process player;
    HWND w = Run(player);
    ASSERT_NE(w, nullptr);
    const Answer version = SendCode(w, 0);
    ASSERT_TRUE(version.answered);
    EXPECT_EQ(version.value, kVersionWord);
    // Shows that the faulting init was really reached, so the player's answer above means
    // something.
    EXPECT_EQ(ModulesCalling("init faulting"), std::vector<std::string>{"in_fault.dll"});

    bool faultDropped = false, goodPresent = false;
    for (const std::string &slot : Report("slot")) {
        // Name and state must stand on the same slot line; && binds before |=, so one matching
        // line is enough to set the flag.
        faultDropped |=
            slot.find("in_fault.dll") != std::string::npos && slot.ends_with("\tdropped");
        goodPresent |= slot.find("in_good.dll") != std::string::npos && slot.ends_with("\tpresent");
    }
    EXPECT_TRUE(faultDropped);
    EXPECT_TRUE(goodPresent);
    Close(player, w);
    // The dropped module gets no quit call; only the module that survived init does.
    EXPECT_EQ(ModulesCalling("quit"), std::vector<std::string>{"in_good.dll"});
}

TEST_F(InputLoader, IdentificationTokensAndVideoProbe) {
    Install(L"in_test.dll", L"in_tok1.dll");
    Install(L"in_test.dll", L"in_tok2.dll");
    Install(L"in_test.dll", L"in_plain.dll");
    ASSERT_TRUE(WriteControl("in_tok1.dll:token=first\nin_tok2.dll:token=second\n"
                             "in_tok2.dll:type=1\n"));
    Process player;
    HWND w = Run(player);
    ASSERT_NE(w, nullptr);

    // The suffix joins the tokens in listing order: with in_tok1.dll listed first it is
    // ":first:second". in_plain.dll has no token and adds nothing.
    std::string suffix;
    for (const std::string &name : ListingOrder({"in_tok1.dll", "in_tok2.dll"}))
        suffix += name == "in_tok1.dll" ? ":first" : ":second";
    EXPECT_EQ(Report("suffix"), std::vector<std::string>{suffix});
    EXPECT_EQ(Report("video"), std::vector<std::string>{"1"});
    // The probe asks with an empty path; the wide form first.
    EXPECT_FALSE(ModulesCalling("extinfoW  type").empty());
    // The two blanks in the prefix enclose the empty path.
    EXPECT_FALSE(ModulesCalling("extinfo  type").empty());

    Close(player, w);
    // After init every slot holds the host's callback, token or not.
    EXPECT_EQ(ModulesCalling("quit setInfo=host").size(), 3u);
}

TEST_F(InputLoader, NoVideoModule) {
    Install(L"in_test.dll", L"in_plain.dll");
    Process player;
    HWND w = Run(player);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Report("video"), std::vector<std::string>{"0"});
    // One empty string means the suffix line is there with nothing after its tab; a missing line
    // would give an empty vector.
    EXPECT_EQ(Report("suffix"), std::vector<std::string>{""});
    Close(player, w);
}

TEST_F(InputLookup, ClaimThenExtensionWithLoadedModules) {
    Install(L"in_test.dll", L"in_one.dll");
    Install(L"in_test.dll", L"in_two.dll");
    Install(L"in_test.dll", L"in_mjf.dll");
    // An ext value alternates extension lists and descriptions, split by '|', with ';' between
    // extensions of one list. in_mjf.dll gets the same claim as in_two.dll, so being skipped for
    // claims is visible.
    ASSERT_TRUE(WriteControl("in_one.dll:ext=aaa|A files\n"
                             "in_two.dll:ext=bbb;mp3|B files|ccc|C files\n"
                             "in_two.dll:claim=claimme\n"
                             "in_mjf.dll:ext=mjf|M files\n"
                             "in_mjf.dll:claim=claimme\n"));
    Process player;
    HWND w = Run(player, L"C:\\x.aaa|C:\\x.CCC|C:\\claimme.aaa|C:\\x.zzz|http://h/s.aaa?x=1&y=2|"
                         L"C:\\x.mjf|audit://x.aaa");
    ASSERT_NE(w, nullptr);
    // A claim beats an extension: claimme.aaa goes to in_two.dll although in_one.dll lists aaa.
    // CCC matches ccc regardless of case, and the URL's query does not hide its aaa. x.zzz, listed
    // by nobody, lands on in_two.dll, the module listing mp3, while the audit address finds none
    // despite its aaa.
    const std::vector<std::string> expected = {"C:\\x.aaa\tin_one.dll",
                                               "C:\\x.CCC\tin_two.dll",
                                               "C:\\claimme.aaa\tin_two.dll",
                                               "C:\\x.zzz\tin_two.dll",
                                               "http://h/s.aaa?x=1&y=2\tin_one.dll",
                                               "C:\\x.mjf\tin_mjf.dll",
                                               "audit://x.aaa\t-"};
    EXPECT_EQ(Report("find"), expected);
    // The extension list reached the host, and in_mjf.dll was never asked to claim.
    const std::vector<std::string> extensions = Report("extensions");
    ASSERT_EQ(extensions.size(), 1u);
    for (const char *ext : {"aaa", "bbb", "mp3", "ccc", "mjf"})
        EXPECT_NE(extensions[0].find(ext), std::string::npos) << ext;
    // Proves that claims were asked at all; otherwise the loop below would pass on a log without
    // any.
    EXPECT_FALSE(ModulesCalling("claims").empty());
    for (const LogLine &line : Log()) {
        if (line.module == "in_mjf.dll") {
            EXPECT_FALSE(line.call.starts_with("claims")) << line.call;
        }
    }
    Close(player, w);
}

TEST_F(InputLookup, AnsiModulesGetTheShortPath) {
    Install(L"in_test.dll", L"in_ansi.dll");
    Install(L"in_test_wide.dll", L"in_wide.dll");
    // A name the code page of the rig cannot hold.
    const std::wstring file = Folder().Path(L"\u65E5\u672C\u8A9E song.tst");
    // The file must exist, because GetShortPathNameW fails for a path that is not there.
    ASSERT_TRUE(WriteFileBytes(file, "x"));
    wchar_t shortPath[MAX_PATH] = {};
    ASSERT_GT(GetShortPathNameW(file.c_str(), shortPath, MAX_PATH), 0u);
    Process player;
    HWND w = Run(player, file);
    ASSERT_NE(w, nullptr);
    std::string ansiPath, widePath;
    for (const LogLine &line : Log()) {
        if (!line.call.starts_with("claims "))
            continue;
        // Takes the path from "claims <path> -> <result>": 7 is the length of "claims ", and rfind
        // picks the last arrow in case the path holds one. In "claims C:\a -> 0" the arrow is at
        // 11, so 4 characters remain, "C:\a".
        const std::string path = line.call.substr(7, line.call.rfind(" -> ") - 7);
        (line.module == "in_ansi.dll" ? ansiPath : widePath) = path;
    }
    EXPECT_EQ(widePath, ToUtf8(file));
    EXPECT_EQ(ansiPath, ToUtf8(shortPath));
    // A '?' would be the replacement character of a lossy conversion, meaning the long name had
    // been forced into the code page.
    EXPECT_EQ(ansiPath.find('?'), std::string::npos);
    Close(player, w);
}

} // namespace
} // namespace velmor::systest
