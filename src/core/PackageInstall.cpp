// Skin and language package installation from the command line.
#include "core/PackageInstall.h"

#include "core/AppPaths.h"
#include "base/Text.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/ProfileFile.h"

#include <span>

namespace velmor {
namespace {

// Takes command-line text that may name a skin or language package and carries the installation
// through: recognise the extension, extract the path, ask, copy, then announce the name. The text
// helpers are the early steps of the install function, which stops at the first one that rules the
// text out. Its caller learns the outcome from the returned text and flags: the text comes back
// unchanged when nothing was installed and empty after a yes.
constexpr std::u16string_view kSkinExtensions[] = {u"vsz", u"val"};
constexpr std::u16string_view kLangExtensions[] = {u"vlz"};
constexpr std::size_t kTargetNameMax = 259;

std::span<const std::u16string_view> ExtensionsOf(PackageKind kind) {
    switch (kind) {
    case PackageKind::Skin:
        return kSkinExtensions;
    case PackageKind::LanguagePack:
        return kLangExtensions;
    }
    return {};
}

} // namespace

std::u16string_view CommandTextExtension(std::u16string_view text) {
    const std::size_t dot = text.rfind(u'.');
    if (dot == std::u16string_view::npos)
        return {};
    // In "C:\a.b\file" the last dot belongs to a folder; the separator after it shows that the
    // file has no extension.
    std::u16string_view ext = text.substr(dot + 1);
    if (ext.find_first_of(u"/\\") != std::u16string_view::npos)
        return {};
    // Drops the closing quote of a quoted path. A blank after an unquoted name stays in the
    // extension, which then matches no kind.
    return ext.substr(0, ext.find(u'"'));
}

bool IsPackageText(std::u16string_view text, PackageKind kind) {
    const std::u16string_view ext = CommandTextExtension(text);
    for (const std::u16string_view candidate : ExtensionsOf(kind)) {
        if (EqualsNoCase(ext, candidate))
            return true;
    }
    return false;
}

std::u16string PackagePathFromText(std::u16string_view text) {
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove_prefix(1);
    if (!text.empty() && text.front() == u'"') {
        text.remove_prefix(1);
        // Without a closing quote find returns npos, and the rest of the text is the path.
        text = text.substr(0, text.find(u'"'));
    }
    return std::u16string(text);
}

std::u16string PackageTargetName(std::u16string_view path, PackageKind kind) {
    std::u16string name(CutUtf16(FilePart(path), kTargetNameMax));
    for (const std::u16string_view ext : ExtensionsOf(kind)) {
        // "<base>[x].<ext>": '[', one character, ']', '.', the extension.
        const std::size_t tail = ext.size() + 4;
        // For "skin[1].vsz" the tail is 7 of 11 characters, so mark is 4 and erasing three
        // characters leaves "skin.vsz". "[1].vsz" is all tail and keeps its name. A two-digit mark
        // such as "[10]" does not fit the pattern and stays.
        if (name.size() <= tail || !EndsWithNoCase(name, ext))
            continue;
        const std::size_t mark = name.size() - tail;
        if (name[mark] == u'[' && name[mark + 2] == u']' && name[mark + 3] == u'.') {
            name.erase(mark, 3);
            break;
        }
    }
    return name;
}

PackageInstallResult InstallPackageFromCommandLine(std::u16string_view text, PackageKind kind,
                                                   PackageInstallContext &ctx) {
    PackageInstallResult result;
    result.text = std::u16string(text);
    if (!IsPackageText(text, kind))
        return result;
    const std::u16string source = PackagePathFromText(text);
    const std::u16string name = PackageTargetName(source, kind);
    // A path that ends in a separator names no file: nothing to install.
    if (name.empty())
        return result;

    const bool skin = kind == PackageKind::Skin;
    const BoxAnswer answer = ctx.dialogs.Show(
        0, ctx.strings.String(skin ? kSkinQuestionString : kLangQuestionString),
        ctx.strings.String(skin ? kSkinCaptionString : kLangCaptionString), BoxKind::YesNo);
    // Every answer other than Yes counts as a refusal, and nothing has been copied or written by
    // this point.
    if (answer != BoxAnswer::Yes) {
        result.handled = true;
        result.declined = true;
        return result;
    }

    const std::u16string &dir = skin ? ctx.skinDir : ctx.langDir;
    const std::u16string target = JoinPath(dir, name);
    (void)ctx.fs.CreateDirectories(dir);
    // A package opened from its own directory is already in place, so only the announcement below
    // remains.
    if (!EqualsNoCase(source, target))
        (void)ctx.fs.CopyFile(source, target, true);

    const std::string_view key = skin ? "skin" : "langpack";
    if (ctx.player) {
        // A running player gets the skin name directly, and the ini key is not written here. A
        // language pack goes through the key instead, written before the restart is posted so that
        // the new value is there to be read.
        if (skin) {
            ctx.player->SendSkinName(name);
            ctx.player->Restore();
        } else {
            (void)WriteIniText(ctx.ini, key, name);
            ctx.player->PostRestart();
        }
        result.handled = true;
    } else {
        (void)WriteIniText(ctx.ini, key, name);
        // handled stays false here, so the caller goes on starting, now with the empty text; a
        // language pack sets no flag.
        result.skinChanged = skin;
    }
    result.text.clear();
    return result;
}

} // namespace velmor
