// Fuzz target for the title-format language: any format, read as UTF-16, must give a bounded
// title on one line, the same through a compiled format and through the service.
#include "FuzzMain.h"

#include "media/TitleFormat.h"
#include "velmor/TitleFormatApi.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Fields named with a leading 'x' have no value; others a value that carries line breaks and a
// surrogate pair, so cutting and blanking are exercised.
std::optional<std::u16string> ValueOf(std::u16string_view name) {
    if (!name.empty() && name[0] == u'x')
        return std::nullopt;
    return std::u16string(name) + u"\r\n\U0001F600";
}

class Fields final : public velmor::TitleFields {
public:
    std::optional<std::u16string> Field(std::u16string_view name) override { return ValueOf(name); }
};

class Provider final : public velmor::Dispatchable {
public:
    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override {
        if (code == velmor::VELMOR_TITLE_TAG_RELEASE) {
            --outstanding;
            return 1;
        }
        const char16_t *field = nullptr;
        if (code != velmor::VELMOR_TITLE_TAG_VALUE || !velmor::DispatchArg(args, count, 0, field))
            return 0;
        const std::optional<std::u16string> value = ValueOf(field);
        const char16_t *answer = nullptr;
        if (value) {
            kept.push_back(*value);
            answer = kept.back().c_str();
            ++outstanding;
        }
        velmor::DispatchResult(result, answer);
        return 1;
    }
    std::vector<std::u16string> kept;
    int outstanding = 0;
};

void Check(const std::uint8_t *data, std::size_t size) {
    if (size < 1)
        return;
    const std::size_t limit = data[0] * 20u;
    std::u16string format;
    for (std::size_t i = 1; i + 1 < size; i += 2)
        format.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));

    Fields fields;
    const std::u16string title = velmor::TitleFormat::Compile(format).Apply(fields, limit);
    if (title.size() > limit || title.size() > velmor::kTitleFormatLimit)
        std::abort();
    for (const char16_t c : title)
        if (c == u'\r' || c == u'\n')
            std::abort();
    if (!title.empty() && title.back() >= 0xD800 && title.back() <= 0xDBFF)
        std::abort();

    // The service, with a terminated copy (it stops at the first NUL, as callers' texts do).
    const std::u16string terminated(format.c_str());
    const std::u16string direct = velmor::FormatTitle(terminated, fields, limit);
    velmor::TitleFormatService service;
    Provider provider;
    std::vector<char16_t> output(limit + 1, u'#');
    const int32_t written = service.Format(terminated.c_str(), output.data(),
                                           static_cast<int32_t>(output.size()), &provider, nullptr);
    if (written < 0 || static_cast<std::size_t>(written) != direct.size() ||
        std::u16string(output.data()) != direct || provider.outstanding != 0)
        std::abort();
}

} // namespace

void FuzzOne(const std::uint8_t *data, std::size_t size) {
    Check(data, size);
}
