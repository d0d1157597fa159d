// Message boxes through MessageBoxW and file dialogs through the common dialogs, with the
// file-log seam the system tests answer through.
#include "platform/win32/DialogsWin32.h"

#include "base/Text.h"
#include "base/ThreadSafety.h"
#include "platform/win32/EnvironmentWin32.h"
#include "base/win32/Handles.h"
#include "base/win32/ShellLibrary.h"
#include "platform/win32/WideText.h"

#include <windows.h>

#include <commdlg.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velmor {
namespace {

// Shows message boxes, file choosers and shell opens or, while VELMOR_TEST_DIALOGS names a file,
// logs each request there as a tab-separated line and answers from a script. DialogsWin32 reads
// that variable anew on each call, whereas the two answer lists are read once, when the first
// answer is asked for, and then used up by position. Boxes and file choices have separate lists
// but share one log writer. On the real path RunFileDialog fills an OPENFILENAMEW from the request
// and calls functions looked up in comdlg32.dll on first use.
std::optional<std::wstring> EnvironmentValue(const wchar_t *name) {
    const auto value = EnvironmentVariableWin32(reinterpret_cast<const char16_t *>(name));
    // Set but empty counts as unset. An empty VELMOR_TEST_DIALOGS thus shows real dialogs, and an
    // empty VELMOR_TEST_ANSWERS gives the default answers; without this test Load would read it as
    // a single "no".
    if (!value || value->empty())
        return std::nullopt;
    return W(*value);
}

// Goes through the UTF-8 bytes one by one, which works because the bytes of a multi-byte character
// are all 0x80 or above and never equal a control character. Tabs are escaped too, since they
// separate the fields of a log line.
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

// MB_YESNO has no Cancel, so Escape and the close button cannot end a question without an answer.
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
        // Held from the open to the write, so lines logged from several threads through this
        // object go out one at a time.
        MutexLock lock(mutex_);
        // Append access alone makes each write land at the end of the file, and OPEN_ALWAYS
        // creates the log at the first line. The file is closed again after each line, so a test
        // can read it while the program runs.
        HANDLE file =
            CreateFileW(logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        // A log that cannot be opened loses the line, but the caller still answers the dialog from
        // the script.
        if (file == INVALID_HANDLE_VALUE)
            return;
        const FileHandle owned(file);
        DWORD written = 0;
        WriteFile(owned.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }

    // Every box takes one answer, so the script lines up with the boxes in order.
    std::optional<bool> Next() {
        MutexLock lock(mutex_);
        // The flag is set whatever Load finds, so an unset list is not looked up again and a later
        // change of the variable has no effect.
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
        // The added comma closes the last item: "yes, no" is read as "yes,no," and gives true,
        // false.
        for (wchar_t c : *list + L",") {
            if (c == L' ')
                continue;
            if (c != L',') {
                item += FoldAscii(c);
                continue;
            }
            // Any other word counts as no, and so does an empty item: "yes,,yes" gives true,
            // false, true.
            answers_.push_back(item == L"yes");
            item.clear();
        }
    }

    // Guards the log writing as well as the answers; Record and Next each take it for themselves,
    // so neither may call the other while holding it.
    Mutex mutex_;
    bool loaded_ VELMOR_GUARDED_BY(mutex_) = false;
    std::vector<bool> answers_ VELMOR_GUARDED_BY(mutex_);
    std::size_t next_ VELMOR_GUARDED_BY(mutex_) = 0;
};

// The file dialogs' scripted answers (VELMOR_TEST_FILE_ANSWERS), one sequence per Dialogs.
class ScriptedFiles {
public:
    // The next answer: nullopt for an empty one (cancel) and when none is left.
    std::optional<std::u16string> Next() {
        MutexLock lock(mutex_);
        if (!loaded_) {
            loaded_ = true;
            if (const std::optional<std::wstring> list =
                    EnvironmentValue(L"VELMOR_TEST_FILE_ANSWERS"))
                Load(
                    std::u16string(reinterpret_cast<const char16_t *>(list->data()), list->size()));
        }
        if (next_ >= answers_.size())
            return std::nullopt;
        std::u16string answer = answers_[next_++];
        // The position has already moved on, so a scripted cancel uses up its place and the next
        // call gets the answer after it.
        if (answer.empty())
            return std::nullopt;
        return answer;
    }

private:
    // '|' ends an answer and '*' separates the folder and names of a multiple selection: both
    // are characters no file name holds.
    void Load(const std::u16string &list) VELMOR_REQUIRES(mutex_) {
        std::u16string item;
        // The added '|' closes the last answer. "C:\a.txt||D:\in*x*y" gives three: the first path,
        // an empty one that cancels, and D:\in, x and y with zero characters between them. A list
        // that itself ends in '|' gains an empty answer, which acts just like having none left.
        for (char16_t c : list + u"|") {
            if (c == u'|') {
                answers_.push_back(item);
                item.clear();
            } else {
                item.push_back(c == u'*' ? u'\0' : c);
            }
        }
    }

