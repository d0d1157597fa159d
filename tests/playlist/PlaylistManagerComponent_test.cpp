// playlistmgr.v5s as the player loads it: the export, registration with a real service
// registry, real files read and a real folder tree walked across the library boundary, and
// shortcuts resolved by the shell (a shortcut to itself adds nothing).
#include "ComponentLibrary.h"
#include "PlaylistFilesTestSupport.h"
#include "playlist/win32/PlaylistFileAccessWin32.h"
#include "playlist/win32/ShortcutResolverWin32.h"
#include "velmor/Velmor.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace velmor {
namespace {

// Loads the built library as a host would: its component registers services with a registry, the
// registry yields the factory, the factory yields the service, and requests then reach the service
// by dispatch code. The factory can be found only between registration and deregistration, so the
// first test keeps that order. The shortcut test calls the resolver and loader directly, with COM
// started on its thread. Both work on real files in a TempTree, whose wide paths are copied unit
// by unit into UTF-16 strings.
std::u16string U16(const std::wstring &text) {
    return std::u16string(text.begin(), text.end());
}

// A fresh folder under the temporary folder, with a blank and Cyrillic in its name; removed
// with everything in it afterwards.
struct TempTree {
    // Has no trailing separator, so names are joined with one. The process id keeps test processes
    // that run at once apart.
    std::wstring root;
    TempTree() {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        root = std::wstring(temp) + L"velmor плейлист " + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(root.c_str(), nullptr);
    }
    ~TempTree() {
        // pFrom is a list of paths ended by an empty one: this zero and the one from c_str() make
        // the double terminator, without which the shell would read on past the path.
        std::wstring from = root + L'\0';
        SHFILEOPSTRUCTW op{};
        op.wFunc = FO_DELETE;
        op.pFrom = from.c_str();
        op.fFlags = FOF_NO_UI;
        SHFileOperationW(&op);
    }
    // Stores the bytes unconverted, replacing a file of that name, and returns the full path.
    // Folders in the name must exist already.
    std::wstring Write(const std::wstring &name, std::string_view bytes) const {
        const std::wstring path = root + L"\\" + name;
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
        return path;
    }
    std::wstring Folder(const std::wstring &name) const {
        const std::wstring path = root + L"\\" + name;
        CreateDirectoryW(path.c_str(), nullptr);
        return path;
    }
};

TEST(PlaylistManagerComponent, RegistersAndReadsRealFiles) {
    testing::ComponentLibrary library(L"playlistmgr.v5s");
    ASSERT_NE(library.Handle(), nullptr) << GetLastError();
    SystemComponent *component = library.Component();
    ASSERT_NE(component, nullptr);

    Dispatchable *manager = library.Manager();
    ASSERT_TRUE(DispatchSend(component, VELMOR_COMPONENT_REGISTER_SERVICES, manager));
    Dispatchable *factory = library.Registry().FindByGuid(VELMOR_GUID_PLAYLIST_MANAGER);
    ASSERT_NE(factory, nullptr);
    Dispatchable *service =
        DispatchValue<Dispatchable *>(factory, VELMOR_FACTORY_GET_INTERFACE, nullptr, int32_t{1});
    ASSERT_NE(service, nullptr);
    const char16_t *pls = u".pls";
    EXPECT_EQ(DispatchValue(service, VELMOR_PLM_TAKES_TYPE, int32_t{0}, pls), 1);

    TempTree tree;
    // The title is spelled out as UTF-8 bytes, with the byte order mark in front. The three
    // entries are a relative path, one from the drive's root and an address.
    const std::wstring list =
        tree.Write(L"список.m3u8", "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:61,\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F\r\n"
                                   "sub dir\\a.wav\r\n\\abs.wav\r\nhttp://host/x\r\n");
    testing::RecordingLoader read;
    // Arguments travel as untyped pointers, so the variable has the base type that the receiver
    // reads.
    Dispatchable *loader = &read;
    const std::u16string listPath = U16(list);
    const char16_t *path = listPath.c_str();
    const char16_t *hint = u"";
    EXPECT_EQ(DispatchValue(service, VELMOR_PLM_READ_FILE, int32_t{0}, path, hint, loader), 1);
    ASSERT_EQ(read.items.size(), 3u);
    EXPECT_EQ(read.items[0].path, U16(tree.root) + u"\\sub dir\\a.wav");
    EXPECT_EQ(read.items[0].title, u"Песня");
    EXPECT_EQ(read.items[0].lengthMs, 61000);
    // The entry starts with a backslash, so only the drive of the list's folder counts: with a
    // root on C: the first two characters give C:\abs.wav.
    EXPECT_EQ(read.items[1].path, U16(tree.root.substr(0, 2)) + u"\\abs.wav");
    EXPECT_EQ(read.items[2].path, u"http://host/x");

    // The real listing: files in name order (case ignored), then the subfolder.
    tree.Folder(L"walk");
    tree.Folder(L"walk\\B sub");
    tree.Write(L"walk\\b.wav", "");
    tree.Write(L"walk\\A.WAV", "");
    tree.Write(L"walk\\B sub\\c.wav", "");
    testing::RecordingLoader walked;
    loader = &walked;
    const std::u16string walkPath = U16(tree.root + L"\\walk");
    path = walkPath.c_str();
    // Null means no filter: all three files are taken, and the answer is their number.
    Dispatchable *noFilter = nullptr;
    EXPECT_EQ(DispatchValue(service, VELMOR_PLM_SCAN_FOLDER, int32_t{0}, path, loader, noFilter), 3);
    ASSERT_EQ(walked.items.size(), 3u);
    EXPECT_EQ(walked.items[0].path, walkPath + u"\\A.WAV");
    EXPECT_EQ(walked.items[1].path, walkPath + u"\\b.wav");
    EXPECT_EQ(walked.items[2].path, walkPath + u"\\B sub\\c.wav");

    ASSERT_TRUE(DispatchSend(component, VELMOR_COMPONENT_DEREGISTER_SERVICES, manager));
    EXPECT_EQ(library.Registry().FindByGuid(VELMOR_GUID_PLAYLIST_MANAGER), nullptr);
}

// Saves a shell link through its IPersistFile interface. COM must be running on the thread; false
// comes back if the link object, that interface or the save fails.
bool MakeShortcut(const std::wstring &link, const std::wstring &target) {
    IShellLinkW *shell = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void **>(&shell))))
        return false;
    shell->SetPath(target.c_str());
    IPersistFile *file = nullptr;
    bool saved = false;
    if (SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file)))) {
        saved = SUCCEEDED(file->Save(link.c_str(), TRUE));
        file->Release();
    }
    shell->Release();
    return saved;
}

