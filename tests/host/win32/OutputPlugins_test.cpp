// The output loader on real test plug-in libraries: the 31-module cap, the identity copy, the
// rejected variants and the binding by `outname`.
#include "host/win32/OutputPlugins.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace velmor {
namespace {

// Exercises the output loader with copies of real test libraries placed in a temporary directory,
// and checks what it loads, binds, suggests as a replacement and drops at unload. The fixture
// gives the host a recording dialog object, a string lookup and a fault policy builder, so a box
// shown through the dialogs ends up in `boxes` as caption, bar, text. A test must fill its
// directory before calling Load, and then reads modules and file names through the same index.
struct RecordingDialogs final : Dialogs {
    BoxAnswer Show(std::uintptr_t, const std::u16string &text, const std::u16string &caption,
                   BoxKind) override {
        boxes.push_back(caption + u"|" + text);
        return BoxAnswer::Ok;
    }
    std::vector<std::u16string> boxes;
};

// The drive prefix is joined to the macro at compile time, so the macro must expand to a wide
// string literal. A directory /a/b comes out as Z:\a\b.
std::wstring TestPluginDir() {
    std::wstring dir(L"Z:" VELMOR_TEST_PLUGIN_DIR_W);
    for (wchar_t &c : dir)
        if (c == L'/')
            c = L'\\';
    return dir;
}

// A fresh directory holding copies of test plug-ins under the given names.
class OutputDir {
public:
    explicit OutputDir(const wchar_t *tag) {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // The temp path already ends in a backslash. Tag and process id keep cases and parallel
        // runs apart: tag cap in process 812 gives velmor_out_cap_812.
        dir_ = std::wstring(temp) + L"velmor_out_" + tag + L"_" +
               std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(dir_.c_str(), nullptr);
    }
    // ASSERT_TRUE needs a void function and leaves only this one, so after a failed copy the
    // calling test runs on with the failure recorded. FALSE lets the copy replace a file of the
    // same name.
    void Add(const wchar_t *source, const std::wstring &name) {
        ASSERT_TRUE(CopyFileW((TestPluginDir() + L"\\" + source).c_str(),
                              (dir_ + L"\\" + name).c_str(), FALSE))
            << "missing test plug-in " << std::string(source, source + wcslen(source));
    }
    const std::wstring &Path() const { return dir_; }

private:
    std::wstring dir_;
};

class OutputPluginsTest : public ::testing::Test {
protected:
    // Must stay declared before `host`: the host is built with a reference to it, and members are
    // destroyed in reverse order.
    RecordingDialogs dialogs;
    // Every string number gives its own text, so a wrong number cannot pass for the right one.
    OutputPluginHost host{dialogs,
                          [](int id) {
                              std::u16string text = u"s";
                              for (char c : std::to_string(id))
                                  text += static_cast<char16_t>(c);
                              return text;
                          },
                          [this] {
                              FaultPolicy policy;
                              policy.dialogs = &dialogs;
                              policy.text = u"fault";
                              policy.caption = u"error";
                              return policy;
                          }};
};

TEST_F(OutputPluginsTest, LoadsAtMost31AndGivesEachItsFileName) {
    OutputDir dir(L"cap");
    // One copy more than the cap, so exactly one has to be left out.
    for (int i = 0; i < 32; ++i)
        dir.Add(L"out_test.dll", L"out_copy" + std::to_wstring(i) + L".dll");
    host.Load(dir.Path(), nullptr);
    ASSERT_EQ(host.Count(), 31u);
    // The slot after the last module is null, which lets a reader walk the table without knowing
    // the count.
    EXPECT_EQ(host.Table()[31], nullptr);
    for (std::size_t i = 0; i < host.Count(); ++i) {
        const OutputModule *module = host.Module(i);
        ASSERT_NE(module, nullptr);
        // Every copy is the same library, so the differing names can only come from the file each
        // was loaded from.
        EXPECT_STREQ(module->identity.fileName, host.FileName(i).c_str());
        // Only the prefix is checked, because the order of the listing decides which copy is left
        // out.
        EXPECT_EQ(host.FileName(i).rfind("out_copy", 0), 0u) << host.FileName(i);
        EXPECT_NE(module->moduleHandle, nullptr);
    }
    host.Unload();
    EXPECT_EQ(host.Table()[0], nullptr);
}

TEST_F(OutputPluginsTest, SkipsRejectedLibrariesAndBindsByNameIgnoringCase) {
    OutputDir dir(L"bind");
    dir.Add(L"out_test.dll", L"out_mixer.dll");
    dir.Add(L"out_test_badversion.dll", L"out_badversion.dll");
    dir.Add(L"out_test_null.dll", L"out_null.dll");
    dir.Add(L"out_test_noexport.dll", L"out_noexport.dll");
    // A good library under a name without the out_ prefix: the name alone keeps it out.
    dir.Add(L"out_test.dll", L"not_an_output.dll");
    host.Load(dir.Path(), nullptr);
    ASSERT_EQ(host.Count(), 1u);
    EXPECT_EQ(host.FileName(0), "out_mixer.dll");

    InputModule input{};
    input.flags = VELMOR_INPUT_USES_OUTPUT;
    // No window is created; the value is only compared with what Bind stores in the module.
    HWND fakeMain = reinterpret_cast<HWND>(0x1234);
    EXPECT_TRUE(host.Bind(input, "OUT_Mixer.DLL", fakeMain));
    EXPECT_EQ(input.output, host.Module(0));
    EXPECT_EQ(host.Module(0)->mainWindow, fakeMain);
    EXPECT_TRUE(dialogs.boxes.empty());

    // The input is still bound to out_mixer.dll here, so this also shows that a failed Bind clears
    // the earlier output.
    EXPECT_FALSE(host.Bind(input, "out_legacy.dll", fakeMain));
    EXPECT_EQ(input.output, nullptr);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0], u"s4|s21"); // caption 4, string 21

    // A module that writes no PCM plays without any output module.
    input.flags = 0;
    // The name that just failed now succeeds without a second box, as the flag is gone.
    EXPECT_TRUE(host.Bind(input, "out_legacy.dll", fakeMain));
    EXPECT_EQ(input.output, nullptr);
    EXPECT_EQ(dialogs.boxes.size(), 1u);
}

