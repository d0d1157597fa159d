// Wiring the skin into start-up, the reload command and shutdown.
#include "core/win32/SkinStartup.h"

#include "base/Text.h"
#include "core/Cleanup.h"
#include "core/win32/App.h"
#include "core/win32/HostSubsystems.h"
#include "platform/CodePage.h"
#include "services/RandomNumberApi.h"
#include "skin/win32/SkinRuntime.h"

namespace velmor {
namespace {

constexpr int kBuiltInFontFaceText = 111;
constexpr int kBuiltInCharsetText = 112;

SkinFontChoice FontChoice(App &app) {
    SkinFontChoice choice;
    if (app.config) {
        choice.playlistFontSize = app.config->Int(Key::pe_fontsize);
        choice.customPlaylistFont = app.config->Int(Key::custom_plfont) != 0;
        choice.customFace = AnsiToWide(app.config->Str(Key::playlist_custom_font));
    }
    if (const std::u16string face = app.String(kBuiltInFontFaceText); !face.empty())
        choice.fallbackFace = face;
    const std::string charset = Utf16ToUtf8(app.String(kBuiltInCharsetText));
    if (!charset.empty() && charset.find_first_not_of("0123456789") == std::string::npos)
        choice.charset = std::stoi(charset);
    return choice;
}

std::u16string SkinName(App &app) {
    return app.config ? app.config->Wide(Key::skin) : std::u16string();
}

// The random choice itself; true when `randskin` is on (the name may be unchanged).
bool ChooseRandomSkinName(App &app) {
    if (!app.config || app.config->Int(Key::randskin) == 0 || !app.fs)
        return false;
    const auto entries = app.fs->ListDirectory(app.paths.skinDir);
    const std::uint32_t random31 = ProcessRandom().Next32() >> 1;
    app.config->SetWide(Key::skin, ChooseRandomSkin(entries.value_or(std::vector<DirectoryEntry>{}), random31));
    return true;
}

void PostToMain(App &app, UINT message, WPARAM wParam, LPARAM lParam) {
    if (app.mainWindow && app.mainWindow->Handle())
        PostMessageW(app.mainWindow->Handle(), message, wParam, lParam);
}

} // namespace

void StartSkin(App &app) {
    if (!app.fs || !app.ini)
        return;
    // A modern skin also unpacks the files an input plug-in plays (the test on "hi.<ext>").
    const auto playable = [&app](std::u16string_view extension) {
        auto *hosts = dynamic_cast<HostSubsystems *>(app.subsystems.get());
        return hosts && hosts->Inputs().FindInputModule(u"hi." + std::u16string(extension)) != nullptr;
    };
    SkinPackage::Setup setup{*app.fs,           *app.ini,
                             SkinCleanupKey(app.className), app.paths.skinDir,
                             app.paths.skinScratch,         playable};
    app.skin = std::make_unique<SkinRuntime>(std::move(setup), app.instance);
    // Loaded right after the choice, so no reload command is needed here.
    (void)ChooseRandomSkinName(app);
    app.skin->Load(SkinName(app), FontChoice(app));
}

void ReloadSkin(App &app) {
    if (!app.skin)
        return;
    app.skin->Load(SkinName(app), FontChoice(app));
    PostToMain(app, WM_USER, 0, kCodeSkinChanged);
}

void PickRandomSkin(App &app) {
    if (ChooseRandomSkinName(app))
        PostToMain(app, WM_COMMAND, kCommandReloadSkin, 0);
}

void StopSkin(App &app) {
    if (app.skin)
        app.skin->Shutdown();
}

} // namespace velmor
