// Fall-back lookups, library matching and the language tag of the language service.
#include "services/LanguageApi.h"

#include "base/CaseFold.h"
#include "platform/CodePage.h"
#include "services/BufferCopy.h"
#include "velmor/ServiceApis.h"

#include <cstdio>

namespace velmor {
namespace {

// The string codes deliver this text when neither module has the string, instead of refusing the
// call.
constexpr std::u16string_view kMissingString = u"Error loading string";
// The length of an identifier as GuidText writes it: 32 hex digits, 4 dashes and 2 braces.
constexpr std::size_t kIdentifierMax = 38;
constexpr int kLanguageTagString = 65534;

// The module's file name with its extension replaced by ".lng".
std::u16string LngName(std::u16string file) {
    // Only the last extension goes: "a.b.dll" becomes "a.b.lng". A name without a dot just gets
    // ".lng" added.
    const std::size_t dot = file.rfind(u'.');
    if (dot != std::u16string::npos)
        file.resize(dot);
    return file + u".lng";
}

// There is one buffer per thread and character type, so ANSI and wide texts do not overwrite each
// other. The next text of the same type on the same thread does, so callers must copy what they
// want to keep.
template <typename Char> Char *ThreadBuffer() {
    thread_local Char buffer[LanguageApi::kThreadBufferSize];
    return buffer;
}

// Copies text into the caller's buffer (or the thread's when null) and returns where it went.
template <typename Char>
const Char *Deliver(Char *buffer, int32_t size, std::basic_string_view<Char> text) {
    // A null buffer also makes the caller's size irrelevant; it is replaced by the size of the
    // thread's buffer.
    if (buffer == nullptr) {
        buffer = ThreadBuffer<Char>();
        size = static_cast<int32_t>(LanguageApi::kThreadBufferSize);
    }
    // A negative size would turn into a huge capacity in the cast. For 0 or less nothing is
    // written, and the buffer is returned as it was.
    if (size > 0)
        CopyTerminated(buffer, static_cast<std::size_t>(size), text);
    return buffer;
}

} // namespace

std::u16string GuidText(const VelmorGuid &id) {
    // The text needs 38 characters and a terminator, which fits in 40.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(id.data1), id.data2, id.data3, id.data4[0], id.data4[1],
                  id.data4[2], id.data4[3], id.data4[4], id.data4[5], id.data4[6], id.data4[7]);
    // The text is plain ASCII, so widening it character by character is enough.
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// The split is at the first dash: "en-US" gives "en" for kind 1 and "US" for kind 2, and
// "zh-Hans-CN" gives "Hans-CN" for kind 2. Without a dash, kind 1 is the whole tag and kind 2 is
// empty. Other kinds return the tag unchanged.
std::string LanguageTagPart(std::string_view tag, int32_t kind) {
    const std::size_t dash = tag.find('-');
    switch (kind) {
    case 1:
        return std::string(dash == std::string_view::npos ? tag : tag.substr(0, dash));
    case 2:
        return dash == std::string_view::npos ? std::string() : std::string(tag.substr(dash + 1));
    default:
        return std::string(tag);
    }
}

// Only a missing string leads to the fall-back; an empty one that was found counts as an answer.
// The fall-back is skipped when it is null or the same module, since asking again could add
// nothing.
std::optional<std::u16string> LanguageApi::Lookup(void *module, void *fallBack, int id) {
    if (auto text = resources_.String(module, id))
        return text;
    if (fallBack != nullptr && fallBack != module)
        return resources_.String(fallBack, id);
    return std::nullopt;
}

void *LanguageApi::LibraryByGuid(const VelmorGuid &id) {
    const std::u16string wanted = GuidText(id);
    for (const LanguageLibrary &library : resources_.Libraries()) {
        // Whatever follows the first 38 characters of the library's identifier is ignored, and so
        // is the case of its hex digits. The first match in list order wins.
        const std::u16string_view identifier =
            std::u16string_view(library.identifier).substr(0, kIdentifierMax);
        if (EqualsNoCase(identifier, wanted))
            return library.module;
    }
    return nullptr;
}

void *LanguageApi::LibraryByName(std::u16string_view name) {
    // The comparison below is by prefix, so an empty name has nothing to tell libraries apart and
    // is refused first.
    if (name.empty())
        return nullptr;
    for (const LanguageLibrary &library : resources_.Libraries()) {
        if (StartsWithNoCase(library.name, name))
            return library.module;
    }
    return nullptr;
}

// Tries the library with the given identifier, then one named after the module's file, and finally
// answers with module itself, so a caller can load its resources from the result either way.
void *LanguageApi::ResourceModuleFor(void *module, const VelmorGuid &id) {
    if (!packAsked_) {
        // Set before the call, so the pack is requested only once, even if loading it leads back
        // here or brings no library.
        packAsked_ = true;
        resources_.EnsurePackLoaded();
    }
    // Without libraries neither search can succeed, so the module's file name is not even asked
    // for.
    if (resources_.Libraries().empty())
        return module;
    if (void *library = LibraryByGuid(id))
        return library;
    const std::u16string file = resources_.ModuleFileName(module);
    // LngName would turn an empty file name into ".lng", which is no useful name to search for.
    if (!file.empty()) {
        // Named like the module's file, compared as the ANSI lookup would.
        if (void *library = LibraryByName(AnsiToWide(WideToAnsi(LngName(file)))))
            return library;
    }
    return module;
}

// Serves four codes with five arguments each. The plain codes take module, fall-back, number,
// buffer and size; the codes by GUID take an identifier first and then the module, which also acts
// as the fall-back.
int32_t LanguageApi::StringCode(int32_t code, void *result, void **args, int32_t count) {
    void *module = nullptr;
    void *fallBack = nullptr;
    VelmorGuid id{};
    const bool byGuid =
        code == VELMOR_LANG_STRING_BY_GUID || code == VELMOR_LANG_STRING_BY_GUID_WIDE;
    int32_t number = 0;
    void *buffer = nullptr;
    int32_t size = 0;
    if (byGuid ? !DispatchArg(args, count, 0, id) : !DispatchArg(args, count, 0, module))
        return 0;
    // The second argument lands in a different variable depending on the code: module for the
    // codes by GUID, fallBack for the others.
    if (!DispatchArg(args, count, 1, byGuid ? module : fallBack) ||
        !DispatchArg(args, count, 2, number) || !DispatchArg(args, count, 3, buffer) ||
        !DispatchArg(args, count, 4, size))
        return 0;
    std::optional<std::u16string> text;
    if (byGuid) {
        void *library = LibraryByGuid(id);
        // A library that lacks the string falls back to the plug-in's own module. Without a
        // library both arguments are module, and Lookup asks just once.
        text = Lookup(library ? library : module, module, number);
    } else {
        text = Lookup(module, fallBack, number);
    }
    const std::u16string value = text ? *text : std::u16string(kMissingString);
    const bool wide = code == VELMOR_LANG_STRING_WIDE || code == VELMOR_LANG_STRING_BY_GUID_WIDE;
    // size counts units of the chosen type, terminator included. An ANSI buffer of 6 receives
    // "Error" from the missing-string text.
    if (wide) {
        DispatchResult(result,
                       Deliver(static_cast<char16_t *>(buffer), size, std::u16string_view(value)));
    } else {
        // ansi and value end with this method, so the result must point to the copy that Deliver
        // makes, not to them.
        const std::string ansi = WideToAnsi(value);
        DispatchResult(result, Deliver(static_cast<char *>(buffer), size, std::string_view(ansi)));
    }
    return 1;
}

// Menus and both kinds of dialog share one pattern: try module, then the fall-back if the first
// attempt failed. They differ in what counts as a failure.
int32_t LanguageApi::WindowCode(int32_t code, void *result, void **args, int32_t count) {
    void *module = nullptr;
    void *fallBack = nullptr;
    int32_t number = 0;
    if (!DispatchArg(args, count, 0, module) || !DispatchArg(args, count, 1, fallBack) ||
        !DispatchArg(args, count, 2, number))
        return 0;
    const bool retry = fallBack != nullptr && fallBack != module;
    // Handled before the dialog arguments are read, because a menu call has only three.
    if (code == VELMOR_LANG_LOAD_MENU || code == VELMOR_LANG_LOAD_MENU_WIDE) {
        const bool wide = code == VELMOR_LANG_LOAD_MENU_WIDE;
        void *menu = resources_.MenuFrom(module, number, wide);
        if (menu == nullptr && retry)
            menu = resources_.MenuFrom(fallBack, number, wide);
        DispatchResult(result, menu);
        return 1;
    }
    void *parent = nullptr;
    void *procedure = nullptr;
    // The parameter may be left out; the dialog codes do not refuse a call without it.
    intptr_t parameter = 0;
    if (!DispatchArg(args, count, 3, parent) || !DispatchArg(args, count, 4, procedure))
        return 0;
    (void)DispatchArg(args, count, 5, parameter);
    const bool wide = code == VELMOR_LANG_CREATE_DIALOG_WIDE || code == VELMOR_LANG_DIALOG_BOX_WIDE;
    if (code == VELMOR_LANG_CREATE_DIALOG || code == VELMOR_LANG_CREATE_DIALOG_WIDE) {
        void *dialog = resources_.MakeDialog(module, number, parent, procedure, parameter, wide);
        if (dialog == nullptr && retry)
            dialog = resources_.MakeDialog(fallBack, number, parent, procedure, parameter, wide);
        DispatchResult(result, dialog);
        return 1;
    }
    intptr_t answer = resources_.RunDialog(module, number, parent, procedure, parameter, wide);
    // Only -1 means that the dialog could not be shown. Any other answer, 0 included, comes from a
    // dialog that has run, and a retry would show it a second time.
    if (answer == -1 && retry)
        answer = resources_.RunDialog(fallBack, number, parent, procedure, parameter, wide);
    DispatchResult(result, answer);
    return 1;
}

int32_t VELMOR_THISCALL LanguageApi::dispatch(int32_t code, void *result, void **args,
                                              int32_t count) {
    switch (code) {
    case VELMOR_LANG_STRING:
    case VELMOR_LANG_STRING_WIDE:
    case VELMOR_LANG_STRING_BY_GUID:
    case VELMOR_LANG_STRING_BY_GUID_WIDE:
        return StringCode(code, result, args, count);
    case VELMOR_LANG_LIBRARY_BY_GUID: {
        VelmorGuid id{};
        if (!DispatchArg(args, count, 0, id))
            return 0;
        DispatchResult(result, LibraryByGuid(id));
        return 1;
    }
    case VELMOR_LANG_LIBRARY_BY_NAME: {
        const char *name = nullptr;
        if (!DispatchArg(args, count, 0, name))
            return 0;
        // A null name gives a null result but counts as handled.
        DispatchResult(result, name ? LibraryByName(AnsiToWide(name)) : nullptr);
        return 1;
    }
    case VELMOR_LANG_LIBRARY_BY_NAME_WIDE: {
        const char16_t *name = nullptr;
        if (!DispatchArg(args, count, 0, name))
            return 0;
        // The name passes through the ANSI code page and back, so a wide name matches the same
        // libraries as its ANSI form would through the other code.
        DispatchResult(result, name ? LibraryByName(AnsiToWide(WideToAnsi(name))) : nullptr);
        return 1;
    }
    case VELMOR_LANG_RESOURCE_MODULE: {
        void *module = nullptr;
        VelmorGuid id{};
        if (!DispatchArg(args, count, 0, module) || !DispatchArg(args, count, 1, id))
            return 0;
        DispatchResult(result, ResourceModuleFor(module, id));
        return 1;
    }
    case VELMOR_LANG_UNPACK_DIR:
        // The member keeps the text alive after the return; the pointer is valid until this code
        // is called again.
        unpackDir_ = resources_.UnpackDir();
        DispatchResult<const char16_t *>(result, unpackDir_.c_str());
        return 1;
    case VELMOR_LANG_CREATE_DIALOG:
    case VELMOR_LANG_DIALOG_BOX:
    case VELMOR_LANG_LOAD_MENU:
    case VELMOR_LANG_CREATE_DIALOG_WIDE:
    case VELMOR_LANG_DIALOG_BOX_WIDE:
    case VELMOR_LANG_LOAD_MENU_WIDE:
        return WindowCode(code, result, args, count);
    case VELMOR_LANG_TAG: {
        int32_t kind = 0;
        if (!DispatchArg(args, count, 0, kind))
            return 0;
        std::string tag = WideToAnsi(resources_.ProgramString(kLanguageTagString));
        // The limit applies after the conversion, so it counts ANSI bytes, not wide characters.
        if (tag.size() > kTagSize - 1)
            tag.resize(kTagSize - 1);
        // A program without a tag answers null. A tag that merely lacks a second part, such as
        // "de" with kind 2, answers an empty string.
        if (tag.empty()) {
            DispatchResult<const char *>(result, nullptr);
            return 1;
        }
        // Kinds other than 1 and 2 share slot 0, which LanguageTagPart treats as the whole tag.
        const int slot = (kind == 1 || kind == 2) ? kind : 0;
        // Each kind has its own string, so a caller may hold the whole tag and both parts
        // together. Asking for the same kind again replaces its text and may invalidate the
        // earlier pointer.
        tags_[slot] = LanguageTagPart(tag, slot);
        DispatchResult<const char *>(result, tags_[slot].c_str());
        return 1;
    }
    case VELMOR_LANG_RESOURCE:
    case VELMOR_LANG_RESOURCE_WIDE: {
        void *module = nullptr;
        void *fallBack = nullptr;
        const void *type = nullptr;
        const void *name = nullptr;
        // The size pointer is optional and goes to Resource as it is, in the second attempt too.
        uint32_t *size = nullptr;
        if (!DispatchArg(args, count, 0, module) || !DispatchArg(args, count, 1, fallBack) ||
            !DispatchArg(args, count, 2, type) || !DispatchArg(args, count, 3, name))
            return 0;
        (void)DispatchArg(args, count, 4, size);
        const bool wide = code == VELMOR_LANG_RESOURCE_WIDE;
        const void *data = resources_.Resource(module, type, name, wide, size);
        // Same rule as in Lookup: the fall-back is asked only when it is a different, non-null
        // module.
        if (data == nullptr && fallBack != nullptr && fallBack != module)
            data = resources_.Resource(fallBack, type, name, wide, size);
        DispatchResult(result, data);
        return 1;
    }
    default:
        return 0;
    }
}

} // namespace velmor
