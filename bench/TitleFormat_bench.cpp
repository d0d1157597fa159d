// Titles per second for the default title format, against the baseline of building the same
// title by hand from the same fields: the ratio is what the language costs.
#include "BenchMain.h"

#include "media/TitleFormat.h"

#include <array>

namespace {

using velmor::TitleFields;

struct Tags {
    std::u16string_view artist, title, filename;
};

// The rows steer ByHand down its different paths: artist and title, title alone, no tags at all so
// that the file name is used, and a stream address that has both tags.
constexpr std::array<Tags, 4> kTags = {{
    {u"Кино", u"Группа крови", u"C:\\Music\\Kino\\01 - Gruppa krovi.mp3"},
    {u"", u"Untitled", u"C:\\Music\\misc\\untitled.wav"},
    {u"", u"", u"C:\\Music\\misc\\no tags at all.flac"},
    {u"Artist", u"Title", u"http://radio.example/stream"},
}};

class BenchFields final : public TitleFields {
public:
    explicit BenchFields(const Tags &tags) : tags_(tags) {}
    // An empty value and an unknown name both come back as nullopt, so callers see an absent tag,
    // not an empty one.
    std::optional<std::u16string> Field(std::u16string_view name) override {
        const std::u16string_view value = name == u"artist"     ? tags_.artist
                                          : name == u"title"    ? tags_.title
                                          : name == u"filename" ? tags_.filename
                                                                : std::u16string_view();
        if (value.empty())
            return std::nullopt;
        return std::u16string(value);
    }

private:
    const Tags &tags_;
};

std::u16string ByHand(TitleFields &fields) {
    std::u16string out;
    if (auto artist = fields.Field(u"artist"))
        out = *artist + u" - ";
    if (auto title = fields.Field(u"title"))
        return out + *title;
    std::u16string path = fields.Field(u"filename").value_or(u"");
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so nothing is erased.
    // "C:\\Music\\misc\\no tags at all.flac" becomes "no tags at all.flac" here, and the next line
    // cuts it at the last dot.
    path.erase(0, path.find_last_of(u"\\/") + 1);
    return out + path.substr(0, path.rfind(u'.'));
}

void HandWritten(benchmark::State &state) {
    std::size_t i = 0;
    for (auto _ : state) {
        // Rotating through the rows makes the time per iteration an average over the four kinds of
        // entry.
        BenchFields fields(kTags[i++ % kTags.size()]);
        benchmark::DoNotOptimize(ByHand(fields));
    }
    state.SetItemsProcessed(state.iterations());
    // RatioReporter looks for this label. No benchmark here takes arguments, so the other two are
    // both compared with this row.
    state.SetLabel("baseline");
}

void DefaultFormatCompiledOnce(benchmark::State &state) {
    // Compiled before the loop, so that only Apply and the field lookups are timed.
    const velmor::TitleFormat compiled = velmor::TitleFormat::Compile(velmor::kDefaultTitleFormat);
    std::size_t i = 0;
    for (auto _ : state) {
        BenchFields fields(kTags[i++ % kTags.size()]);
        benchmark::DoNotOptimize(compiled.Apply(fields));
    }
    state.SetItemsProcessed(state.iterations());
}

void DefaultFormatEachTime(benchmark::State &state) {
    std::size_t i = 0;
    for (auto _ : state) {
        BenchFields fields(kTags[i++ % kTags.size()]);
        // The format text is handed over again for each title, so whatever FormatTitle does with
        // it is inside the timing.
        benchmark::DoNotOptimize(velmor::FormatTitle(velmor::kDefaultTitleFormat, fields));
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(HandWritten);
BENCHMARK(DefaultFormatCompiledOnce);
BENCHMARK(DefaultFormatEachTime);

} // namespace

int main(int argc, char **argv) {
    return velmor::bench::Main(argc, argv);
}
