// The input plug-in loader and registry, and the wrappers that hand paths to modules in the
// form each one takes.
#include "host/win32/InputPlugins.h"

#include "config/ConfigStore.h"
#include "base/Text.h"
#include "platform/win32/WideText.h"
#include "platform/CodePage.h"
#include "platform/AnsiPath.h"
#include "platform/win32/EnvironmentWin32.h"
#include "platform/win32/FileSystemWin32.h"
#include "host/win32/FaultGuard.h"
#include "host/win32/InputCallbacks.h"
#include "host/win32/LibraryFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace velmor {
namespace {

// Scans a directory for input libraries, keeps a slot for each accepted one and hands paths to
// them as UTF-16 or ANSI text. LoadFrom comes first: it records the window and thread, then
// LoadLibraryFile checks, patches and initialises each record. A slot's record is the live module
// and turns null once that is dropped or has quit, while loaded keeps the address for
// identification. Quit stops modules, Unload also frees their libraries, and playing_ and infoBox_
// mark modules whose code must stay mapped. Loading and stopping use RunGuarded directly, without
// the reporting of CallPlugin.
constexpr wchar_t kLibraryPattern[] = L"IN_*.DLL";
// Claimed only through its extension list.
constexpr std::u16string_view kExtensionOnlyLibrary = u"in_mjf.dll";
constexpr int32_t kHostClearedFlags =
    VELMOR_INPUT_OWN_EQ | VELMOR_INPUT_RESERVED_4 | VELMOR_INPUT_OWN_GAIN;
constexpr char kUninstallExport[] = "velmorUninstallPlugin";
constexpr char kInfoWideExport[] = "velmorGetExtendedFileInfoW";
constexpr char kInfoAnsiExport[] = "velmorGetExtendedFileInfo";
// Size of the answer buffer in characters, terminator included, for the wide and the ANSI export
// alike.
constexpr int kVideoTypeChars = 16;
constexpr int kTitleChars = 2048;
constexpr int kPendingUninstallPage = 31;

// Longest texts copied out of a module.
constexpr std::size_t kMaxDescriptionBytes = 511;
constexpr std::size_t kMaxExtensionListBytes = 64 * 1024;

// Test seams: a report of what the scan found, and paths to look up right after it.
constexpr wchar_t kReportVariable[] = L"VELMOR_TEST_INPUT_REPORT";
constexpr wchar_t kFindVariable[] = L"VELMOR_TEST_INPUT_FIND";

using UninstallFunction = int(VELMOR_CDECL *)(HINSTANCE, HWND, int);
using InfoWideFunction = int(VELMOR_CDECL *)(const wchar_t *, const char *, wchar_t *, int);
using InfoAnsiFunction = int(VELMOR_CDECL *)(const char *, const char *, char *, int);

// Replaces claimsFile in the record of kExtensionOnlyLibrary, so ClaimsFile answers 0 for every
// path and only the extension groups can select that module.
int32_t VELMOR_CDECL ClaimsNothing(const void *) {
    return 0;
}

// How many bytes from p on can be read, at most max: modules hand us pointers to texts of
// unknown length, which are read only as far as committed, readable memory goes.
std::size_t ReadableSpan(const void *p, std::size_t max) {
    // PAGE_EXECUTE alone is not listed, because it does not grant reading.
    constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY |
                                PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    if (!p)
        return 0;
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    std::size_t span = 0;
    // Neighbouring regions can differ in protection, so the walk goes region by region and stops
    // at the first unreadable one.
    while (span < max) {
        MEMORY_BASIC_INFORMATION info{};
        if (!VirtualQuery(reinterpret_cast<const void *>(start + span), &info, sizeof info))
            break;
        if (info.State != MEM_COMMIT || (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) ||
            !(info.Protect & kReadable))
            break;
        // Counts from p, not from the region's base: p = 0x10F00 in a region at 0x10000 of size
        // 0x2000 gives 0x12000 - 0x10F00 = 0x1100 bytes. That can exceed max, hence the final min.
        span = reinterpret_cast<std::uintptr_t>(info.BaseAddress) + info.RegionSize - start;
    }
    return std::min(span, max);
}

// Stops at the terminator, at maxBytes or where readable memory ends, whichever comes first. A
// null pointer has a span of 0 and gives an empty string.
std::string CopyText(const char *text, std::size_t maxBytes) {
    const std::size_t span = ReadableSpan(text, maxBytes);
    return span == 0 ? std::string() : std::string(text, strnlen(text, span));
}

std::vector<InputExtensionGroup> CopyExtensionList(const char *list) {
    // The view covers all readable bytes up to the limit, not just the list, so finding the list's
    // end is left to ParseExtensionList.
    const std::size_t span = ReadableSpan(list, kMaxExtensionListBytes);
    return span == 0 ? std::vector<InputExtensionGroup>()
                     : ParseExtensionList(std::string_view(list, span));
}

bool IsWideModule(const InputModule &record) {
    return (record.version & VELMOR_INPUT_WIDE_PATHS) != 0;
}

bool AcceptableVersion(int32_t version) {
    // The wide-path bit is masked out first, so a module passes with or without it, but any other
    // difference from the expected version fails.
    return (version & ~VELMOR_INPUT_WIDE_PATHS) == VELMOR_INPUT_VERSION;
}

// atoi's reading: blanks, an optional sign, digits.
template <class Char> bool TextIsOne(const Char *text) {
    // " +001" and "1x" count as one; "10" does not, as a digit follows, and neither does "-1", as
    // a minus is not skipped.
    while (*text == ' ' || *text == '\t')
        ++text;
    if (*text == '+')
        ++text;
    while (*text == '0')
        ++text;
    return text[0] == '1' && !(text[1] >= '0' && text[1] <= '9');
}

// An unset variable and an empty one both give an empty string. The cast relies on wchar_t being
// 16 bits wide on Windows.
std::wstring EnvironmentText(const wchar_t *name) {
    return W(EnvironmentVariableWin32(reinterpret_cast<const char16_t *>(name)).value_or(u""));
}

} // namespace

