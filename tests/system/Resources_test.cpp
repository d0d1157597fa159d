// The program module carries the Russian string table, decoded from its UTF-8 source, a
// version resource and an application manifest that the running player is started with.
#include "SystemTest.h"

#include <tlhelp32.h>

#include <cwctype>
#include <string>

namespace velmor::systest {
namespace {

// Gets the text without guessing a buffer size: LoadStringW stores the address of the string in
// the pointer passed as its buffer and returns its length. The result is a copy, so it stays valid
// after the module is freed. An id that is not in the table gives an empty string.
std::wstring LoadText(HMODULE module, UINT id) {
    const wchar_t *text = nullptr;
    // Length 0 asks for a read-only pointer into the resource itself.
    const int n = LoadStringW(module, id, reinterpret_cast<wchar_t *>(&text), 0);
    // Strings in a string table are length-prefixed and need not end in a null, so the count has
    // to be passed along.
    return n > 0 && text != nullptr ? std::wstring(text, static_cast<std::size_t>(n))
                                    : std::wstring();
}

TEST(Resources, StringTableHoldsTheTextsVerbatim) {
    const std::wstring exe = JoinPath(DistDirectory(), L"Velmor.exe");
    // Mapped as data, the program's entry point does not run and its imports are not resolved, yet
    // the resource functions accept the handle.
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr) << "cannot load " << ToUtf8(exe);

    struct Case {
        UINT id;
        const wchar_t *text;
    };
    // The comparison is exact, so trailing blanks (329), doubled percent signs (222) and the
    // difference between \r\n (10) and a bare \n (222, 347) all count.
    static constexpr Case kCases[] = {
        {4, L"Ошибка"},
        {5, L"Ошибка инициализации"},
        {10, L"Модуль (Plug-In) совершил недопустимую операцию.\r\nРекомендуем перезапустить "
             L"Velmor"},
        {203, L"Установка скина Velmor"},
        {222, L"Получение файла (%d%% завершено)\n%d/%d байт прочтено @ %d.%02d Kб/сек"},
        {339, L"Невозможно получить путь для 'временные'."},
        {347, L"Ошибка инициализации записи!\nПричина: Неизвестная ошибка."},
        {329, L"отсутствует   "},
        {371, L"Audio CD %c:"},
        {81, L"Режим 'WindowShade'|Свернуть|Закрыть|Меню|Показать\\Скрыть Эквалайзер|"
             L"Показать\\Скрыть окно списка|Настройка|Поверх остальных окон|Заголовок файла|"
             L"Двойной размер|Меню визуализации|Громкость|Баланс|Перемотка|"
             L"В произвольном порядке|Автоповтор|О Velmor'е|Открыть файл(ы)|Предыдущий трек|"
             L"Воспроизвести|Пауза|Стоп|Следующий трек|Режим индикации времени|"
             L"Название трека (нажмите правой кнопкой мыши для опций)"},
        {354, L"Отключить 'Всегда наверху'"},
        {363, L"Баланс: Центр"},
        {365, L"правый"},
    };
    for (const Case &c : kCases) {
        // The checks in the loop do not stop at a failure, so the id is attached to each message
        // to tell the cases apart.
        SCOPED_TRACE(c.id);
        EXPECT_EQ(LoadText(module, c.id), c.text);
    }
    // A number the table does not hold loads nothing.
    EXPECT_EQ(LoadText(module, 9), L"");
    FreeLibrary(module);
}

// The version resource as the shell's file properties read it.
struct VersionInfo {
    // Owns the bytes that VerQueryValueW returns pointers into, so it must stay unchanged while
    // such a pointer is in use.
    std::vector<BYTE> block;
    VS_FIXEDFILEINFO fixed{};
    // Stays false on every early return of the constructor. Check it before relying on fixed or
    // Text.
    bool ok = false;

