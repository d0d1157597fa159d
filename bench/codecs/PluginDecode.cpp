// The plug-in side of bench/codecs_bench.sh (a Windows program, run under Wine): decodes a file
// through an input plug-in's extended-read exports to 16-bit PCM in memory (nothing written)
// and prints the best QueryPerformanceCounter time of N whole decodes (open included).
//   usage: PluginDecode.exe PLUGIN.dll FILE RUNS
#include "velmor/Abi.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <vector>

namespace {
using Open = std::intptr_t(VELMOR_CDECL *)(const wchar_t *, std::int32_t *, std::int32_t *,
                                           std::int32_t *, std::int32_t *);
using GetData = std::int32_t(VELMOR_CDECL *)(std::intptr_t, char *, std::int32_t, std::int32_t *);
using Close = void(VELMOR_CDECL *)(std::intptr_t);
constexpr std::int32_t kBuffer = 65536;

template <typename F> F Export(HMODULE lib, const char *name) {
    // Through void (*)(): an export's true type is only known by its name.
    return lib ? reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(lib, name)))
               : nullptr;
}
} // namespace

int wmain(int argc, wchar_t **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: PluginDecode.exe PLUGIN.dll FILE RUNS\n");
        return 2;
    }
    HMODULE lib = LoadLibraryW(argv[1]);
    const auto open = Export<Open>(lib, "velmorGetExtendedRead_openW");
    const auto get = Export<GetData>(lib, "velmorGetExtendedRead_getData");
    const auto close = Export<Close>(lib, "velmorGetExtendedRead_close");
    if (!open || !get || !close) {
        std::fprintf(stderr, "PluginDecode: no extended-read exports\n");
        return 1;
    }
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const int runs = std::max(1, _wtoi(argv[3]));
    std::vector<char> buffer(kBuffer);
    double best = 1e300;
    unsigned long long frames = 0;
    unsigned sum = 0;
    for (int i = 0; i < runs; ++i) {
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        std::int32_t length = 0, bits = 16, channels = 0, rate = 0, stop = 0;
        const std::intptr_t h = open(argv[2], &length, &bits, &channels, &rate);
        if (!h || bits != 16 || channels <= 0) {
            std::fprintf(stderr, "PluginDecode: cannot open the file as 16-bit PCM\n");
            return 1;
        }
        std::uint64_t bytes = 0;
        std::int32_t n = 0;
        while ((n = get(h, buffer.data(), kBuffer, &stop)) > 0) {
            bytes += static_cast<std::uint32_t>(n);
            sum += static_cast<unsigned char>(buffer[n / 2]);
        }
        close(h);
        QueryPerformanceCounter(&end);
        if (n < 0) {
            std::fprintf(stderr, "PluginDecode: read error\n");
            return 1;
        }
        frames = bytes / (2 * static_cast<unsigned>(channels));
        best = std::min(best, double(end.QuadPart - start.QuadPart) * 1e6 / frequency.QuadPart);
    }
    std::printf("best_us %.0f frames %llu sum %u\n", best, frames, sum);
    return 0;
}