InputPluginHost::InputPluginHost(ConfigStore *config) : config_(config) {}

// Detaching the handles keeps the slots' destruction from freeing libraries; only Unload and
// Uninstall do that.
InputPluginHost::~InputPluginHost() {
    for (InputSlot &slot : slots_)
        (void)slot.library.Release();
}

void InputPluginHost::LoadFrom(std::u16string_view pluginDir, HWND mainWindow) {
    // Set before the scan, because LoadLibraryFile copies the window into each record ahead of
    // init.
    mainWindow_ = mainWindow;
    uiThread_ = GetCurrentThreadId();
    const std::u16string dir(pluginDir);
    for (const std::wstring &name : ListLibraries(W(dir), kLibraryPattern))
        LoadLibraryFile(dir, U(name));
    WriteTestReport();
}

void InputPluginHost::LoadLibraryFile(const std::u16string &dir, const std::u16string &fileName) {
    const std::wstring fullPath = JoinDir(W(dir), W(fileName));
    // The module's own dependencies are looked up beside it. A library that fails a check stays
    // loaded (never freed): whatever it started in DllMain may still run.
    const HMODULE library =
        LoadLibraryExW(fullPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library)
        return;
    const auto getModule = reinterpret_cast<VelmorGetInModule2Function>(
        reinterpret_cast<void *>(GetProcAddress(library, VELMOR_INPUT_EXPORT_NAME)));
    if (!getModule)
        return;
    // Stays null if the export returns no record; ReadableSpan then answers 0 and the size check
    // rejects the library before version is read.
    InputModule *record = nullptr;
    if (!RunGuarded([&] { record = getModule(); }))
        return;
    // The version is checked before anything else in the record is touched.
    if (ReadableSpan(record, sizeof(InputModule)) < sizeof(InputModule) ||
        !AcceptableVersion(record->version))
        return;

    const InputHostCallbacks &callbacks = HostInputCallbacks();
    // The handle, window and callbacks must be in place before init, which may already use them.
    record->moduleHandle = library;
    record->mainWindow = mainWindow_;
    FillHostCallbacks(*record, callbacks);
    // Emptied so that whatever is found here after init was put there by the module itself.
    record->setInfo = nullptr;
    record->flags &= ~kHostClearedFlags;
    if (EqualsNoCase(fileName, kExtensionOnlyLibrary))
        record->claimsFile = ClaimsNothing;

    InputSlot slot;
    // Both start out equal; record is nulled when the module is dropped, whereas loaded still lets
    // SlotOf recognise it.
    slot.record = record;
    slot.loaded = record;
    slot.library.Reset(library); // from here on the slot owns it
    slot.libraryPath = U(fullPath);
    slot.fileName = fileName;
    slot.wide = IsWideModule(*record);
    // The slot exists before init runs, so a module that fails there still has an owner for its
    // library.
    slots_.push_back(std::move(slot));

    // False for a missing init as well as for a fault in it.
    const bool initialised = record->init && RunGuarded([&] { record->init(); });
    InputSlot &added = slots_.back();
    if (!initialised) {
        // A module that faulted in its init is in an unknown state: it takes no files.
        added.record = nullptr;
        // Only a real fault sets this. In either case quit stays false, and that alone makes
        // Unload leave the library mapped.
        added.faulted = record->init != nullptr;
        return;
    }
    // During init the setInfo slot may carry the module's identification token.
    suffix_.Append(
        CopyText(reinterpret_cast<const char *>(record->setInfo), IdentificationSuffix::kMaxChars));
    // Must follow the token's copying above, which reads the same field; from now on the module
    // reaches the real callback.
    record->setInfo = callbacks.setInfo;
    // Description and extension list are copied after init, so a module may fill them in there.
    added.description = CopyText(record->description, kMaxDescriptionBytes);
    added.groups = CopyExtensionList(record->extensionList);
    // One module that answers "1" settles the flag, and later ones are not asked.
    if (!videoModulePresent_)
        ProbeVideo(library);
}

