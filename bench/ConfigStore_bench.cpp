// Cost of the start-up read and the exit save of the settings, against one plain parse of the
// same ini text (the baseline): the ratio shows what the per-key lookups add.
#include "BenchMain.h"

#include "config/ConfigStore.h"
#include "platform/IniDocument.h"
#include "platform/IniProfileFile.h"
#include "../tests/platform/MemoryFileSystem.h"

namespace {

using velmor::ConfigHooks;
using velmor::ConfigStore;
using velmor::IniProfileFile;
using velmor::testing::MemoryFileSystem;

const std::u16string kIni = u"C:\\Velmor\\Velmor.ini";

// A realistic file: what one save writes, plus a plug-in section.
std::string SavedIni() {
    MemoryFileSystem fs;
    IniProfileFile ini(fs, kIni);
    ConfigHooks hooks;
    ConfigStore store(ini, hooks);
    store.ReadAll(false);
    (void)store.WriteAll(2);
    std::string text = fs.Text(kIni);
    text += "[out_wave]\r\ndevice=0\r\nbuffer=2000\r\n";
    return text;
}

void ParseOnce(benchmark::State &state) {
    const std::string text = SavedIni();
    for (auto _ : state)
        benchmark::DoNotOptimize(velmor::IniDocument::Parse(text));
    state.SetLabel("baseline");
}

void ReadAll(benchmark::State &state) {
    MemoryFileSystem fs;
    fs.Put(kIni, SavedIni());
    IniProfileFile ini(fs, kIni);
    ConfigHooks hooks;
    for (auto _ : state) {
        ConfigStore store(ini, hooks);
        store.ReadAll(false);
        benchmark::ClobberMemory();
    }
}

void WriteAll(benchmark::State &state) {
    MemoryFileSystem fs;
    fs.Put(kIni, SavedIni());
    IniProfileFile ini(fs, kIni);
    ConfigHooks hooks;
    ConfigStore store(ini, hooks);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.WriteAll(2));
}

BENCHMARK(ParseOnce);
BENCHMARK(ReadAll);
BENCHMARK(WriteAll);

} // namespace

int main(int argc, char **argv) { return velmor::bench::Main(argc, argv); }
