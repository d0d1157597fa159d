// The language service over fake modules: the fall-back rule, the bounded string copies with
// the thread buffer, library lookup by identifier and name, and the language tag.
#include "services/LanguageApi.h"

#include "TestDispatchables.h"
#include "velmor/ServiceApis.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace velmor {
namespace {

using test::CallAsPlugin;

// Makes distinct fake module handles. They are only compared and used as map keys, so nothing may
// dereference them.
void *Module(int n) {
    return reinterpret_cast<void *>(static_cast<intptr_t>(n * 0x10000));
}

// Stands in for the modules and the language pack. Most answers depend on which module is asked,
// so a result tells which module the service chose.
class FakeResources final : public LanguageResources {
public:
    std::map<std::pair<void *, int>, std::u16string> strings;
    std::vector<LanguageLibrary> libraries;
    std::u16string tag;
    int packLoads = 0;
    void EnsurePackLoaded() override { ++packLoads; }
    std::span<const LanguageLibrary> Libraries() override { return libraries; }
    std::u16string UnpackDir() override { return u"C:\\Temp\\VLZ1.tmp"; }
    // A missing string is nullopt, not an empty text; that difference is what lets the service go
    // on to the fall-back module.
    std::optional<std::u16string> String(void *module, int id) override {
        const auto at = strings.find({module, id});
        if (at == strings.end())
            return std::nullopt;
        return at->second;
    }
    // The language tag is the program string with id 65534; other ids give an empty text.
    std::u16string ProgramString(int id) override { return id == 65534 ? tag : u""; }
    // Only module 1 has a file name, so only it can be matched to a library by name.
    std::u16string ModuleFileName(void *module) override {
        return module == Module(1) ? u"gen_tray.dll" : u"";
    }
    void *MakeDialog(void *, int, void *, void *, intptr_t, bool) override { return nullptr; }
    // Only module 2 can run a dialog. -1 is the failure value that makes the service try the
    // fall-back module.
    intptr_t RunDialog(void *module, int, void *, void *, intptr_t, bool) override {
        return module == Module(2) ? 7 : -1;
    }
    void *MenuFrom(void *, int, bool) override { return nullptr; }
    const void *Resource(void *, const void *, const void *, bool, uint32_t *) override {
        return nullptr;
    }
};

constexpr VelmorGuid kPluginId = {
    0x0A1B2C3D, 0x4E5F, 0x6071, {0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9}};

TEST(LanguageApi, StringsFallBackAndCopiesStayInTheBuffer) {
    FakeResources res;
    res.strings[{Module(1), 5}] = u"Привет";
    res.strings[{Module(2), 6}] = u"fallback text";
    LanguageApi api(res);
    struct Case {
        void *module;
        void *fallBack;
        int32_t id;
        int32_t size;
        std::u16string expected;
    };
    // Module 1 holds only string 5 and module 2 only string 6. Id 6 asked of module 1 is therefore
    // taken from module 2, and when neither module has the id a fixed error text is used. The size
    // counts the terminator, so 5 cuts "fallback text" to "fall" and 6 cuts the error text to
    // "Error".
    const Case kCases[] = {
        {Module(1), Module(2), 5, 64, u"Привет"},
        {Module(1), Module(2), 6, 64, u"fallback text"},
        {Module(1), Module(2), 6, 5, u"fall"},
        {Module(1), Module(1), 6, 64, u"Error loading string"},
        {Module(1), nullptr, 7, 6, u"Error"},
    };
    for (const Case &c : kCases) {
        char16_t buffer[32];
        // Filled with a marker so that a write past the given size shows up.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        const char16_t *text = nullptr;
        ASSERT_EQ(CallAsPlugin(api, VELMOR_LANG_STRING_WIDE, &text, c.module, c.fallBack, c.id,
                               &buffer[0], c.size),
                  1);
        // The answer is the caller's own buffer, not a pointer to some internal text.
        EXPECT_EQ(text, buffer);
        EXPECT_EQ(std::u16string(buffer), c.expected);
        // A size of 64 is larger than the real buffer of 32, so there is no element to check at
        // that index.
        if (c.size < 32) {
            EXPECT_EQ(buffer[c.size], u'#');
        }
    }
    // ANSI form, and the thread's own buffer for a null one.
    const char *ansi = nullptr;
    // Module 3 has no strings, so this takes the fall-back path too. With a null buffer the size
    // of 0 does not cut the text.
    ASSERT_EQ(CallAsPlugin(api, VELMOR_LANG_STRING, &ansi, Module(3), Module(2), int32_t{6},
                           (char *)nullptr, int32_t{0}),
              1);
    ASSERT_NE(ansi, nullptr);
    EXPECT_STREQ(ansi, "fallback text");
    // With the arguments after the module left out, the call is refused with 0.
    EXPECT_EQ(CallAsPlugin<const char *>(api, VELMOR_LANG_STRING, nullptr, Module(1)), 0);
}

TEST(LanguageApi, LibrariesByIdentifierAndNameAndTheModuleToUse) {
    FakeResources res;
    LanguageApi api(res);
    void *chosen = nullptr;
    // No pack libraries: the module itself.
    ASSERT_EQ(CallAsPlugin(api, VELMOR_LANG_RESOURCE_MODULE, &chosen, Module(1), kPluginId), 1);
    EXPECT_EQ(chosen, Module(1));
    EXPECT_EQ(res.packLoads, 1);

    // The identifier text is in lower case and has extra characters at its end, while the service
    // writes its own in upper case. Only the 38 characters of the braced form, 36 plus two braces,
    // may count.
    res.libraries = {{Module(7), u"Velmor.lng", u"{6F1B8C52-3D0E-4A7B-9C41-E2D5A8F0B317}"},
                     {Module(8), u"GEN_TRAY.lng", u""},
                     {Module(9), u"plugin.lng", u"{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}trailing"}};
    void *library = nullptr;
    EXPECT_EQ(CallAsPlugin(api, VELMOR_LANG_LIBRARY_BY_GUID, &library, kPluginId), 1);
    EXPECT_EQ(library, Module(9)) << "compared without case over the first 38 characters";
    // The beginning of a name is enough and case does not matter: "gen_" finds "GEN_TRAY.lng".
    EXPECT_EQ(CallAsPlugin(api, VELMOR_LANG_LIBRARY_BY_NAME, &library, "gen_"), 1);
    EXPECT_EQ(library, Module(8));
    EXPECT_EQ(CallAsPlugin(api, VELMOR_LANG_LIBRARY_BY_NAME_WIDE, &library, u"velmor"), 1);
    EXPECT_EQ(library, Module(7));
    EXPECT_EQ(CallAsPlugin(api, VELMOR_LANG_LIBRARY_BY_NAME, &library, ""), 1);
    // The variable still held module 7 from the lookup before, so a search without a match has to
    // write null and not leave the result alone.
    EXPECT_EQ(library, nullptr);
    EXPECT_EQ(CallAsPlugin(api, VELMOR_LANG_LIBRARY_BY_NAME, &library, (const char *)nullptr), 1);
    EXPECT_EQ(library, nullptr);

    EXPECT_EQ(CallAsPlugin(api, VELMOR_LANG_RESOURCE_MODULE, &chosen, Module(1), kPluginId), 1);
    // Module 1 would also match library 8 by file name, so this shows that the identifier takes
    // precedence over the name.
    EXPECT_EQ(chosen, Module(9));
    constexpr VelmorGuid kOther = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    // No library has this identifier, so the name decides: "gen_tray.dll" becomes "gen_tray.lng",
    // which equals library 8 without regard to case.
    EXPECT_EQ(CallAsPlugin(api, VELMOR_LANG_RESOURCE_MODULE, &chosen, Module(1), kOther), 1);
    EXPECT_EQ(chosen, Module(8)) << "named like the module's file with .lng";
    EXPECT_EQ(CallAsPlugin(api, VELMOR_LANG_RESOURCE_MODULE, &chosen, Module(2), kOther), 1);
    // Neither rule applies, as module 2 has no file name, so the module itself is used.
    EXPECT_EQ(chosen, Module(2));
    EXPECT_EQ(res.packLoads, 1) << "the pack is asked for once";

    // The string of the identified library first, then the module.
    res.strings[{Module(9), 3}] = u"из пакета";
    res.strings[{Module(1), 4}] = u"own";
    char16_t buffer[32];
    const char16_t *text = nullptr;
    EXPECT_EQ(CallAsPlugin(api, VELMOR_LANG_STRING_BY_GUID_WIDE, &text, kPluginId, Module(1),
                           int32_t{3}, &buffer[0], int32_t{32}),
              1);
    EXPECT_EQ(std::u16string(buffer), u"из пакета");
    EXPECT_EQ(CallAsPlugin(api, VELMOR_LANG_STRING_BY_GUID_WIDE, &text, kPluginId, Module(1),
                           int32_t{4}, &buffer[0], int32_t{32}),
              1);
    EXPECT_EQ(std::u16string(buffer), u"own");
}

TEST(LanguageApi, TagPartsAndDialogFallBack) {
    FakeResources res;
    LanguageApi api(res);
    const char *tag = reinterpret_cast<const char *>(1);
    EXPECT_EQ(CallAsPlugin(api, VELMOR_LANG_TAG, &tag, int32_t{0}), 1);
    EXPECT_EQ(tag, nullptr) << "no tag string";

    struct Case {
        std::u16string text;
        int32_t kind;
        const char *expected;
    };
    // Kind 0 is the whole tag, 1 the part before the dash and 2 the part after it, which is empty
    // for "de". The whole tag is cut to 7 characters, so "pt-BR-extra" ends as "pt-BR-e".
    const Case kCases[] = {{u"ru-RU", 0, "ru-RU"}, {u"ru-RU", 1, "ru"},
                           {u"ru-RU", 2, "RU"},    {u"de", 1, "de"},
                           {u"de", 2, ""},         {u"pt-BR-extra", 0, "pt-BR-e"}};
    for (const Case &c : kCases) {
        // The tag changes under the same service object, so each query has to read it afresh.
        res.tag = c.text;
        ASSERT_EQ(CallAsPlugin(api, VELMOR_LANG_TAG, &tag, c.kind), 1);
        ASSERT_NE(tag, nullptr);
        EXPECT_STREQ(tag, c.expected);
    }

    intptr_t answer = 0;
    EXPECT_EQ(CallAsPlugin(api, VELMOR_LANG_DIALOG_BOX_WIDE, &answer, Module(1), Module(2),
                           int32_t{100}, (void *)nullptr, (void *)nullptr, intptr_t{0}),
              1);
    // Module 1 fails with -1, the service tries module 2, and its 7 is what the caller gets.
    EXPECT_EQ(answer, 7);
    EXPECT_EQ(CallAsPlugin(api, VELMOR_LANG_DIALOG_BOX_WIDE, &answer, Module(1), Module(1),
                           int32_t{100}, (void *)nullptr, (void *)nullptr, intptr_t{0}),
              1);
    // When the fall-back fails as well, the -1 is handed on as the answer, while the call itself
    // still counts as handled.
    EXPECT_EQ(answer, -1);
    // Upper-case digits inside braces, 38 characters in all, which is the length the library
    // lookup compares.
    EXPECT_EQ(GuidText(kPluginId), u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
}

} // namespace
} // namespace velmor
