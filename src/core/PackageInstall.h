// Installing a skin package or a language pack named on the command line: recognising it,
// asking the user, copying it into its directory and telling the running player or the ini file.
#pragma once

#include <string>
#include <string_view>

namespace velmor {

class Dialogs;
class FileSystem;
class ProfileFile;

enum class PackageKind { Skin, LanguagePack };

// The player that is already running, as the hand-over sees it (implemented by the Win32 side).
class RunningPlayer {
public:
    virtual ~RunningPlayer() = default;
    // WM_COPYDATA with data code 199 and the wide name (byte length including the zero).
    virtual void SendSkinName(const std::u16string &name) = 0;
    // Posts message code 135: the player restarts.
    virtual void PostRestart() = 0;
    // ShowWindow SW_RESTORE and bring it to the foreground.
    virtual void Restore() = 0;
};

// The string table of the resource module, by number.
class StringSource {
public:
    virtual ~StringSource() = default;
    virtual std::u16string String(int id) = 0;
};

// Question and caption strings of each kind.
inline constexpr int kSkinQuestionString = 202;
inline constexpr int kSkinCaptionString = 203;
inline constexpr int kLangQuestionString = 368;
inline constexpr int kLangCaptionString = 369;

// The extension of the whole text: after its last '.', provided no '/' or '\' follows, cut at
// its first double quote. Empty when there is none.
std::u16string_view CommandTextExtension(std::u16string_view text);
// The extension matches the kind (skin: vsz, val; language pack: vlz; any case).
bool IsPackageText(std::u16string_view text, PackageKind kind);
// The text less leading blanks; a leading double quote runs the path to the next one.
std::u16string PackagePathFromText(std::u16string_view text);
// The path's file part, at most 259 characters, with a browser's "[n]" copy mark dropped
// before the kind's extension ("skin[1].vsz" -> "skin.vsz"); kept when nothing precedes it.
std::u16string PackageTargetName(std::u16string_view path, PackageKind kind);

struct PackageInstallContext {
    Dialogs &dialogs;
    FileSystem &fs;
    ProfileFile &ini; // the player's ini file (`langpack`, `skin`)
    StringSource &strings;
    std::u16string skinDir;
    std::u16string langDir;
    RunningPlayer *player = nullptr; // none: this start becomes the player
};

struct PackageInstallResult {
    std::u16string text; // the remaining text to go on with
    bool handled = false;
    bool declined = false;    // the user said no (text unchanged, handled)
    bool skinChanged = false; // no player: a new `skin` was written (the skin loader reloads)
};

// Not a package of this kind (or no file name in it): text unchanged, not handled. Otherwise
// asks (no owner); on no: text unchanged, handled, declined. On yes: copies the package into
// its directory (created if needed; overwriting; not when source and target are the same file,
// compared without regard to case), then tells the player or writes the ini key, and returns
// the empty text, handled only when a player was given. A failed copy still writes the key and
// tells the player, whose loader then falls back. UI thread or first thread.
PackageInstallResult InstallPackageFromCommandLine(std::u16string_view text, PackageKind kind,
                                                   PackageInstallContext &ctx);

} // namespace velmor