TEST(PlaylistManagerComponent, ShortcutsThroughTheShell) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    {
        // The inner block destroys the tree, resolver and loader before CoUninitialize.
        TempTree tree;
        const std::wstring song = tree.Write(L"song.wav", "RIFF");
        const std::wstring link = tree.root + L"\\song.lnk";
        const std::wstring self = tree.root + L"\\self.lnk";
        ASSERT_TRUE(MakeShortcut(link, song));
        // The empty file makes the target exist before a shortcut is pointed at it; saving then
        // replaces it.
        tree.Write(L"self.lnk", "");
        // A shortcut whose target is itself.
        ASSERT_TRUE(MakeShortcut(self, self));

        ShortcutResolverWin32 shortcuts;
        const std::optional<std::u16string> target = shortcuts.Resolve(U16(link));
        ASSERT_TRUE(target);
        EXPECT_TRUE(SamePath(*target, U16(song)));

        const std::unique_ptr<PlaylistFileAccess> files = MakePlaylistFileAccessWin32();
        testing::RecordingTarget entries;
        LoaderServices services;
        services.shortcuts = &shortcuts;
        PlaylistLoader loader(entries, *files, services, {});
        loader.AddPath(U16(link));
        // Must return without adding anything, so the one entry below comes from the first
        // shortcut.
        loader.AddPath(U16(self));
        ASSERT_EQ(entries.entries.size(), 1u);
        EXPECT_TRUE(SamePath(entries.entries[0].path, U16(song)));
    }
    CoUninitialize();
}

} // namespace
} // namespace velmor
