// Resource lookups in modules and the pack libraries of the unpack directory.
#include "core/win32/Win32LanguageResources.h"

#include "core/win32/App.h"
#include "platform/win32/FileSystemWin32.h"

namespace velmor {
namespace {

// Finds the language pack's libraries and serves strings, dialogs, menus and raw resources out of
// module handles. EnsurePackLoaded scans once and fills two vectors side by side: libraries_
// describes each library for callers, owned_ holds the handle that frees it. Libraries does not
// trigger that scan, so it stays empty until EnsurePackLoaded has run. The lookups that take a
// module do not depend on the scan, and a null module makes them fail.
constexpr UINT kIdentifierString = 65535;

const wchar_t *W(const char16_t *text) {
    return reinterpret_cast<const wchar_t *>(text);
}

// A buffer size of 0 makes LoadStringW hand back a pointer into the module's resource instead of
// copying, so the text has no length limit. That text need not be terminated, hence the copy by
// the returned length. An empty string and a missing one both come back as nullopt.
std::optional<std::u16string> LoadText(HMODULE module, UINT id) {
    // LoadStringW would take a null handle as the program itself and return one of its strings.
    if (module == nullptr)
        return std::nullopt;
    const wchar_t *text = nullptr;
    const int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || text == nullptr)
        return std::nullopt;
    return std::u16string(reinterpret_cast<const char16_t *>(text), static_cast<size_t>(length));
}

} // namespace

Win32LanguageResources::~Win32LanguageResources() = default;

void Win32LanguageResources::EnsurePackLoaded() {
    if (scanned_)
        return;
    // Set before any work, so an empty or unreadable directory also counts as scanned and later
    // calls do not retry.
    scanned_ = true;
    // Start-up unpacked the pack already when `langpack` names one; its libraries lie here.
    const std::u16string &dir = app_.paths.langScratch;
    if (dir.empty())
        return;
    std::u16string base = dir;
    if (base.back() != u'\\')
        base += u'\\';
    // A failed listing is treated like an empty one.
    for (const DirectoryEntry &entry :
         ListDirectoryWin32(dir, u"*.lng").value_or(std::vector<DirectoryEntry>{})) {
        if (entry.directory)
            continue;
        const std::u16string &name = entry.name;
        const std::u16string path = base + name;
        // The flags map the file for resource lookups without running its entry point. A file that
        // fails to load is skipped and the others still count.
        HMODULE module = LoadLibraryExW(W(path.c_str()), nullptr,
                                        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        if (module == nullptr)
            continue;
        // A library without this string is kept, with an empty identifier.
        std::u16string identifier = LoadText(module, kIdentifierString).value_or(u"");
        if (identifier.size() > 38)
            identifier.resize(38);
        owned_.emplace_back(module);
        libraries_.push_back({module, name, std::move(identifier)});
    }
}

// The span looks into libraries_, so take it after EnsurePackLoaded, whose additions can move the
// elements.
std::span<const LanguageLibrary> Win32LanguageResources::Libraries() {
    return libraries_;
}

std::u16string Win32LanguageResources::UnpackDir() {
    return app_.paths.langScratch;
}

std::optional<std::u16string> Win32LanguageResources::String(void *module, int id) {
    return LoadText(static_cast<HMODULE>(module), static_cast<UINT>(id));
}

std::u16string Win32LanguageResources::ProgramString(int id) {
    return app_.String(id);
}

std::u16string Win32LanguageResources::ModuleFileName(void *module) {
    if (module == nullptr)
        return {};
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(static_cast<HMODULE>(module), path, MAX_PATH);
    // A length equal to the buffer size means the path was cut, so no name is returned rather than
    // a wrong one.
    if (length == 0 || length >= MAX_PATH)
        return {};
    std::u16string text(reinterpret_cast<const char16_t *>(path), length);
    const std::size_t slash = text.find_last_of(u"\\/");
    return slash == std::u16string::npos ? text : text.substr(slash + 1);
}

// `wide` must match how procedure was written, since it decides whether the dialog exchanges text
// as UTF-16 or ANSI. The dialog is modeless: the call returns at once with its window.
void *Win32LanguageResources::MakeDialog(void *module, int templateId, void *parent,
                                         void *procedure, intptr_t parameter, bool wide) {
    if (module == nullptr)
        return nullptr;
    const auto instance = static_cast<HINSTANCE>(module);
    const auto proc = reinterpret_cast<DLGPROC>(procedure);
    const auto owner = static_cast<HWND>(parent);
    return wide
               ? CreateDialogParamW(instance, MAKEINTRESOURCEW(templateId), owner, proc, parameter)
               : CreateDialogParamA(instance, MAKEINTRESOURCEA(templateId), owner, proc, parameter);
}

// Modal: returns only when the dialog ends, with the value given to EndDialog. The -1 for a null
// module is also what DialogBoxParam returns on failure.
intptr_t Win32LanguageResources::RunDialog(void *module, int templateId, void *parent,
                                           void *procedure, intptr_t parameter, bool wide) {
    if (module == nullptr)
        return -1;
    const auto instance = static_cast<HINSTANCE>(module);
    const auto proc = reinterpret_cast<DLGPROC>(procedure);
    const auto owner = static_cast<HWND>(parent);
    return wide ? DialogBoxParamW(instance, MAKEINTRESOURCEW(templateId), owner, proc, parameter)
                : DialogBoxParamA(instance, MAKEINTRESOURCEA(templateId), owner, proc, parameter);
}

void *Win32LanguageResources::MenuFrom(void *module, int menuId, bool wide) {
    if (module == nullptr)
        return nullptr;
    const auto instance = static_cast<HINSTANCE>(module);
    return wide ? LoadMenuW(instance, MAKEINTRESOURCEW(menuId))
                : LoadMenuA(instance, MAKEINTRESOURCEA(menuId));
}

const void *Win32LanguageResources::Resource(void *module, const void *type, const void *name,
                                             bool wide, uint32_t *size) {
    if (module == nullptr || type == nullptr || name == nullptr)
        return nullptr;
    const auto instance = static_cast<HMODULE>(module);
    // Name and type may be integer identifiers in pointer form as well as strings. The Win32 call
    // takes the name first, the reverse of this method's parameters.
    HRSRC found =
        wide ? FindResourceW(instance, static_cast<LPCWSTR>(name), static_cast<LPCWSTR>(type))
             : FindResourceA(instance, static_cast<LPCSTR>(name), static_cast<LPCSTR>(type));
    if (found == nullptr)
        return nullptr;
    HGLOBAL loaded = LoadResource(instance, found);
    const void *data = loaded ? LockResource(loaded) : nullptr;
    // The pointer leads into the mapped module and is valid only while that stays loaded. On
    // failure *size is left untouched, so check the result first.
    if (data != nullptr && size != nullptr)
        *size = SizeofResource(instance, found);
    return data;
}

} // namespace velmor