    Mutex mutex_;
    bool loaded_ VELMOR_GUARDED_BY(mutex_) = false;
    std::vector<std::u16string> answers_ VELMOR_GUARDED_BY(mutex_);
    std::size_t next_ VELMOR_GUARDED_BY(mutex_) = 0;
};

constexpr const char *FileDialogKindName(FileDialogKind kind) {
    switch (kind) {
    case FileDialogKind::OpenFile:
        return "openfile";
    case FileDialogKind::OpenFiles:
        return "openfiles";
    case FileDialogKind::Save:
        return "savefile";
    }
    return "openfile";
}

// The common dialogs' library is loaded on first use: no start needs it, and under Wine each
// library loaded at start costs start-up time.
using FileNameFunction = BOOL(WINAPI *)(OPENFILENAMEW *);
// The library is loaded once and never freed, so the function pointers the callers keep stay
// valid. A failed load is remembered as well and gives nullptr for each name.
FileNameFunction CommonDialog(const char *name) {
    static const HMODULE library = LoadLibraryW(L"comdlg32.dll");
    return library ? reinterpret_cast<FileNameFunction>(
                         reinterpret_cast<void *>(GetProcAddress(library, name)))
                   : nullptr;
}

// Without the library or the function the result is FALSE, which RunFileDialog treats as a
// cancelled dialog.
BOOL OpenFileName(OPENFILENAMEW *ofn) {
    static const FileNameFunction open = CommonDialog("GetOpenFileNameW");
    return open ? open(ofn) : FALSE;
}

BOOL SaveFileName(OPENFILENAMEW *ofn) {
    static const FileNameFunction save = CommonDialog("GetSaveFileNameW");
    return save ? save(ofn) : FALSE;
}

// The system's open or save dialog; the process's current directory is kept.
std::optional<std::u16string> RunFileDialog(HWND owner, const FileDialogRequest &request) {
    // One element more than the dialog is told about, kept as a closing zero. A capacity of 0
    // still gives three elements, two of them for the dialog.
    std::vector<wchar_t> name(std::max<std::size_t>(request.capacity, 2) + 1, L'\0');
    const std::u16string_view initial(request.fileName);
    // An initial name that is too long is cut, leaving the last element zero.
    std::copy_n(initial.begin(), std::min(initial.size(), name.size() - 1), name.begin());
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    // The dialog expects zero-terminated pairs of label and pattern with an extra zero at the end.
    // c_str() supplies only that extra one, so request.filter must itself hold the zero after its
    // last pattern.
    ofn.lpstrFilter = request.filter.empty()
                          ? nullptr
                          : reinterpret_cast<const wchar_t *>(request.filter.c_str());
    ofn.lpstrFile = name.data();
    ofn.nMaxFile = static_cast<DWORD>(name.size() - 1);
    ofn.lpstrTitle = reinterpret_cast<const wchar_t *>(request.title.c_str());
    ofn.lpstrInitialDir = request.folder.empty()
                              ? nullptr
                              : reinterpret_cast<const wchar_t *>(request.folder.c_str());
    ofn.lpstrDefExt = request.defaultExtension.empty()
                          ? nullptr
                          : reinterpret_cast<const wchar_t *>(request.defaultExtension.c_str());
    // OFN_EXPLORER matters for multiple selection: it makes the dialog separate the names with
    // zeros, which the scan below relies on; the old style uses spaces.
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER;
    BOOL chosen = FALSE;
    switch (request.kind) {
    case FileDialogKind::OpenFile:
        ofn.Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
        chosen = OpenFileName(&ofn);
        break;
    case FileDialogKind::OpenFiles:
        ofn.Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_ALLOWMULTISELECT;
        chosen = OpenFileName(&ofn);
        break;
    case FileDialogKind::Save:
        // Saving may name a new file, so the file need not exist; an existing one is confirmed by
        // the dialog itself.
        ofn.Flags |= OFN_OVERWRITEPROMPT;
        chosen = SaveFileName(&ofn);
        break;
    }
    // FALSE stands for a cancel and for a failure alike, such as a selection too long for the
    // buffer; callers cannot tell them apart.
    if (!chosen)
        return std::nullopt;
    name.back() = L'\0';
    // A multiple selection: the folder and the names, each zero-terminated, then an empty one.
    std::size_t end = 0;
    // Stops at the first of two zeros in a row. For D:\in with a and b the buffer holds D:\in, 0,
    // a, 0, b, 0, 0, so end is 9 and the answer keeps its two inner zeros. A single file has no
    // inner zero and comes out as a plain path.
    while (end + 1 < name.size() && !(name[end] == L'\0' && name[end + 1] == L'\0'))
        ++end;
    std::u16string answer(reinterpret_cast<const char16_t *>(name.data()), end);
    while (!answer.empty() && answer.back() == u'\0')
        answer.pop_back();
    return answer;
}

class DialogsWin32 final : public Dialogs {
public:
    BoxAnswer Show(std::uintptr_t owner, const std::u16string &text, const std::u16string &caption,
                   BoxKind kind) override {
        if (const std::optional<std::wstring> log = EnvironmentValue(L"VELMOR_TEST_DIALOGS")) {
            ScriptedAnswers &script = script_;
            script.Record(*log, std::string(KindName(kind)) + "\t" + EscapeLineBreaks(caption) +
                                    "\t" + EscapeLineBreaks(text) + "\n");
            // Taken before the kind is looked at: with "yes,no", an information box followed by a
            // question uses up the yes, and the question gets No.
            const std::optional<bool> answer = script.Next();
            if (kind != BoxKind::YesNo)
                return BoxAnswer::Ok;
            return answer.value_or(true) ? BoxAnswer::Yes : BoxAnswer::No;
        }
        // MessageBoxW returns 0 when it cannot show the box, which makes a question come out as
        // No.
        const int answer = MessageBoxW(
            reinterpret_cast<HWND>(owner), reinterpret_cast<const wchar_t *>(text.c_str()),
            reinterpret_cast<const wchar_t *>(caption.c_str()), BoxStyle(kind));
        if (kind != BoxKind::YesNo)
            return BoxAnswer::Ok;
        return answer == IDYES ? BoxAnswer::Yes : BoxAnswer::No;
    }