// Asks both exports for "type" with an empty path. Their return values are ignored: the buffer
// starts zeroed, so a module that writes nothing does not read as "1", and a faulting call leaves
// the flag alone.
void InputPluginHost::ProbeVideo(HMODULE library) {
    if (const auto wide = reinterpret_cast<InfoWideFunction>(
            reinterpret_cast<void *>(GetProcAddress(library, kInfoWideExport)))) {
        wchar_t value[kVideoTypeChars] = {};
        if (RunGuarded([&] { wide(L"", "type", value, kVideoTypeChars); })) {
            // Terminates the text even if the module filled all 16 characters, so that TextIsOne
            // stops inside the buffer.
            value[kVideoTypeChars - 1] = 0;
            videoModulePresent_ = videoModulePresent_ || TextIsOne(value);
        }
    }
    if (const auto ansi = reinterpret_cast<InfoAnsiFunction>(
            reinterpret_cast<void *>(GetProcAddress(library, kInfoAnsiExport)))) {
        char value[kVideoTypeChars] = {};
        if (RunGuarded([&] { ansi("", "type", value, kVideoTypeChars); })) {
            value[kVideoTypeChars - 1] = 0;
            videoModulePresent_ = videoModulePresent_ || TextIsOne(value);
        }
    }
}

void InputPluginHost::Quit() {
    // The module with an open information box is passed over: its quit is not called and slot.quit
    // stays false, which later keeps Unload from freeing it.
    InputModule *const inBox = infoBox_.load();
    for (std::size_t i = slots_.size(); i-- > 0;) {
        InputSlot &slot = slots_[i];
        if (!slot.record || slot.record == inBox)
            continue;
        InputModule *record = slot.record;
        if (record->quit)
            (void)RunGuarded([&] { record->quit(); });
        // Unload frees only slots with this mark. The record is nulled next, so a second Quit
        // finds nothing left to stop.
        slot.quit = true;
        slot.record = nullptr;
    }
    // The registry counts as empty from here on, the module in a box included.
    for (InputSlot &slot : slots_)
        slot.record = nullptr;
}

