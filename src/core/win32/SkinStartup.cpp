// Wiring the skin into start-up, the reload command, new items and shutdown.
#include "core/win32/SkinStartup.h"

#include "base/Text.h"
#include "core/Cleanup.h"
#include "core/win32/App.h"
#include "core/win32/AppParts.h"
#include "platform/CodePage.h"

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
    if (!charset.empty() && charset.size() < 4 &&
        charset.find_first_not_of("0123456789") == std::string::npos)
        choice.charset = std::stoi(charset);
    return choice;
}

std::u16string SkinName(App &app) {
    return app.config ? app.config->Wide(Key::skin) : std::u16string();
}

} // namespace

AppSkin::~AppSkin() {
    if (observing_ && app_.player)
        app_.player->Get().RemoveObserver(*this);
}

bool AppSkin::ChooseRandomSkinName() {
    if (!app_.config || app_.config->Int(Key::randskin) == 0 || !app_.fs)
        return false;
    RandomSource *random = app_.services ? app_.services->Services().Random() : nullptr;
    if (!random)
        return false;
    const std::vector<DirectoryEntry> entries = app_.fs->List(app_.paths.skinDir, u"*");
    const std::uint32_t random31 = random->Next32() >> 1;
    app_.config->SetWide(Key::skin, ChooseRandomSkin(entries, random31));
    return true;
}

void AppSkin::PostToMain(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (app_.mainWindow && app_.mainWindow->Handle())
        PostMessageW(app_.mainWindow->Handle(), message, wParam, lParam);
}

void AppSkin::Load() {
    if (!app_.fs || !app_.ini)
        return;
    // A modern skin also unpacks the files an input plug-in plays (the test on "hi.<ext>").
    const auto playable = [this](std::u16string_view extension) {
        // The start loads the input plug-ins after the first paint; a skin that asks needs them
        // now.
        app_.parts.plugins->LoadInputPlugins();
        InputPluginHost *inputs = app_.plugins ? app_.plugins->Host().Inputs() : nullptr;
        return inputs && inputs->FindInputModule(u"hi." + std::u16string(extension)) != nullptr;
    };
    SkinPackage::Setup setup{*app_.fs,           *app_.ini,
                             SkinCleanupKey(app_.className), app_.paths.skinDir,
                             app_.paths.skinScratch,         playable};
    runtime_ = std::make_unique<SkinRuntime>(std::move(setup), app_.instance);
    // Loaded right after the choice, so no reload command is needed here.
    (void)ChooseRandomSkinName();
    runtime_->Load(SkinName(app_), FontChoice(app_));
    if (app_.player && !observing_) {
        app_.player->Get().AddObserver(*this);
        observing_ = true;
    }
}

void AppSkin::Reload() {
    if (!runtime_)
        return;
    runtime_->Load(SkinName(app_), FontChoice(app_));
    PostToMain(WM_USER, 0, kCodeSkinChanged);
}

void AppSkin::Release() {
    if (observing_ && app_.player) {
        app_.player->Get().RemoveObserver(*this);
        observing_ = false;
    }
    if (runtime_)
        runtime_->Shutdown();
}

// A new item: with `randskin` on the skin changes with it.
void AppSkin::OnPlaybackStarted(bool) {
    if (ChooseRandomSkinName())
        PostToMain(WM_COMMAND, kCommandReloadSkin, 0);
}

void InstallSkinPart(App &app) {
    auto skin = std::make_unique<AppSkin>(app);
    app.skin = skin.get();
    app.parts.skin = std::move(skin);
}

} // namespace velmor
