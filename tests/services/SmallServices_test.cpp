// zlib forwarders, and the answers of the decode and album-art services while they have no
// decoders and no image loaders.
#include "services/AlbumArtApi.h"
#include "services/FileDecodeApi.h"
#include "services/MemoryManager.h"
#include "services/SystemCallbacks.h"
#include "services/ZlibApi.h"

#include "TestDispatchables.h"
#include "velmor/ServiceApis.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

namespace velmor {
namespace {

using test::CallAsPlugin;

// Calls one zlib code on a stream and returns zlib's answer. A negative flush means the code takes
// no flush argument, so only the stream is sent. zlib's own flush values start at Z_NO_FLUSH,
// which is 0, so -1 collides with none of them.
int32_t Zlib(ZlibApi &api, int32_t code, z_stream *stream, int32_t flush = -1) {
    int32_t answer = -999;
    // An unhandled code would leave the zeroed result place, which reads as Z_OK. The check that
    // dispatch returned 1 is what tells the two apart.
    if (flush < 0)
        EXPECT_EQ(CallAsPlugin(api, code, &answer, stream), 1);
    else
        EXPECT_EQ(CallAsPlugin(api, code, &answer, stream, flush), 1);
    return answer;
}

TEST(ZlibApi, DeflatesAndInflatesARoundTripWithCrc) {
    ZlibApi api;
    const std::string input(3000, 'q');
    z_stream deflater{};
    int32_t answer = -1;
    // The version string and the record size at the end are what zlib's deflateInit2 macro
    // normally adds. The braced int32_t values matter because the callee reads each argument
    // through a pointer, so its width must match.
    ASSERT_EQ(CallAsPlugin(api, VELMOR_ZLIB_DEFLATE_INIT2, &answer, &deflater, int32_t{9},
                           int32_t{Z_DEFLATED}, int32_t{15}, int32_t{8},
                           int32_t{Z_DEFAULT_STRATEGY}, ZLIB_VERSION,
                           static_cast<int32_t>(sizeof(z_stream))),
              1);
    ASSERT_EQ(answer, Z_OK);
    unsigned char packed[4096];
    // deflate only reads its input; the const_cast is there because next_in is declared non-const
    // by default.
    deflater.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.data()));
    deflater.avail_in = static_cast<uInt>(input.size());
    deflater.next_out = packed;
    deflater.avail_out = sizeof packed;
    // Z_FINISH with all the input present and enough room must end the stream in one call. Z_OK
    // here would mean that the output buffer ran out.
    EXPECT_EQ(Zlib(api, VELMOR_ZLIB_DEFLATE, &deflater, Z_FINISH), Z_STREAM_END);
    // avail_out counts down from 4096 as bytes are written, so 4000 left would mean 96 packed
    // bytes.
    const uInt packedSize = sizeof packed - deflater.avail_out;
    EXPECT_EQ(Zlib(api, VELMOR_ZLIB_DEFLATE_END, &deflater), Z_OK);

    // Zeroed allocator fields make zlib use its default allocator, and the zeroed input fields say
    // that no input is there yet.
    z_stream inflater{};
    ASSERT_EQ(CallAsPlugin(api, VELMOR_ZLIB_INFLATE_INIT, &answer, &inflater, ZLIB_VERSION,
                           static_cast<int32_t>(sizeof(z_stream))),
              1);
    ASSERT_EQ(answer, Z_OK);
    // Larger than the 3000 input bytes, so inflate can reach the end of the stream in one call.
    std::string output(4000, '\0');
    inflater.next_in = packed;
    inflater.avail_in = packedSize;
    inflater.next_out = reinterpret_cast<Bytef *>(output.data());
    inflater.avail_out = static_cast<uInt>(output.size());
    EXPECT_EQ(Zlib(api, VELMOR_ZLIB_INFLATE, &inflater, Z_NO_FLUSH), Z_STREAM_END);
    // Cuts the 4000-byte buffer to the 3000 bytes produced; the unused zeros would otherwise make
    // the comparison fail.
    output.resize(inflater.total_out);
    EXPECT_EQ(output, input);
    EXPECT_EQ(Zlib(api, VELMOR_ZLIB_INFLATE_END, &inflater), Z_OK);

    uint32_t crc = 0;
    // The digits 1 to 9 are the customary check input for CRC-32, with a known answer when started
    // from 0.
    EXPECT_EQ(CallAsPlugin(api, VELMOR_ZLIB_CRC32, &crc, uint32_t{0},
                           reinterpret_cast<const uint8_t *>("123456789"), uint32_t{9}),
              1);
    EXPECT_EQ(crc, 0xCBF43926u);
}