void InputPluginHost::Unload() {
    Quit();
    InputModule *const playing = playing_.load();
    InputModule *const inBox = infoBox_.load();
    for (std::size_t i = slots_.size(); i-- > 0;) {
        InputSlot &slot = slots_[i];
        if (!slot.library || slot.faulted || !slot.quit)
            continue;
        // The playing module has been told to quit but may still have a thread in its code, so its
        // library stays mapped.
        if (slot.loaded == playing || slot.loaded == inBox)
            continue;
        // Has to come before Reset, which unmaps the code that the cached addresses point into.
        DropExports(*slot.loaded);
        slot.library.Reset();
    }
}

InputModule *InputPluginHost::FindInputModule(std::u16string_view path, int *cursor) {
    const std::string defaultExtension =
        config_ ? config_->Str(Key::defext) : std::string(kFallbackExtension);
    // The qualified name picks the free function; cursor is passed straight through to it. A
    // negative index in the choice means no module fits.
    const InputChoice choice = velmor::FindInputModule(*this, path, cursor, defaultExtension);
    // The stored default extension is put back to the fallback only on the UI thread; a lookup on
    // another thread leaves the setting as it is.
    if (choice.resetDefaultExtension && config_ && OnUiThread())
        config_->SetStr(Key::defext, kFallbackExtension);
    if (choice.index < 0)
        return nullptr;
    InputModule *record = slots_[static_cast<std::size_t>(choice.index)].record;
    if (record && !record->mainWindow)
        record->mainWindow = mainWindow_;
    return record;
}

std::string InputPluginHost::AnsiPath(std::u16string_view path) const {
    return ToAnsiPath(path, ShortPathWin32);
}

// A module without the function claims nothing. The path is copied because a string_view need not
// be zero-terminated, and the copy dies once the call returns, so the module must not keep the
// pointer.
int InputPluginHost::ClaimsFile(const InputModule &module, std::u16string_view path) {
    if (!module.claimsFile)
        return 0;
    if (module.version & VELMOR_INPUT_WIDE_PATHS)
        return module.claimsFile(std::u16string(path).c_str());
    return module.claimsFile(AnsiPath(path).c_str());
}

// Answers 1 when there is no play function, otherwise the module's own result. playing_, which
// Unload and Uninstall consult, is not set here.
int InputPluginHost::Play(const InputModule &module, std::u16string_view path) {
    if (!module.play)
        return 1;
    if (module.version & VELMOR_INPUT_WIDE_PATHS)
        return module.play(std::u16string(path).c_str());
    return module.play(AnsiPath(path).c_str());
}

int InputPluginHost::InfoBox(const InputModule &module, std::u16string_view path, HWND parent) {
    // 1: nothing changed.
    if (!module.infoBox)
        return 1;
    if (module.version & VELMOR_INPUT_WIDE_PATHS)
        return module.infoBox(std::u16string(path).c_str(), parent);
    return module.infoBox(AnsiPath(path).c_str(), parent);
}

void InputPluginHost::GetFileInfo(const InputModule &module,
                                  std::optional<std::u16string_view> path, std::u16string *title,
                                  int *lengthMs) {
    // Remains -1 when the module has no getFileInfo or does not write a length.
    int32_t length = -1;
    if (title)
        title->clear();
    if (module.getFileInfo && (module.version & VELMOR_INPUT_WIDE_PATHS)) {
        std::u16string buffer(kTitleChars, u'\0');
        const std::u16string wantedPath = path ? std::u16string(*path) : std::u16string();
        // Without a path a wide module gets a null pointer, while the ANSI branch below passes an
        // empty string.
        module.getFileInfo(path ? wantedPath.c_str() : nullptr, title ? buffer.data() : nullptr,
                           &length);
        if (title) {
            // Guarantees an end within the buffer. Assigning through c_str then cuts the title at
            // its first zero instead of keeping all 2048 characters.
            buffer[kTitleChars - 1] = u'\0';
            *title = buffer.c_str();
        }
    } else if (module.getFileInfo) {
        std::string buffer(kTitleChars, '\0');
        const std::string ansiPath = path ? AnsiPath(*path) : std::string();
        module.getFileInfo(ansiPath.c_str(), title ? buffer.data() : nullptr, &length);
        if (title) {
            buffer[kTitleChars - 1] = '\0';
            *title = AnsiToWide(buffer.c_str());
        }
    }
    if (lengthMs)
        *lengthMs = length;
}

