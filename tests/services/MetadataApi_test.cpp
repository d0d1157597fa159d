// The metadata service: the tag-provider search over the registry, and the bounded info read.
#include "services/MetadataApi.h"

#include "TestDispatchables.h"
#include "services/ServiceManager.h"
#include "services/SystemCallbacks.h"
#include "velmor/ServiceApis.h"

#include <gtest/gtest.h>

#include <string>

namespace velmor {
namespace {

using test::CallAsPlugin;

// A 'mttg' factory whose provider has a capability mask and accepts files with a suffix.
class Provider final : public Dispatchable {
public:
    Provider(int32_t mask, std::u16string suffix) : mask_(mask), suffix_(std::move(suffix)) {}
    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override {
        if (code == VELMOR_TAG_PROVIDER_CAPABILITIES) {
            DispatchResult(result, mask_);
            return 1;
        }
        const char16_t *file = nullptr;
        // Any other code, or a missing file argument, is left unhandled with the result untouched.
        if (code != VELMOR_TAG_PROVIDER_ACCEPTS || !DispatchArg(args, count, 0, file))
            return 0;
        // A u16string_view cannot be built from a null pointer, since its constructor searches for
        // the terminator, so null is replaced first.
        const std::u16string_view f = file ? file : u"";
        DispatchResult<int32_t>(result, f.ends_with(suffix_) ? 1 : 0);
        return 1;
    }

private:
    int32_t mask_;
    std::u16string suffix_;
};

// Hands out the one provider it was given, however often it is asked. It holds a reference, so the
// provider must outlive it; the fixture ensures this by declaring the providers first.
class ProviderFactory final : public Dispatchable {
public:
    ProviderFactory(uint32_t type, VelmorGuid id, Provider &provider)
        : type_(type), id_(id), provider_(provider) {}
    // Counts the release requests, which lets a test see that giving an interface back to the
    // registry reached the factory it came from.
    int released = 0;
    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **, int32_t) override {
        switch (code) {
        case VELMOR_FACTORY_TYPE:
            DispatchResult(result, type_);
            return 1;
        case VELMOR_FACTORY_GUID:
            DispatchResult(result, id_);
            return 1;
        case VELMOR_FACTORY_GET_INTERFACE:
            DispatchResult<Dispatchable *>(result, &provider_);
            return 1;
        case VELMOR_FACTORY_RELEASE_INTERFACE:
            ++released;
            return 1;
        default:
            return 0;
        }
    }

private:
    uint32_t type_;
    VelmorGuid id_;
    Provider &provider_;
};

// Makes GUIDs that differ only in the first field, which is enough to tell the factories apart.
constexpr VelmorGuid Id(uint32_t n) {
    return {n, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
}

class MetadataApiTest : public testing::Test {
protected:
    // The order of registration is part of the test data, because the search returns the first
    // match. mp3Only comes before anyMp3, so a search for mask 1 and "a.mp3" gives readMp3
    // although writeMp3 would fit as well.
    MetadataApiTest() {
        for (auto *f : {&mp3Only, &anyMp3, &anyOgg, &notTags})
            EXPECT_TRUE(registry.Register(f));
    }
    // The factories are destroyed before the registry, being declared after it, so they are taken
    // off its list here while they still exist.
    ~MetadataApiTest() override {
        for (auto *f : {&mp3Only, &anyMp3, &anyOgg, &notTags})
            (void)registry.Deregister(f);
    }

    SystemCallbacks callbacks;
    ServiceManager registry{callbacks};
    // The masks are bit sets: readMp3 has bit 1, writeOgg has bit 2, and writeMp3 has both (3).
    Provider readMp3{1, u".mp3"}, writeMp3{3, u".mp3"}, writeOgg{2, u".ogg"}, other{3, u""};
    ProviderFactory mp3Only{VELMOR_TYPE_TAG_PROVIDER, Id(1), readMp3};
    ProviderFactory anyMp3{VELMOR_TYPE_TAG_PROVIDER, Id(2), writeMp3};
    ProviderFactory anyOgg{VELMOR_TYPE_TAG_PROVIDER, Id(3), writeOgg};
    ProviderFactory notTags{VELMOR_TYPE_UNIQUE, Id(4), other};
    MetadataApi api{registry};
};

TEST_F(MetadataApiTest, FindsTheFirstProviderByMaskFileAndExclusion) {
    struct Case {
        int32_t mask;
        const char16_t *file;
        std::vector<VelmorGuid> excluded;
        Dispatchable *expected;
    };
    // Mask 2 on "a.mp3" passes over readMp3, as 1 & 2 is 0, and reaches writeMp3. Excluding Id(1)
    // sends the mask 1 search on to writeMp3, and excluding Id(2) too leaves nothing. Mask 4 is a
    // bit that no provider here has.
    const Case kCases[] = {
        {1, u"a.mp3", {}, &readMp3},       {2, u"a.mp3", {}, &writeMp3},
        {1, u"a.mp3", {Id(1)}, &writeMp3}, {1, u"a.mp3", {Id(1), Id(2)}, nullptr},
        {2, u"a.ogg", {}, &writeOgg},      {4, u"a.mp3", {}, nullptr},
        {3, u"a.wav", {}, nullptr}, // the 'uniq' service accepts it but is no tag provider
    };
    for (const Case &c : kCases) {
        // A non-null start value, so that a null result proves the search wrote its answer.
        Dispatchable *found = reinterpret_cast<Dispatchable *>(1);
        // With no exclusions the call gets a null list and a count of 0, which must be accepted.
        const VelmorGuid *list = c.excluded.empty() ? nullptr : c.excluded.data();
        // The return value says only that the code was handled: it is 1 even when no provider
        // fits, and the null in found carries that answer.
        ASSERT_EQ(CallAsPlugin(api, VELMOR_METADATA_FIND_TAG_PROVIDER, &found, c.mask, c.file, list,
                               static_cast<int32_t>(c.excluded.size())),
                  1);
        EXPECT_EQ(found, c.expected) << c.mask;
        // What was handed out is given back through the registry like any locked interface.
        if (found != nullptr) {
            EXPECT_TRUE(registry.Release(found));
        }
    }
}

TEST_F(MetadataApiTest, ProviderByGuidOnlyForTagProviders) {
    Dispatchable *found = nullptr;
    EXPECT_EQ(CallAsPlugin(api, VELMOR_METADATA_TAG_PROVIDER_BY_GUID, &found, Id(3)), 1);
    EXPECT_EQ(found, &writeOgg);
    EXPECT_TRUE(registry.Release(found));
    // Release was given just the interface; the count shows that it found its way to the factory
    // behind it.
    EXPECT_EQ(anyOgg.released, 1);
    // found still holds writeOgg from the first lookup, so the null must come from this call.
    // Id(4) is registered, but with another type; Id(9) below is not registered at all.
    EXPECT_EQ(CallAsPlugin(api, VELMOR_METADATA_TAG_PROVIDER_BY_GUID, &found, Id(4)), 1);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(CallAsPlugin(api, VELMOR_METADATA_TAG_PROVIDER_BY_GUID, &found, Id(9)), 1);
    EXPECT_EQ(found, nullptr);
}

TEST_F(MetadataApiTest, InfoReadIsBoundedAndClearedWithoutAReader) {
    char16_t buffer[8];
    // The filler makes every position that a call writes to visible.
    std::fill(std::begin(buffer), std::end(buffer), u'x');
    int32_t known = -1;
    EXPECT_EQ(CallAsPlugin(api, VELMOR_METADATA_GET_INFO, &known, u"a.mp3", u"album", &buffer[0],
                           int32_t{8}),
              1);
    // Without a reader the call is still handled, but it reports 0 and leaves an empty text
    // instead of the filler.
    EXPECT_EQ(known, 0);
    EXPECT_EQ(buffer[0], u'\0');

    // A reader that ignores the capacity still leaves a terminated text.
    api.SetInfoReader([](std::u16string_view, std::u16string_view, char16_t *out, std::size_t n) {
        // Fills every place it is offered and writes no terminator, so the terminator checked
        // below must come from the service.
        for (std::size_t i = 0; i < n; ++i)
            out[i] = u'A';
        return 1;
    });
    EXPECT_EQ(CallAsPlugin(api, VELMOR_METADATA_GET_INFO, &known, u"a.mp3", u"album", &buffer[0],
                           int32_t{4}),
              1);
    EXPECT_EQ(known, 1);
    // With a capacity of 4 the text is three letters and the terminator.
    EXPECT_EQ(std::u16string(buffer), u"AAA");
    // The first place past the capacity of 4 keeps its filler, so nothing was written beyond the
    // bound; the earlier call with capacity 8 did not clear it either.
    EXPECT_EQ(buffer[4], u'x');
    // With no buffer to fill, the answer drops from 1 back to 0 even though a reader is set and
    // the capacity is not 0.
    EXPECT_EQ(CallAsPlugin(api, VELMOR_METADATA_GET_INFO, &known, u"a.mp3", u"album",
                           (char16_t *)nullptr, int32_t{4}),
              1);
    EXPECT_EQ(known, 0);
}

} // namespace
} // namespace velmor
