// The message-box seam the system tests rely on: one log line per box, the scripted answers in
// order, one for each box. The only test in this program that shows boxes.
#include "platform/win32/DialogsWin32.h"

#include <windows.h>

#include "platform/win32/WideText.h"
#include "platform/win32/FileSystemWin32.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

TEST(DialogsWin32, TestLogRecordsBoxesAndScriptedAnswersRunInOrder) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring log =
        std::wstring(temp) + L"velmor_dialogs_" + std::to_wstring(GetCurrentProcessId()) + L".log";
    DeleteFileW(log.c_str());
    SetEnvironmentVariableW(L"VELMOR_TEST_DIALOGS", log.c_str());
    SetEnvironmentVariableW(L"VELMOR_TEST_ANSWERS", L"no,yes");

    auto dialogs = MakeDialogsWin32();
    EXPECT_EQ(dialogs->Show(0, u"Вопрос?", u"Заголовок", BoxKind::YesNo), BoxAnswer::No);
    EXPECT_EQ(dialogs->Show(0, u"a\nb", u"c", BoxKind::Info), BoxAnswer::Ok); // takes "yes"
    EXPECT_EQ(dialogs->Show(0, u"x", u"y", BoxKind::YesNo), BoxAnswer::Yes); // list used up
    EXPECT_EQ(dialogs->Show(0, u"e", u"f", BoxKind::Error), BoxAnswer::Ok);

    SetEnvironmentVariableW(L"VELMOR_TEST_DIALOGS", nullptr);
    SetEnvironmentVariableW(L"VELMOR_TEST_ANSWERS", nullptr);
    const auto bytes = MakeFileSystemWin32()->ReadFile(U(log));
    DeleteFileW(log.c_str());
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "yesno\tЗаголовок\tВопрос?\n"
                                                         "info\tc\ta\\nb\n"
                                                         "yesno\ty\tx\n"
                                                         "error\tf\te\n");
}

} // namespace
} // namespace velmor