    std::optional<std::u16string> ChooseFile(std::uintptr_t owner,
                                             const FileDialogRequest &request) override {
        if (const std::optional<std::wstring> log = EnvironmentValue(L"VELMOR_TEST_DIALOGS")) {
            std::optional<std::u16string> answer = files_.Next();
            // Keeps the script to the caller's limit as the real buffer would: with a capacity of
            // 5, the eight characters of C:\a.txt become a cancel. This comes before the logging,
            // so the log shows an empty answer too.
            if (answer && answer->size() > request.capacity)
                answer.reset();
            std::u16string shown = answer.value_or(u"");
            std::replace(shown.begin(), shown.end(), u'\0', u'*');
            script_.Record(*log, std::string(FileDialogKindName(request.kind)) +
                                                         "\t" + EscapeLineBreaks(request.title) +
                                                         "\t" + EscapeLineBreaks(request.folder) +
                                                         "\t" + Utf16ToUtf8(shown) + "\n");
            return answer;
        }
        return RunFileDialog(reinterpret_cast<HWND>(owner), request);
    }

    // Under test it reports success and takes no scripted answer, so opening a document does not
    // shift the answers meant for boxes.
    bool OpenDocument(std::uintptr_t owner, const std::u16string &path) override {
        if (const std::optional<std::wstring> log = EnvironmentValue(L"VELMOR_TEST_DIALOGS")) {
            script_.Record(*log,
                                               "shell\topen\t" + EscapeLineBreaks(path) + "\n");
            return true;
        }
        return ShellOpen(reinterpret_cast<HWND>(owner), L"open",
                         reinterpret_cast<const wchar_t *>(path.c_str()), SW_SHOWNORMAL);
    }

private:
    ScriptedAnswers script_;
    ScriptedFiles files_;
};

} // namespace

// Each object starts both scripts from their first answer, so a second one would repeat answers
// already given.
std::unique_ptr<Dialogs> MakeDialogsWin32() {
    return std::make_unique<DialogsWin32>();
}

} // namespace velmor