    explicit VersionInfo(const std::wstring &file) {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
        if (size == 0)
            return;
        block.resize(size);
        if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data()))
            return;
        void *value = nullptr;
        UINT length = 0;
        // The path "\\" selects the fixed part of the resource. The length is checked first so
        // that the copy below cannot read past a shorter value.
        if (!VerQueryValueW(block.data(), L"\\", &value, &length) || length < sizeof(fixed))
            return;
        fixed = *static_cast<const VS_FIXEDFILEINFO *>(value);
        ok = true;
    }
    // Looks up one string by its full path in the block. An absent or empty value gives an empty
    // string, so a missing entry shows up as a failed comparison with the expected text.
    std::wstring Text(const std::wstring &path) {
        void *value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || length == 0)
            return {};
        // For strings the length is in characters and normally includes the terminator: "Velmor"
        // is reported as 7, and wcsnlen cuts it to 6. Without that the stray null would make the
        // comparison fail.
        return std::wstring(static_cast<const wchar_t *>(value), wcsnlen(static_cast<const wchar_t *>(value), length));
    }
};

TEST(Resources, VersionResourceNamesTheProduct) {
    const std::wstring exe = JoinPath(DistDirectory(), L"Velmor.exe");
    VersionInfo info(exe);
    ASSERT_TRUE(info.ok) << "no version resource in " << ToUtf8(exe);
    EXPECT_EQ(info.fixed.dwSignature, 0xfeef04bdu);
    // MAKELONG takes the low word first, so the minor number goes below the major one: 2 and 5 as
    // major and minor would give 0x00020005.
    EXPECT_EQ(info.fixed.dwFileVersionMS, static_cast<DWORD>(MAKELONG(VELMOR_VERSION_MINOR, VELMOR_VERSION_MAJOR)));
    EXPECT_EQ(info.fixed.dwProductVersionMS, info.fixed.dwFileVersionMS);
    EXPECT_EQ(info.fixed.dwFileType, static_cast<DWORD>(VFT_APP));

    // One translation, Russian in UTF-16, and the texts under it.
    void *value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.block.data(), L"\\VarFileInfo\\Translation", &value, &length));
    // This length is in bytes: one language and code page pair is two WORDs, so a second
    // translation would make it 8.
    ASSERT_EQ(length, 4u);
    const auto *translation = static_cast<const WORD *>(value);
    EXPECT_EQ(translation[0], 0x0419);
    EXPECT_EQ(translation[1], 1200);
    // The key is the same pair in hexadecimal: language 0419, then code page 1200, which is 04b0.
    const std::wstring base = L"\\StringFileInfo\\041904b0\\";
    const std::wstring version = std::to_wstring(VELMOR_VERSION_MAJOR) + L"." + std::to_wstring(VELMOR_VERSION_MINOR);
    EXPECT_EQ(info.Text(base + L"ProductName"), L"Velmor");
    EXPECT_EQ(info.Text(base + L"FileDescription"), L"Медиаплеер Velmor");
    EXPECT_EQ(info.Text(base + L"ProductVersion"), version);
    EXPECT_EQ(info.Text(base + L"FileVersion"), version);
    EXPECT_EQ(info.Text(base + L"OriginalFilename"), L"Velmor.exe");
    EXPECT_EQ(info.Text(base + L"CompanyName"), L"Farrowby");
}

// The manifest resource (1, RT_MANIFEST) as UTF-8 text.
std::string ManifestOf(const std::wstring &exe) {
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr)
        return {};
    std::string text;
    // 24 is the value of RT_MANIFEST, and 1 is the id under which Windows looks for a program's
    // own manifest.
    if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
        const auto *bytes = static_cast<const char *>(LockResource(LoadResource(module, found)));
        // The resource has no terminator, so its size comes from the module. The bytes are copied
        // here because the pointer dies with FreeLibrary.
        if (bytes != nullptr)
            text.assign(bytes, SizeofResource(module, found));
    }
    FreeLibrary(module);
    return text;
}

// True when a module was loaded from the side-by-side directory of the common controls 6.
bool IsCommonControls6(std::wstring path) {
    for (wchar_t &c : path)
        c = static_cast<wchar_t>(towlower(c));
    // Only the start of the version is matched, so any build of version 6 passes. The path was
    // lowered above because the folder's spelling can vary in case.
    return path.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6.") != std::wstring::npos;
}

// Returns an empty string if the call fails, as n is then 0. A path longer than the buffer comes
// back cut to MAX_PATH characters.
std::wstring ModulePath(HMODULE module) {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    return std::wstring(path, n);
}

