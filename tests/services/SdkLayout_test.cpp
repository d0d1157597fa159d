// The plug-in SDK as built: the GUID constants against their published text, the
// four-character codes, C and C++ agreeing on every record, and dispatch calls crossing
// between an object written in C and one written in C++ in both directions. (On the 32-bit
// Windows target the headers also pin every size and offset at compile time.)

#include "velmor/Velmor.h"

#include "TestDispatchables.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>

extern "C" {
// These must be kept in step by hand with the definitions in the C file: with C linkage the linker
// matches names only, so a changed parameter list would still link.
velmor::Dispatchable *SdkTestCObject(void);
int32_t SdkTestCallFromC(velmor::Dispatchable *target, int32_t code, int32_t a, int32_t b,
                         int32_t *out);
void SdkTestSetComponentHandle(velmor::SystemComponent *component, velmor::VelmorModule handle);
long long SdkTestCLayout(int question);
}

namespace velmor {
namespace {

// Prints the first three fields as numbers and data4 byte by byte, split after its second byte.
// The text has 38 characters, so 40 leaves room for the terminator.
std::string GuidText(const VelmorGuid &g) {
    char text[40];
    // The cast gives %X the unsigned int it expects whatever type uint32_t is; the narrower fields
    // are promoted to int by the call.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.data1), g.data2, g.data3, g.data4[0], g.data4[1],
                  g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
    return text;
}

TEST(SdkConstants, GuidsMatchTheirPublishedText) {
    struct Case {
        const VelmorGuid &guid;
        const char *text;
    };
    const Case kCases[] = {
        {VELMOR_GUID_SYSTEM_CALLBACK_API, "{57B7A1B6-700E-44FF-9CB0-70B92BAF3959}"},
        {VELMOR_GUID_CONFIG_API, "{AEFBF8BE-E0AA-4318-8CC1-4353410B64DC}"},
        {VELMOR_GUID_MEMORY_MANAGER, "{000CF46E-4DF6-4A43-BBE7-40E7A3EA02ED}"},
        {VELMOR_GUID_METADATA_API, "{DFA89F63-995A-407B-8BC8-827900440727}"},
        {VELMOR_GUID_APPLICATION_API, "{23B96771-09D7-46D3-9AE2-20DCEA6C86EA}"},
        {VELMOR_GUID_ZLIB_INFLATE, "{8A4C0BAA-83D0-440E-BB59-A5C70A92EFFF}"},
        {VELMOR_GUID_RANDOM_NUMBER_API, "{CB401CAB-CC10-48F7-ADB7-9D1D24B40E0C}"},
        {VELMOR_GUID_FILE_DECODE_API, "{9B4188F5-4295-48AB-B50C-F2B0BB56D242}"},
        {VELMOR_GUID_LANGUAGE_API, "{30AED4E5-EF10-4277-8D49-27AB5570E891}"},
        {VELMOR_GUID_ALBUM_ART_API, "{AC4C4468-F91F-41F3-A5FA-E2B81DC6EB3A}"},
        {VELMOR_GUID_VIDEO_TEXT_FEED, "{BD838BA9-1CE8-4F73-BBC0-58DA5168517F}"},
        {VELMOR_GUID_PLAYLIST_TEXT_FEED, "{87291C37-EC56-476B-B813-ED0F6F90C3B7}"},
        {VELMOR_GUID_TITLE_FORMAT, "{063CD9FD-57C1-4DA2-9A8F-15FFFA9ABF50}"},
        {VELMOR_GUID_PLAYLIST_MANAGER, "{C5618774-7177-43AA-9906-933C9F40EBDC}"},
        {VELMOR_GUID_APPLICATION, "{4BE592C7-6937-426A-A388-ACF0EBC88E93}"},
        {VELMOR_GUID_FEED_VIEWER_NOTIFY, "{A04E3420-CBA1-4AE1-B3C0-8DE127D2B861}"},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(GuidText(c.guid), c.text);
    // Compares each pair, including every entry with itself: the GUIDs must be equal exactly when
    // both references are the same table entry. This also catches two constants that share one
    // value.
    for (const Case &a : kCases)
        for (const Case &b : kCases)
            EXPECT_EQ(&a == &b, a.guid == b.guid) << a.text << " " << b.text;
}

TEST(SdkConstants, FourCharacterCodesSpellTheirNames) {
    struct Case {
        uint32_t code;
        const char *name;
    };
    const Case kCases[] = {
        {VELMOR_TYPE_UNIQUE, "uniq"},       {VELMOR_TYPE_TEXT_FEED, "txtf"},
        {VELMOR_TYPE_TAG_PROVIDER, "mttg"}, {VELMOR_EVENT_SERVICE, "svc"},
        {VELMOR_EVENT_MEMORY, "sysm"},      {VELMOR_EVENT_METADATA, "meta"},
        {VELMOR_EVENT_URL, "url"},
    };
    for (const Case &c : kCases) {
        // Builds the code with the first letter in the highest place. For "svc" the steps are
        // 0x73, 0x7376, 0x737663, so a three-letter name leaves the top byte 0, as
        // VELMOR_FOURCC(0, 's', 'v', 'c') does.
        uint32_t spelled = 0;
        for (const char *p = c.name; *p; ++p)
            spelled = (spelled << 8) | static_cast<uint8_t>(*p);
        EXPECT_EQ(c.code, spelled) << c.name;
    }
    EXPECT_EQ(VELMOR_FOURCC('u', 'n', 'i', 'q'), static_cast<uint32_t>(VELMOR_TYPE_UNIQUE));
    EXPECT_EQ(VELMOR_FOURCC(0, 's', 'v', 'c'), static_cast<uint32_t>(VELMOR_EVENT_SERVICE));
}

TEST(SdkLayout, CAndCppAgreeOnRecords) {
    // The position in this table is the question number, so the order must match the cases of
    // SdkTestCLayout: entry 0 is the size of InputModule and entry 10 the size of VelmorGuid.
    const long long kCppLayout[] = {
        sizeof(InputModule),
        offsetof(InputModule, flags),
        offsetof(InputModule, eqSet),
        offsetof(InputModule, output),
        sizeof(OutputModule),
        offsetof(OutputModule, identity),
        offsetof(OutputModule, getWrittenTime),
        sizeof(GeneralModule),
        offsetof(GeneralModule, moduleHandle),
        sizeof(SystemComponent),
        sizeof(VelmorGuid),
    };
    for (int i = 0; i < static_cast<int>(std::size(kCppLayout)); ++i)
        EXPECT_EQ(SdkTestCLayout(i), kCppLayout[i]) << "question " << i;
    // The table has 11 entries, so this asks question 11. An answer other than -1 would mean that
    // a case was added on the C side without an entry here.
    EXPECT_EQ(SdkTestCLayout(static_cast<int>(std::size(kCppLayout))), -1) << "table out of step";
}

// Multiplies where the C object adds, so a call that reached the wrong object would show: 6 and 7
// give 42 here but 13 there.
class CppObject final : public Dispatchable {
public:
    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override {
        int32_t a = 0, b = 0;
        if (code != 1 || !DispatchArg(args, count, 0, a) || !DispatchArg(args, count, 1, b))
            return 0;
        DispatchResult<int32_t>(result, a * b);
        return 1;
    }
};

TEST(SdkLayout, DispatchCrossesBetweenCAndCpp) {
    Dispatchable *cObject = SdkTestCObject();
    int32_t sum = 0;
    ASSERT_TRUE(DispatchInto(cObject, 1, &sum, int32_t{40}, int32_t{2}));
    EXPECT_EQ(sum, 42);
    Dispatchable *self = nullptr;
    ASSERT_TRUE(DispatchInto(cObject, 2, &self));
    EXPECT_EQ(self, cObject); // the object address arrived as the implicit first argument
    // The C object returns 0 for code 3. DispatchSend reports that as false, and DispatchValue
    // falls back to the value passed in, -5.
    EXPECT_FALSE(DispatchSend(cObject, 3));
    EXPECT_EQ(DispatchValue(cObject, 3, int32_t{-5}), -5);

    CppObject cpp;
    int32_t product = 0;
    EXPECT_EQ(SdkTestCallFromC(&cpp, 1, 6, 7, &product), 1);
    EXPECT_EQ(product, 42);
    // The object refuses code 9 and writes nothing. The C caller still copies its zeroed result
    // place out, so product is 0 after this, not 42.
    EXPECT_EQ(SdkTestCallFromC(&cpp, 9, 6, 7, &product), 0);
}

// Adds no fields, so the object has just the layout of SystemComponent.
class Component final : public SystemComponent {
public:
    int32_t VELMOR_THISCALL dispatch(int32_t, void *, void **, int32_t) override { return 0; }
};

TEST(SdkLayout, HostWritesComponentHandleIntoTheSecondWord) {
    Component component;
    // Serves only as a distinct address to store and compare.
    int marker = 0;
    SdkTestSetComponentHandle(&component, &marker);
    EXPECT_EQ(component.moduleHandle, &marker);
    // Word 0 is the table pointer that the C view declares and the C++ object carries for its
    // virtual functions. The handle must therefore land in word 1, where the C code wrote it.
    EXPECT_EQ(reinterpret_cast<void **>(&component)[1], &marker);
}

} // namespace
} // namespace velmor
