// The title-format language against a table of formats and fields (every function, nesting,
// brackets, quoting, faulty and hostile formats), and the service reached through dispatch.
#include "media/TitleFormat.h"

#include "velmor/TitleFormatApi.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace velmor {
namespace {

// Runs title formats against in-memory fields and compares the resulting text, first by calling
// the formatter directly and then through the dispatch interface. Direct tests supply values with
// MapFields, which also logs each lookup. Service tests use MapProvider, which lends out pointers
// and counts their return. Narrow turns text into ASCII for readable failure messages, with each
// non-ASCII code unit shown as a question mark.
std::string Narrow(std::u16string_view text) {
    std::string out;
    for (const char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

using Tags = std::map<std::u16string, std::u16string>;

// Looks names up exactly as given. Since the keys are lower case and %ARTIST% still resolves in
// the table, the formatter has to lower-case names before asking.
class MapFields final : public TitleFields {
public:
    explicit MapFields(std::map<std::u16string, std::u16string> values)
        : values_(std::move(values)) {}
    // A missing field yields nullopt and a present but empty one yields an empty string. The
    // formatter treats both as having no value, which is why [%empty% - ] disappears just like
    // [%missing% - ].
    std::optional<std::u16string> Field(std::u16string_view name) override {
        asked.emplace_back(name);
        const auto found = values_.find(std::u16string(name));
        if (found == values_.end())
            return std::nullopt;
        return found->second;
    }
    // Names in the order they were requested, repeats included; this reveals which branches were
    // evaluated.
    std::vector<std::u16string> asked;

private:
    std::map<std::u16string, std::u16string> values_;
};

const std::map<std::u16string, std::u16string> kTags = {
    {u"artist", u"Ария"},
    {u"title", u"Улица роз"},
    {u"filename", u"C:\\Music\\Rock\\02 - Street.mp3"},
    {u"track", u"7"},
    {u"empty", u""},
    {u"album", u"The Dark Side Of The Moon"},
    {u"multiline", u"one\r\ntwo\nthree"},
};

struct Case {
    const char16_t *format;
    const char16_t *expected;
};

// Besides its text, each part of a format carries whether a field supplied a value. Brackets and
// $if test that flag, not the text: $if(literal,yes,no) gives no, and [$if2(%missing%,plain)]
// vanishes although it produced text. The flag passes outward, so [%missing%[%artist%]] is kept
// because of its inner bracket.
TEST(TitleFormat, FormatsTheTable) {
    // Some rows fix limits and corner cases. $num pads digits apart from the sign, so -5 at width
    // 3 is -005, and an overlong number stops at 10^18. $abbr with a length shortens only longer
    // text: the album has 25 characters, so 40 leaves it whole and 10 yields TDSOTM. A leading dot
    // does not start an extension, hence .hidden stays complete. Each line-break character becomes
    // its own blank, so a CR LF pair gives two.
    const Case kCases[] = {
        // fields, literal text, brackets
        {u"", u""},
        {u"plain text", u"plain text"},
        {u"%artist%", u"Ария"},
        {u"%ARTIST%", u"Ария"},
        {u"%missing%", u""},
        {u"%empty%|", u"|"},
        {u"[%artist% - ]%title%", u"Ария - Улица роз"},
        {u"[%missing% - ]%title%", u"Улица роз"},
        {u"[%empty% - ]x", u"x"},
        {u"[no fields]x", u"x"},
        {u"[%missing%[%artist%]]", u"Ария"},
        {u"[a[%missing%]b]", u""},
        {u"[%track%. [%missing%]]", u"7. "},
        {u"[unclosed %artist%", u"unclosed Ария"},
        {u"stray ] ) , kept", u"stray ] ) , kept"},
        {u"100%%", u"100%"},
        // quoting
        {u"'%artist%'", u"%artist%"},
        {u"'[$if(]'", u"[$if(]"},
        {u"it''s", u"it's"},
        {u"'unclosed %x%", u"unclosed %x%"},
        {u"$left('a,b',3)", u"a,b"},
        // $if family
        {u"$if(%artist%,yes,no)", u"yes"},
        {u"$if(%missing%,yes,no)", u"no"},
        {u"$if(%missing%,yes)", u""},
        {u"$if(literal,yes,no)", u"no"},
        {u"$if2(%missing%,$filepart(%filename%))", u"02 - Street"},
        {u"$if2(%title%,other)", u"Улица роз"},
        {u"$if3(%missing%,%empty%,%track%,last)", u"7"},
        {u"$if3(%missing%,%empty%,last)", u"last"},
        {u"[$if2(%missing%,plain)]x", u"x"},
        // path functions
        {u"$filepart(%filename%)", u"02 - Street"},
        {u"$filepart(a/b/c.tar.gz)", u"c.tar"},
        {u"$filepart(noext)", u"noext"},
        {u"$filepart(C:\\dir.x\\.hidden)", u".hidden"},
        {u"$ext(%filename%)", u"mp3"},
        {u"$ext(C:\\dir.x\\noext)", u""},
        // text functions
        {u"$left(%artist%,2)", u"Ар"},
        {u"$left(abc,10)", u"abc"},
        {u"$left(abc,-1)", u""},
        {u"$right(abcdef,2)", u"ef"},
        {u"$right(abc,x)", u""},
        {u"$upper(%artist% abc é)", u"АРИЯ ABC É"},
        {u"$lower(ЁЖ ABC)", u"ёж abc"},
        {u"$num(%track%,3)", u"007"},
        {u"$num(1234,2)", u"1234"},
        {u"$num(-5,3)", u"-005"},
        {u"$num(abc,2)", u"00"},
        {u"$num(99999999999999999999999999,1)", u"1000000000000000000"},
        {u"$len(%title%)", u"9"},
        {u"$len()", u"[BAD ARGUMENT COUNT]"},
        {u"$repeat(ab,3)", u"ababab"},
        {u"$repeat(ab,0)", u""},
        {u"$abbr(%album%)", u"TDSOTM"},
        {u"$abbr('Symphony No 5 (live)')", u"SN5l"},
        {u"$abbr(a (b))", u"ab)"},
        {u"$abbr(%album%,40)", u"The Dark Side Of The Moon"},
        {u"$abbr(%album%,10)", u"TDSOTM"},
        {u"$UPPER(x)", u"X"},
        // nesting
        {u"$upper($left($filepart(%filename%),2))", u"02"},
        {u"[%artist% - ]$if2(%title%,$filepart(%filename%))", u"Ария - Улица роз"},
        {u"$if($len(%artist%),[$num(%track%,2). ]%title%,?)", u"07. Улица роз"},
        // faults: clear markers, never hidden by brackets
        {u"$nosuch(x)", u"[UNKNOWN FUNCTION]"},
        {u"[$nosuch(x)]", u"[UNKNOWN FUNCTION]"},
        {u"$if(a)", u"[BAD ARGUMENT COUNT]"},
        {u"$left(a,b,c)", u"[BAD ARGUMENT COUNT]"},
        {u"$left", u"[MISSING (]"},
        {u"$left(abc,1", u"[MISSING )]"},
        {u"a%artist", u"a[MISSING %]"},
        {u"cost $ 5", u"cost $ 5"},
        // line breaks from fields become blanks
        {u"%multiline%", u"one  two three"},
    };
    for (const Case &c : kCases) {
        MapFields fields(kTags);
        // Compared in narrowed form first for a legible message. Different non-ASCII letters look
        // alike here, so the exact comparison that follows is still needed.
        EXPECT_EQ(Narrow(FormatTitle(c.format, fields)), Narrow(c.expected))
            << "format: " << Narrow(c.format);
        EXPECT_EQ(FormatTitle(c.format, fields), std::u16string(c.expected))
            << "format: " << Narrow(c.format);
    }
}

// Artist and separator appear together or not at all, and the file name stands in only for the
// title: with artist A and no title, x\f.mp3 gives A - f. With no fields the result is empty.
TEST(TitleFormat, DefaultFormatFallsBackToTheFileName) {
    struct DefaultCase {
        std::map<std::u16string, std::u16string> tags;
        const char16_t *expected;
    };
    const DefaultCase kCases[] = {
        {{{u"artist", u"A"}, {u"title", u"T"}, {u"filename", u"x\\f.mp3"}}, u"A - T"},
        {{{u"title", u"T"}, {u"filename", u"x\\f.mp3"}}, u"T"},
        {{{u"filename", u"x\\f.mp3"}}, u"f"},
        {{{u"artist", u"A"}, {u"filename", u"x\\f.mp3"}}, u"A - f"},
        {{}, u""},
    };
    for (const DefaultCase &c : kCases) {
        MapFields fields(c.tags);
        EXPECT_EQ(FormatTitle(kDefaultTitleFormat, fields), std::u16string(c.expected));
    }
}

TEST(TitleFormat, UnusedBranchesAreNotEvaluated) {
    MapFields fields(kTags);
    (void)FormatTitle(u"$if(%artist%,%title%,%album%)", fields);
    // The condition is asked first and then the chosen branch. album is absent because the other
    // branch was never run.
    EXPECT_EQ(fields.asked, (std::vector<std::u16string>{u"artist", u"title"}));
}

TEST(TitleFormat, HostileFormatsStayBounded) {
    MapFields fields(kTags);
    // Deep nesting stops with a marker instead of exhausting the stack.
    const std::u16string deepBrackets(100000, u'[');
    // The marker replaces the whole output; nothing of the outer levels is kept.
    EXPECT_EQ(FormatTitle(deepBrackets, fields), u"[TOO DEEP]");
    std::u16string deepCalls;
    for (int i = 0; i < 1000; ++i)
        deepCalls = u"$upper(" + deepCalls + u")";
    EXPECT_EQ(FormatTitle(deepCalls, fields), u"[TOO DEEP]");
    std::u16string deepEnough = u"x";
    // Each turn adds one bracket and one call, 64 nested levels in all, which must still be
    // accepted. The %artist% in each turn gives every bracket a value, without which it would be
    // dropped and the leading X lost.
    for (int i = 0; i < 32; ++i)
        deepEnough = u"[$upper(" + deepEnough + u"%artist%)]";
    EXPECT_EQ(FormatTitle(deepEnough, fields).substr(0, 1), u"X");
    // Growth is capped: huge repeats and paddings stay within the limit.
    const std::u16string repeated =
        FormatTitle(u"$repeat($repeat($repeat(%artist%,999999),999999),999999)", fields);
    // Equality shows that the text is cut at the limit and not discarded.
    EXPECT_EQ(repeated.size(), kTitleFormatLimit);
    EXPECT_EQ(FormatTitle(u"$num(1,999999999)", fields).size(), kTitleFormatLimit);
    // The third argument replaces the default limit: ten code units of the repeated abc.
    EXPECT_EQ(FormatTitle(u"$repeat(abc,100)", fields, 10), u"abcabcabca");
    // Cutting never leaves half a surrogate pair.
    MapFields emoji(Tags{{u"e", u"a\U0001F600"}});
    // The text takes three UTF-16 units, one for the letter and two for the emoji. A limit of 2
    // would fall inside the pair, so the cut moves back to 1.
    EXPECT_EQ(FormatTitle(u"%e%", emoji, 2), u"a");
    EXPECT_EQ(FormatTitle(u"$left(%e%,2)", emoji), u"a");
    // A surrogate pair counts as one character here, giving 2 for three code units.
    EXPECT_EQ(FormatTitle(u"$len(%e%)", emoji), u"2");
}

// Apply leaves no trace in the compiled object: the second field set gets its artist although the
// first had none, and a length limit can differ from call to call.
TEST(TitleFormat, CompiledFormatIsReusable) {
    const TitleFormat compiled = TitleFormat::Compile(kDefaultTitleFormat);
    MapFields first(Tags{{u"title", u"One"}});
    MapFields second({{u"artist", u"B"}, {u"title", u"Two"}});
    EXPECT_EQ(compiled.Apply(first), u"One");
    EXPECT_EQ(compiled.Apply(second), u"B - Two");
    EXPECT_EQ(compiled.Apply(second, 3), u"B -");
}

// ---- the service through dispatch ----

// A tag provider that answers from a map and checks every value comes back.
class MapProvider final : public Dispatchable {
public:
    explicit MapProvider(std::map<std::u16string, std::u16string> values)
        : values_(std::move(values)) {}
    // Returns 1 for a request it handled and 0 for an unknown code or unreadable arguments.
    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override {
        if (code == VELMOR_TITLE_TAG_VALUE) {
            const char16_t *field = nullptr;
            Dispatchable *parameters = nullptr;
            if (!DispatchArg(args, count, 0, field) || !DispatchArg(args, count, 1, parameters))
                return 0;
            lastParameters = parameters;
            const auto found = values_.find(field);
            // The pointer refers to text owned by values_, so it stays valid as long as this
            // provider and its map are unchanged.
            const char16_t *value = found == values_.end() ? nullptr : found->second.c_str();
            // Only real values are counted, since a null result lends nothing that would have to
            // be released.
            if (value != nullptr)
                ++outstanding;
            DispatchResult(result, value);
            return 1;
        }
        if (code == VELMOR_TITLE_TAG_RELEASE) {
            --outstanding;
            return 1;
        }
        return 0;
    }
    // Values lent minus values released; zero after a format call means that each one came back.
    int outstanding = 0;
    Dispatchable *lastParameters = nullptr;

private:
    std::map<std::u16string, std::u16string> values_;
};

int32_t CallFormat(Dispatchable &service, const char16_t *format, char16_t *output, int32_t size,
                   Dispatchable *provider, Dispatchable *parameters) {
    // Starts at -1, a length no test expects, so a call that leaves the result unwritten is
    // noticed.
    int32_t written = -1;
    EXPECT_TRUE(DispatchInto(&service, VELMOR_TITLE_FORMAT, &written, format, output, size,
                             provider, parameters));
    return written;
}

TEST(TitleFormatService, FormatsThroughTheTagProvider) {
    TitleFormatService service;
    MapProvider provider({{u"artist", u"Кино"}, {u"title", u"Группа\nкрови"}});
    MapProvider parametersStandIn(Tags{});
    char16_t output[64] = {u'x'};
    // 19 is 4 for the artist, 3 for the separator and 12 for the title, whose line break has
    // become one blank. The terminating zero is not counted.
    EXPECT_EQ(
        CallFormat(service, kDefaultTitleFormat.data(), output, 64, &provider, &parametersStandIn),
        19);
    EXPECT_EQ(std::u16string(output), u"Кино - Группа крови");
    EXPECT_EQ(provider.outstanding, 0);
    EXPECT_EQ(provider.lastParameters, &parametersStandIn);
}

TEST(TitleFormatService, CutsToTheOutputAndSurvivesBadCalls) {
    TitleFormatService service;
    MapProvider provider(Tags{{u"title", u"abcdefgh"}});
    char16_t output[4] = {u'x', u'x', u'x', u'x'};
    // The size includes the terminator, so four units hold three characters.
    EXPECT_EQ(CallFormat(service, u"%title%", output, 4, &provider, nullptr), 3);
    EXPECT_EQ(std::u16string(output), u"abc");
    // The cache must notice a different format.
    EXPECT_EQ(CallFormat(service, u"$right(%title%,2)", output, 4, &provider, nullptr), 2);
    EXPECT_EQ(std::u16string(output), u"gh");
    // No provider: nothing has a value. Null format: empty text.
    EXPECT_EQ(CallFormat(service, u"[%title%]-", output, 4, nullptr, nullptr), 1);
    EXPECT_EQ(CallFormat(service, nullptr, output, 4, &provider, nullptr), 0);
    // Even an empty result is terminated, so text from the previous call does not remain visible.
    EXPECT_EQ(output[0], 0);
    // No output or size: nothing written, nothing read.
    EXPECT_EQ(CallFormat(service, u"%title%", nullptr, 4, &provider, nullptr), 0);
    // A marker that must survive: with size 0 there is no room even for the terminator.
    output[0] = u'z';
    EXPECT_EQ(CallFormat(service, u"%title%", output, 0, &provider, nullptr), 0);
    EXPECT_EQ(output[0], u'z');
    // Too few arguments and unknown codes are refused.
    const char16_t *format = u"x";
    // Sends the format alone, without the four arguments that CallFormat passes after it.
    EXPECT_FALSE(DispatchSend(&service, VELMOR_TITLE_FORMAT, format));
    EXPECT_FALSE(DispatchSend(&service, 11));
}

} // namespace
} // namespace velmor