// The velmor:: prefix is needed here and in the next three methods: the bare name would find the
// member and hide the free function.
std::string InputPluginHost::ListInputExtensions() const {
    return velmor::ListInputExtensions(*this);
}

std::u16string InputPluginHost::ListInputExtensionsWide() const {
    return velmor::ListInputExtensionsWide(*this);
}

std::string InputPluginHost::BuildOpenFilter(const OpenFilterTexts &texts) const {
    return velmor::BuildOpenFilter(*this, texts);
}

std::u16string InputPluginHost::BuildOpenFilterWide(const OpenFilterTexts &texts) const {
    return velmor::BuildOpenFilterWide(*this, texts);
}

// Also returns slots whose module was dropped or has quit, so check record before using it; null
// only past the end.
const InputSlot *InputPluginHost::Slot(std::size_t index) const {
    return index < slots_.size() ? &slots_[index] : nullptr;
}

std::vector<InputModule *> InputPluginHost::Modules() const {
    std::vector<InputModule *> modules;
    for (const InputSlot &slot : slots_)
        if (slot.record)
            modules.push_back(slot.record);
    return modules;
}

bool InputPluginHost::Present(std::size_t index) const {
    return index < slots_.size() && slots_[index].record != nullptr;
}

// The index must belong to a slot with a live record, which is what Present tells; nothing is
// checked here.
bool InputPluginHost::Claims(std::size_t index, std::u16string_view path) {
    return ClaimsFile(*slots_[index].record, path) != 0;
}

const std::vector<InputExtensionGroup> &InputPluginHost::Groups(std::size_t index) const {
    return slots_[index].groups;
}

// Compares loaded rather than record, so a module is still found after it has quit.
const InputSlot *InputPluginHost::SlotOf(const InputModule &module) const {
    for (const InputSlot &slot : slots_)
        if (slot.loaded == &module)
            return &slot;
    return nullptr;
}

FARPROC InputPluginHost::Export(const InputModule &module, const char *name) {
    MutexLock lock(exportsLock_);
    for (const CachedExport &cached : exports_)
        if (cached.module == &module && cached.name == name)
            return cached.address;
    const InputSlot *slot = SlotOf(module);
    if (!slot || !slot->library)
        return nullptr;
    const FARPROC address = GetProcAddress(slot->library.Get(), name);
    // A null address is cached too, so a missing export is looked up just once per module. A
    // module without a slot or library returns earlier and leaves no entry.
    exports_.push_back({&module, name, address});
    return address;
}

void InputPluginHost::DropExports(const InputModule &module) {
    MutexLock lock(exportsLock_);
    std::erase_if(exports_, [&](const CachedExport &cached) { return cached.module == &module; });
}

