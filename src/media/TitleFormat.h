// The title-format language: a format such as "[%artist% - ]$if2(%title%,$filepart(%filename%))"
// turned into a display title from field values. The language is documented in README.md
// ("Title formats"); TitleFormatService offers it to other modules as a Dispatchable.
#pragma once

#include "velmor/Dispatchable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

inline constexpr std::u16string_view kDefaultTitleFormat =
    u"[%artist% - ]$if2(%title%,$filepart(%filename%))";

// Longest result, and longest intermediate text, the formatter builds (characters).
inline constexpr std::size_t kTitleFormatLimit = 4096;

// Where field values come from. Names arrive in ASCII lower case. An empty value counts as no
// value. Called on the formatting thread only, while Apply runs.
class TitleFields {
public:
    [[nodiscard]] virtual std::optional<std::u16string> Field(std::u16string_view name) = 0;

protected:
    ~TitleFields() = default;
};

// A compiled format. Compiling never fails: faults in the format become marker texts in the
// output ("[UNKNOWN FUNCTION]" and friends, see README.md). Immutable after Compile, so one
// instance may be applied from several threads at once as long as each has its own fields.
class TitleFormat {
public:
    struct Node;

    // Formats longer than kTitleFormatLimit are cut first.
    [[nodiscard]] static TitleFormat Compile(std::u16string_view format);

    // The title, at most limit characters (never more than kTitleFormatLimit), with carriage
    // returns and line feeds turned into blanks.
    [[nodiscard]] std::u16string Apply(TitleFields &fields,
                                       std::size_t limit = kTitleFormatLimit) const;

    TitleFormat(TitleFormat &&) noexcept;
    TitleFormat &operator=(TitleFormat &&) noexcept;
    ~TitleFormat();

private:
    TitleFormat();
    std::unique_ptr<std::vector<Node>> nodes_;
};

// Compile and apply once.
[[nodiscard]] std::u16string FormatTitle(std::u16string_view format, TitleFields &fields,
                                         std::size_t limit = kTitleFormatLimit);

// Replaces every carriage return and line feed with a blank, in place.
void BlankLineBreaks(std::u16string &text);
void BlankLineBreaks(char16_t *text);
void BlankLineBreaks(char *text);

// The title-format service interface (velmor/TitleFormatApi.h, code VELMOR_TITLE_FORMAT). Asks
// tagProvider code 10 for each field and gives every value back with code 20. Any thread; the
// last compiled format is cached under a lock.
class TitleFormatService final : public Dispatchable {
public:
    TitleFormatService();
    TitleFormatService(const TitleFormatService &) = delete;
    TitleFormatService &operator=(const TitleFormatService &) = delete;
    ~TitleFormatService();

    // Characters written to output (outputSize characters, terminated when outputSize > 0).
    int32_t Format(const char16_t *format, char16_t *output, int32_t outputSize,
                   Dispatchable *tagProvider, Dispatchable *parameters);

    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override;

private:
    struct Cache;
    std::unique_ptr<Cache> cache_;
};

} // namespace velmor
