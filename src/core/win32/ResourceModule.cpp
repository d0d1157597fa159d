// Language pack libraries loaded as data, and string and accelerator lookups through them.
#include "core/win32/ResourceModule.h"

#include "core/AppPaths.h"
#include "core/LangPack.h"
#include "platform/win32/WideText.h"
#include "platform/FileSystem.h"
#include "platform/ProfileFile.h"

namespace velmor {
namespace {

// Longest identifier text (a braced 128-bit identifier).
constexpr std::size_t kIdentifierMax = 38;

// Copies the string out, so the result stays valid after the module is freed. A missing string and
// an empty one both come back as empty text, which String relies on for its fallback.
std::u16string LoadStringFrom(HINSTANCE module, UINT id) {
    const wchar_t *text = nullptr;
    // With a zero buffer size the function hands out a pointer into the resource itself.
    const int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
    // Resource strings carry a length and need not end in a null, so the copy below goes by the
    // returned count.
    if (length <= 0 || !text)
        return {};
    return std::u16string(reinterpret_cast<const char16_t *>(text),
                          static_cast<std::size_t>(length));
}

} // namespace

ResourceModule::ResourceModule(HINSTANCE program) : program_(program), current_(program) {}

ResourceModule::~ResourceModule() {
    Unload();
}

void ResourceModule::LoadLanguagePack(ProfileFile &ini, FileSystem &fs,
                                      const std::u16string &langDir,
                                      const std::u16string &scratchDir,
                                      const std::string &cleanupKey,
                                      const std::u16string &programFileName) {
    if (packRequested_)
        return;
    // Set before anything can fail, so a failed attempt is not repeated, and a call after Unload
    // does nothing either.
    packRequested_ = true;
    const std::optional<std::u16string> langpack = ReadIniText(ini, "langpack", kPathMax);
    if (!langpack || langpack->empty())
        return;
    const std::optional<std::u16string> archive = LangPackArchivePath(*langpack, langDir);
    if (!archive || scratchDir.empty())
        return;
    // If the clean-up record cannot be written, nothing is unpacked.
    if (!WriteIniText(ini, cleanupKey, std::u16string_view(scratchDir)))
        return;
    const LangPackExtraction extraction = ExtractLanguagePack(*archive, scratchDir, fs);
    std::vector<LangLibraryInfo> infos;
    for (const ExtractedLibrary &extracted : extraction.libraries) {
        // As a data image: a pack's code never runs in this process.
        HMODULE module = LoadLibraryExW(WPtr(extracted.path), nullptr,
                                        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        // A library that fails to load is left out of both lists. They must stay in step, because
        // the index chosen from infos is used on libraries_.
        if (!module)
            continue;
        std::u16string identifier = LoadStringFrom(module, kLanguageIdString);
        // 32 hex digits, 4 hyphens and 2 braces make 38 characters; anything after them is dropped
        // before the choice.
        if (identifier.size() > kIdentifierMax)
            identifier.resize(kIdentifierMax);
        libraries_.push_back({extracted.name, LibraryHandle(module)});
        infos.push_back({extracted.name, std::move(identifier)});
    }
    const std::optional<std::size_t> chosen =
        ChooseResourceLibrary(infos, kProgramLanguageId, programFileName);
    // current_ only borrows the handle, which libraries_ owns. Libraries not chosen also stay
    // loaded until Unload.
    if (chosen)
        current_ = reinterpret_cast<HINSTANCE>(libraries_[*chosen].module.Get());
}

void ResourceModule::Unload() {
    // Reset before the libraries are freed, so current_ does not keep a freed handle.
    current_ = program_;
    libraries_.clear();
}

std::u16string ResourceModule::String(int id) {
    // The cast below would turn -1 into 4294967295.
    if (id < 0)
        return {};
    std::u16string text = LoadStringFrom(current_, static_cast<UINT>(id));
    if (text.empty() && current_ != program_)
        text = LoadStringFrom(program_, static_cast<UINT>(id));
    return text;
}

HACCEL ResourceModule::Accelerators(UINT id) const {
    HACCEL table = LoadAcceleratorsW(current_, MAKEINTRESOURCEW(id));
    // The fallback is for the whole table: entries of the two modules are not merged.
    if (!table && current_ != program_)
        table = LoadAcceleratorsW(program_, MAKEINTRESOURCEW(id));
    return table;
}

} // namespace velmor