// Removes the module at once if it exports an uninstall function, is not busy and agrees with a
// non-zero answer. Otherwise the library's path is stored in the settings and a restart is
// requested.
UninstallOutcome InputPluginHost::Uninstall(std::size_t index, HWND page) {
    if (index >= slots_.size() || !slots_[index].record)
        return UninstallOutcome::NoSuchModule;
    InputSlot &slot = slots_[index];
    InputModule *record = slot.record;
    const auto uninstall = reinterpret_cast<UninstallFunction>(
        reinterpret_cast<void *>(Export(*record, kUninstallExport)));
    // The module now playing or in an information box still runs: it goes at the next start.
    const bool busy = record == playing_.load() || record == infoBox_.load();
    // Starts at 0, so a fault in the export counts as a refusal.
    int agreed = 0;
    if (uninstall && !busy &&
        RunGuarded([&] { agreed = uninstall(slot.library.Get(), page, 0); }) &&
        agreed != 0) {
        if (record->quit)
            (void)RunGuarded([&] { record->quit(); });
        slot.quit = true;
        slot.record = nullptr;
        // The order matters: quit needs the code mapped, cached addresses must go before the
        // library does, and Windows does not delete a library file while it is mapped.
        DropExports(*slot.loaded);
        slot.library.Reset();
        DeleteFileW(W(slot.libraryPath).c_str());
        return UninstallOutcome::Removed;
    }
    // Without a configuration nothing is stored, yet the outcome is still RestartRequired.
    if (config_) {
        (void)config_->PutWideString(kRemovePluginKey, slot.libraryPath);
        (void)config_->PutInt("show_prefs", kPendingUninstallPage);
    }
    if (requestRestart_)
        requestRestart_();
    return UninstallOutcome::RestartRequired;
}

// With VELMOR_TEST_INPUT_REPORT set, appends what the scan found to that file (UTF-8 lines), and
// the module chosen for each path of VELMOR_TEST_INPUT_FIND ("|"-separated).
void InputPluginHost::WriteTestReport() {
    const std::wstring reportPath = EnvironmentText(kReportVariable);
    if (reportPath.empty())
        return;
    std::string report;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const InputSlot &slot = slots_[i];
        char version[16];
        // Read through loaded, since record is null for a dropped module. The longest text,
        // "0xffffffff", takes 11 of the 16 bytes.
        std::snprintf(version, sizeof version, "%#x", static_cast<unsigned>(slot.loaded->version));
        report += "slot\t" + std::to_string(i) + "\t" + Utf16ToUtf8(slot.fileName) + "\t" +
                  Utf16ToUtf8(AnsiToWide(slot.description)) + "\t" + version + "\t" +
                  (slot.record ? "present" : "dropped") + "\n";
    }
    report += "suffix\t" + suffix_.Text() + "\n";
    report += std::string("video\t") + (videoModulePresent_ ? "1" : "0") + "\n";
    std::string extensions;
    const std::string list = ListInputExtensions();
    // The entries are zero-separated and an empty one ends the list: "a", "b" becomes "a,b". The
    // terminator from c_str ends the walk if the list lacks its own.
    for (const char *p = list.c_str(); *p; p += std::strlen(p) + 1)
        extensions += std::string(extensions.empty() ? "" : ",") + p;
    report += "extensions\t" + extensions + "\n";
    std::u16string finds = U(EnvironmentText(kFindVariable));
    std::u16string_view rest = finds;
    // "x|y" looks up x, then y, where no bar is left and the loop breaks. A trailing bar adds no
    // lookup, but "x||y" also looks up an empty path.
    while (!rest.empty()) {
        const std::size_t bar = rest.find(u'|');
        const std::u16string_view path = rest.substr(0, bar);
        // This is the ordinary lookup with its side effects, so it can reset the stored default
        // extension.
        const InputModule *found = FindInputModule(path);
        const InputSlot *slot = found ? SlotOf(*found) : nullptr;
        report += "find\t" + Utf16ToUtf8(path) + "\t" +
                  (slot ? Utf16ToUtf8(slot->fileName) : std::string("-")) + "\n";
        if (bar == std::u16string_view::npos)
            break;
        rest.remove_prefix(bar + 1);
    }
    // With append access alone, each write lands at the end of the file, so reports from several
    // runs add up; a missing file is created.
    const FileHandle file(CreateFileW(reportPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return;
    DWORD written = 0;
    WriteFile(file.Get(), report.data(), static_cast<DWORD>(report.size()), &written, nullptr);
}

} // namespace velmor