TEST(ZlibApi, RefusesNullStreamsAndWrongVersions) {
    ZlibApi api;
    EXPECT_EQ(Zlib(api, VELMOR_ZLIB_INFLATE, nullptr, Z_NO_FLUSH), Z_STREAM_ERROR);
    EXPECT_EQ(Zlib(api, VELMOR_ZLIB_INFLATE_END, nullptr), Z_STREAM_ERROR);
    EXPECT_EQ(Zlib(api, VELMOR_ZLIB_DEFLATE_RESET, nullptr), Z_STREAM_ERROR);
    z_stream stream{};
    int32_t answer = 0;
    EXPECT_EQ(CallAsPlugin(api, VELMOR_ZLIB_INFLATE_INIT2, &answer, &stream, int32_t{15},
                           (const char *)nullptr, static_cast<int32_t>(sizeof(z_stream))),
              1);
    EXPECT_EQ(answer, Z_VERSION_ERROR);
    // Each call copies a freshly zeroed result place into answer, so the Z_VERSION_ERROR from the
    // call before cannot carry over.
    EXPECT_EQ(
        CallAsPlugin(api, VELMOR_ZLIB_INFLATE_INIT, &answer, &stream, ZLIB_VERSION, int32_t{12}),
        1);
    EXPECT_EQ(answer, Z_VERSION_ERROR) << "a stream record of another size";
    uint32_t crc = 7;
    // A null buffer gives the initial CRC value 0, whatever running value (5) and length (100)
    // come with it.
    EXPECT_EQ(CallAsPlugin(api, VELMOR_ZLIB_CRC32, &crc, uint32_t{5}, (const uint8_t *)nullptr,
                           uint32_t{100}),
              1);
    EXPECT_EQ(crc, 0u);
    // One argument where the code needs three: dispatch itself returns 0, meaning not handled.
    EXPECT_EQ(CallAsPlugin<int32_t>(api, VELMOR_ZLIB_CRC32, nullptr, uint32_t{0}), 0);
}

TEST(FileDecodeApi, OpensAnswerNoModuleAndCloseRefuses) {
    FileDecodeApi api;
    for (int32_t code : {VELMOR_DECODE_OPEN, VELMOR_DECODE_OPEN_NO_PLAYBACK}) {
        // Built anew for each code, so the second pass cannot succeed on fields that the first one
        // wrote.
        VelmorDecodeRequest request{16, 2, 44100, 0, 0, 1234, 0};
        Dispatchable *decoder = reinterpret_cast<Dispatchable *>(1);
        EXPECT_EQ(CallAsPlugin(api, code, &decoder, u"a.mp3", &request), 1);
        EXPECT_EQ(decoder, nullptr);
        EXPECT_EQ(request.result, VELMOR_DECODE_NO_MODULE);
        EXPECT_EQ(request.length, 0);
        // Without a request there is nowhere to put the reason, yet the open is still handled and
        // gives a null decoder.
        EXPECT_EQ(CallAsPlugin(api, code, &decoder, u"a.mp3", (VelmorDecodeRequest *)nullptr), 1);
        EXPECT_EQ(decoder, nullptr);
    }
    int32_t closed = -1;
    EXPECT_EQ(CallAsPlugin(api, VELMOR_DECODE_CLOSE, &closed, (Dispatchable *)&api), 1);
    EXPECT_EQ(closed, 0);
}

TEST(AlbumArtApi, FindsNoArtAndListsTheValidType) {
    SystemCallbacks callbacks;
    MemoryManager memory(callbacks);
    AlbumArtApi api(memory);
    int32_t answer = -1;
    int32_t width = -1, height = -1;
    // Passed by address as an argument, not as the result, so CallAsPlugin never overwrites it and
    // the marker 1 shows whether the service did.
    void *pixels = reinterpret_cast<void *>(1);
    EXPECT_EQ(CallAsPlugin(api, VELMOR_ART_GET, &answer, u"C:\\a.mp3", u"cover", &width, &height,
                           &pixels),
              1);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(pixels, reinterpret_cast<void *>(1)) << "nothing written when nothing is found";

    char16_t *list = nullptr;
    EXPECT_EQ(CallAsPlugin(api, VELMOR_ART_TYPES_VALID, &answer, u"C:\\a.mp3", &list), 1);
    EXPECT_EQ(answer, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::u16string(list), u"cover");
    // The name fills indexes 0 to 4 and its terminator is at 5, so index 6 is the empty name that
    // closes the list.
    EXPECT_EQ(list[6], u'\0') << "ended by an empty name";
    // The caller owns the list and gives it back to the memory manager that the service was built
    // with.
    memory.Free(list);

    EXPECT_EQ(CallAsPlugin(api, VELMOR_ART_TYPES_PRESENT, &answer, u"C:\\a.mp3", &list), 1);
    EXPECT_EQ(answer, 0);
    ASSERT_NE(list, nullptr);
    // No art present is still a success: an allocated list holding just the closing empty name,
    // which must be freed too.
    EXPECT_EQ(list[0], u'\0');
    memory.Free(list);

    struct Case {
        const char16_t *path;
    };
    // An empty path, a null path and a web address are refused with 1, and list stays null, so
    // there is nothing to free.
    constexpr Case kCases[] = {{u""}, {nullptr}, {u"http://radio/stream"}};
    for (const Case &c : kCases) {
        list = nullptr;
        EXPECT_EQ(CallAsPlugin(api, VELMOR_ART_TYPES_VALID, &answer, c.path, &list), 1);
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(list, nullptr);
    }
    EXPECT_EQ(
        CallAsPlugin(api, VELMOR_ART_TYPES_VALID, &answer, u"C:\\a.mp3", (char16_t **)nullptr), 1);
    EXPECT_EQ(answer, 1);
}

} // namespace
} // namespace velmor