// The removal rule on loaded copies, with the names as the directory listing gives them: the
// replacement is out_legacy.dll, else out_mixer.dll, else the last other module.
TEST_F(OutputPluginsTest, ReplacementAfterRemovalPrefersTheLegacyThenTheMixerCopy) {
    OutputDir dir(L"replace");
    dir.Add(L"out_test.dll", L"out_legacy.dll");
    dir.Add(L"out_test.dll", L"out_mixer.dll");
    dir.Add(L"out_test.dll", L"out_other.dll");
    host.Load(dir.Path(), nullptr);
    ASSERT_EQ(host.Count(), 3u);
    const std::string expected[][2] = {{"out_legacy.dll", "out_mixer.dll"},
                                       {"out_mixer.dll", "out_legacy.dll"},
                                       {"out_other.dll", "out_legacy.dll"}};
    // Load order is not assumed, so each index is matched to its row by file name. Asking for a
    // replacement removes nothing: out_legacy.dll can still be bound below.
    for (std::size_t i = 0; i < host.Count(); ++i)
        for (const auto &[removed, replacement] : expected)
            if (host.FileName(i) == removed)
                EXPECT_EQ(host.ReplacementAfterRemoving(i), replacement) << removed;

    InputModule input{};
    input.flags = VELMOR_INPUT_USES_OUTPUT;
    EXPECT_TRUE(host.Bind(input, "out_legacy.dll", nullptr));
    ASSERT_NE(input.output, nullptr);
    EXPECT_STREQ(input.output->identity.fileName, "out_legacy.dll");
    host.Unload();
}

} // namespace
} // namespace velmor