// A setting of the activation context's windowsSettings, as the system reads it.
std::wstring ContextSetting(HANDLE actctx, const wchar_t *ns, const wchar_t *name) {
    wchar_t value[64] = {};
    SIZE_T written = 0;
    // Fails when the manifest lacks the setting or its value does not fit in 64 characters. Either
    // way the caller sees an empty string.
    if (!QueryActCtxSettingsW(0, actctx, ns, name, value, std::size(value), &written))
        return {};
    return value;
}

TEST(Resources, ManifestAsksForCommonControls6AsInvokerAndSystemDpi) {
    const std::wstring exe = JoinPath(DistDirectory(), L"Velmor.exe");
    const std::string manifest = ManifestOf(exe);
    ASSERT_FALSE(manifest.empty()) << "no manifest resource";
    // These are plain substring searches, so the order and spacing of the attributes in the
    // manifest matter too.
    for (const char *part : {
             R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)",
             "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", // Windows 7
             "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", // Windows 8
             "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", // Windows 8.1
             "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", // Windows 10 and later
         }) {
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
    }

    // The system's own parser reads it: the DPI settings, and in its activation context
    // comctl32 comes from the common controls 6 (this test program has no manifest, so before
    // anything loaded it, comctl32 would come from the system folder).
    ACTCTXW context{};
    context.cbSize = sizeof(context);
    // Without this flag lpResourceName is ignored.
    context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    context.lpSource = exe.c_str();
    context.lpResourceName = MAKEINTRESOURCEW(1);
    HANDLE actctx = CreateActCtxW(&context);
    ASSERT_NE(actctx, INVALID_HANDLE_VALUE) << "the manifest does not parse: " << GetLastError();
    EXPECT_EQ(ContextSetting(actctx, L"http://schemas.microsoft.com/SMI/2005/WindowsSettings",
                             L"dpiAware"),
              L"true");
    EXPECT_EQ(ContextSetting(actctx, L"http://schemas.microsoft.com/SMI/2016/WindowsSettings",
                             L"dpiAwareness"),
              L"system");

    ULONG_PTR cookie = 0;
    // The context applies to this thread only, until the cookie is handed back, so the load below
    // has to come in between.
    ASSERT_TRUE(ActivateActCtx(actctx, &cookie));
    HMODULE v6 = LoadLibraryW(L"comctl32.dll");
    ASSERT_NE(v6, nullptr);
    EXPECT_TRUE(IsCommonControls6(ModulePath(v6))) << ToUtf8(ModulePath(v6));
    // Deactivated before the handle is released further down. The module's path was read above,
    // while it was still loaded.
    DeactivateActCtx(0, cookie);
    FreeLibrary(v6);
    ReleaseActCtx(actctx);
}

class ManifestInEffect : public SystemTest {};

// The real player is started with its manifest: the common controls it loads once its window
// is up are those of version 6.
TEST_F(ManifestInEffect, PlayerRunsWithCommonControls6) {
    Process player;
    HWND w = StartPlayer(player);
    ASSERT_NE(w, nullptr);

    // Returns the path of the player's comctl32.dll, or an empty string if it is not loaded or no
    // snapshot could be taken. The caller polls, so a snapshot that fails for a moment is simply
    // tried again.
    const auto loadedCommonControls = [&player] {
        std::wstring path;
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, player.Pid());
        if (snapshot == INVALID_HANDLE_VALUE)
            return path;
        MODULEENTRY32W entry{};
        // Module32FirstW fails unless the size is set beforehand.
        entry.dwSize = sizeof(entry);
        for (BOOL more = Module32FirstW(snapshot, &entry); more;
             more = Module32NextW(snapshot, &entry)) {
            // The walk goes on after a match, so of two modules with this name the one listed last
            // is returned.
            if (_wcsicmp(entry.szModule, L"comctl32.dll") == 0)
                path = entry.szExePath;
        }
        CloseHandle(snapshot);
        return path;
    };
    std::wstring comctl;
    // The predicate stores the path as it tests it, so comctl already holds the found value when
    // the wait ends.
    ASSERT_TRUE(WaitUntil([&] { return !(comctl = loadedCommonControls()).empty(); }, 20000))
        << "the player has not loaded comctl32.dll";
    EXPECT_TRUE(IsCommonControls6(comctl)) << ToUtf8(comctl);
}

} // namespace
} // namespace velmor::systest
