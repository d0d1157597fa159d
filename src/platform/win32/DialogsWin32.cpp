// Message boxes through MessageBoxW, with the file-log seam the system tests answer through.
#include "platform/win32/DialogsWin32.h"

#include "base/Text.h"
#include "base/ThreadSafety.h"
#include "platform/win32/EnvironmentWin32.h"
#include "base/win32/Handles.h"
#include "platform/win32/WideText.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace velmor {
namespace {

std::optional<std::wstring> EnvironmentValue(const wchar_t *name) {
    const auto value = EnvironmentVariableWin32(reinterpret_cast<const char16_t *>(name));
    if (!value || value->empty())
        return std::nullopt;
    return W(*value);
}

std::string EscapeLineBreaks(const std::u16string &text) {
    std::string out;
    for (char c : Utf16ToUtf8(text)) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

constexpr const char *KindName(BoxKind kind) {
    switch (kind) {
    case BoxKind::Info:
        return "info";
    case BoxKind::Warning:
        return "warning";
    case BoxKind::Error:
        return "error";
    case BoxKind::YesNo:
        return "yesno";
    }
    return "info";
}

constexpr UINT BoxStyle(BoxKind kind) {
    switch (kind) {
    case BoxKind::Info:
        return MB_OK | MB_ICONINFORMATION;
    case BoxKind::Warning:
        return MB_OK | MB_ICONWARNING;
    case BoxKind::Error:
        return MB_OK | MB_ICONERROR;
    case BoxKind::YesNo:
        return MB_YESNO | MB_ICONQUESTION;
    }
    return MB_OK;
}

// The test seam's log and scripted answers, one sequence per Dialogs (the program makes one).
class ScriptedAnswers {
public:
    void Record(const std::wstring &logPath, const std::string &line) {
        MutexLock lock(mutex_);
        HANDLE file =
            CreateFileW(logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return;
        const FileHandle owned(file);
        DWORD written = 0;
        WriteFile(owned.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }

    // Every box takes one answer, so the script lines up with the boxes in order.
    std::optional<bool> Next() {
        MutexLock lock(mutex_);
        if (!loaded_) {
            loaded_ = true;
            Load();
        }
        if (next_ >= answers_.size())
            return std::nullopt;
        return answers_[next_++];
    }

private:
    void Load() VELMOR_REQUIRES(mutex_) {
        const std::optional<std::wstring> list = EnvironmentValue(L"VELMOR_TEST_ANSWERS");
        if (!list)
            return;
        std::wstring item;
        for (wchar_t c : *list + L",") {
            if (c == L' ')
                continue;
            if (c != L',') {
                item += FoldAscii(c);
                continue;
            }
            answers_.push_back(item == L"yes");
            item.clear();
        }
    }

    Mutex mutex_;
    bool loaded_ VELMOR_GUARDED_BY(mutex_) = false;
    std::vector<bool> answers_ VELMOR_GUARDED_BY(mutex_);
    std::size_t next_ VELMOR_GUARDED_BY(mutex_) = 0;
};

class DialogsWin32 final : public Dialogs {
public:
    BoxAnswer Show(std::uintptr_t owner, const std::u16string &text, const std::u16string &caption,
                   BoxKind kind) override {
        if (const std::optional<std::wstring> log = EnvironmentValue(L"VELMOR_TEST_DIALOGS")) {
            ScriptedAnswers &script = script_;
            script.Record(*log, std::string(KindName(kind)) + "\t" + EscapeLineBreaks(caption) +
                                    "\t" + EscapeLineBreaks(text) + "\n");
            const std::optional<bool> answer = script.Next();
            if (kind != BoxKind::YesNo)
                return BoxAnswer::Ok;
            return answer.value_or(true) ? BoxAnswer::Yes : BoxAnswer::No;
        }
        const int answer = MessageBoxW(
            reinterpret_cast<HWND>(owner), reinterpret_cast<const wchar_t *>(text.c_str()),
            reinterpret_cast<const wchar_t *>(caption.c_str()), BoxStyle(kind));
        if (kind != BoxKind::YesNo)
            return BoxAnswer::Ok;
        return answer == IDYES ? BoxAnswer::Yes : BoxAnswer::No;
    }

private:
    ScriptedAnswers script_;
};

} // namespace

std::unique_ptr<Dialogs> MakeDialogsWin32() {
    return std::make_unique<DialogsWin32>();
}

} // namespace velmor
