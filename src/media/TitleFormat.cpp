// The title-format language: a recursive-descent compiler to a small tree, and its evaluator.
// Every value carries a "found" mark (some field inside had a value); brackets and the $if
// family test that mark, so "[%artist% - ]" disappears when there is no artist.
#include "media/TitleFormat.h"

#include "base/Text.h"
#include "base/ThreadSafety.h"
#include "velmor/TitleFormatApi.h"

#include <algorithm>
#include <array>

namespace velmor {

namespace {

// Compiles a title format into a tree of nodes, evaluates the tree against a source of field
// values, and offers both through a dispatch service. The parser walks the text once and puts a
// marker node in the tree for a fault instead of failing, so a format always compiles to something
// that can be shown. The evaluator walks the tree recursively and collects text together with the
// found mark that brackets and conditions test. The service keeps the last compiled format under a
// lock and evaluates it outside the lock, reading fields from the caller's tag provider.
enum class Kind : uint8_t { Text, Field, Optional, Call };

enum class Fn : uint8_t {
    If,
    If2,
    If3,
    FilePart,
    Ext,
    Left,
    Right,
    Upper,
    Lower,
    Num,
    Len,
    Repeat,
    Abbr
};

// The argument limits are enforced by the parser, so the evaluator indexes arguments up to minArgs
// without checking. A lower minimum here needs a matching check in Evaluator::Call.
struct FunctionSpec {
    std::u16string_view name;
    Fn fn;
    uint8_t minArgs;
    uint8_t maxArgs;
};

// As maxArgs this switches the upper check off; it is not a limit of 255 arguments.
constexpr uint8_t kAnyCount = 255;

constexpr FunctionSpec kFunctions[] = {
    {u"abbr", Fn::Abbr, 1, 2},   {u"ext", Fn::Ext, 1, 1},       {u"filepart", Fn::FilePart, 1, 1},
    {u"if", Fn::If, 2, 3},       {u"if2", Fn::If2, 2, 2},       {u"if3", Fn::If3, 2, kAnyCount},
    {u"left", Fn::Left, 2, 2},   {u"len", Fn::Len, 1, 1},       {u"lower", Fn::Lower, 1, 1},
    {u"num", Fn::Num, 2, 2},     {u"repeat", Fn::Repeat, 2, 2}, {u"right", Fn::Right, 2, 2},
    {u"upper", Fn::Upper, 1, 1},
};

// Marker texts for faults in a format. They count as found, so a bracket never hides them.
constexpr std::u16string_view kUnknownFunction = u"[UNKNOWN FUNCTION]";
constexpr std::u16string_view kBadArgumentCount = u"[BAD ARGUMENT COUNT]";
constexpr std::u16string_view kMissingOpenParen = u"[MISSING (]";
constexpr std::u16string_view kMissingCloseParen = u"[MISSING )]";
constexpr std::u16string_view kMissingPercent = u"[MISSING %]";
constexpr std::u16string_view kTooDeep = u"[TOO DEEP]";

// Nesting of brackets and calls; deeper formats stop with kTooDeep instead of exhausting the stack.
constexpr int kMaxDepth = 64;

// A longer name skips the table search and is reported as unknown.
constexpr std::size_t kMaxFunctionName = 32;

char16_t LowerAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// Digits belong to names, so "$if2(" is read as one name and not as "$if" followed by text.
bool IsNameChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_';
}

// Case mapping for ASCII, Latin-1 and the basic Cyrillic block, the scripts titles of this
// player are written in.
char16_t ToUpper(char16_t c) {
    // Each mapping is one code unit to one, so the length of a text never changes.
    if (c >= u'a' && c <= u'z')
        return char16_t(c - 32);
    // 0xF7 is the division sign, which sits among the letters but has no capital. 0xFF is left out
    // because its capital lies outside Latin-1.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return char16_t(c - 32);
    if (c >= 0x430 && c <= 0x44F)
        return char16_t(c - 32);
    // These letters are 80 below, not 32: U+0451 becomes U+0401.
    if (c >= 0x450 && c <= 0x45F)
        return char16_t(c - 80);
    return c;
}

char16_t ToLower(char16_t c) {
    if (c >= u'A' && c <= u'Z')
        return char16_t(c + 32);
    // 0xD7 is the multiplication sign, skipped for the same reason as 0xF7 in ToUpper.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return char16_t(c + 32);
    if (c >= 0x410 && c <= 0x42F)
        return char16_t(c + 32);
    if (c >= 0x400 && c <= 0x40F)
        return char16_t(c + 80);
    return c;
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

// For a Call, a non-empty text means a fault marker, and fn and args are then unused. A real call
// has empty text.
struct TitleFormat::Node {
    Kind kind = Kind::Text;
    Fn fn = Fn::If;
    std::u16string text;                 // literal text, field name or fault marker
    std::vector<std::vector<Node>> args; // Call: the arguments; Optional: args[0] is the body
};

namespace {

using Node = TitleFormat::Node;
using Sequence = std::vector<Node>;

// Where a sequence stands decides which characters end it; see Stops.
enum class Context { Top, Bracket, Argument };

// Each Parse method for a construct starts with pos_ on its opening character and leaves pos_
// behind what it consumed, so the loop in ParseSequence always advances. A parser serves one
// format, because pos_ is never reset.
class Parser {
public:
    explicit Parser(std::u16string_view source) : src_(source) {}

    // A format nested too deeply is replaced by its marker as a whole: what was parsed of it
    // would only show misleading faults.
    Sequence ParseAll() {
        Sequence all = ParseSequence(Context::Top, 0);
        if (!tooDeep_)
            return all;
        all.clear();
        AppendFault(all, kTooDeep);
        return all;
    }

private:
    // Neighbouring literals are joined into one node: a''b ends up as the single text a'b.
    static void AppendText(Sequence &out, std::u16string_view text) {
        if (text.empty())
            return;
        if (!out.empty() && out.back().kind == Kind::Text) {
            out.back().text.append(text);
            return;
        }
        Node node;
        node.text = std::u16string(text);
        out.push_back(std::move(node));
    }

    // Fault markers are literal text too; they are marked found during evaluation by the
    // Call node they stand in for, so they are kept as calls to no function.
    static void AppendFault(Sequence &out, std::u16string_view marker) {
        Node node;
        node.kind = Kind::Call;
        node.text = std::u16string(marker);
        out.push_back(std::move(node));
    }

    // Only the innermost construct counts. In "$if([a,b],c)" the comma inside the bracket is plain
    // text, so the call has two arguments. At the top level "]", "," and ")" are plain text.
    bool Stops(char16_t c, Context context) const {
        if (context == Context::Bracket)
            return c == u']';
        if (context == Context::Argument)
            return c == u',' || c == u')';
        return false;
    }

    // Returns with pos_ on the stopping character, not past it, or at the end of the source. The
    // caller tells the two apart and consumes the character.
    Sequence ParseSequence(Context context, int depth) {
        Sequence out;
        while (pos_ < src_.size()) {
            const char16_t c = src_[pos_];
            if (Stops(c, context))
                return out;
            switch (c) {
            case u'\'':
                ParseQuoted(out);
                break;
            case u'%':
                ParseField(out);
                break;
            case u'[':
                ParseBracket(out, depth);
                break;
            case u'$':
                ParseCall(out, depth);
                break;
            default: {
                // The first character has already failed all these tests, so at least one
                // character is taken and the outer loop cannot stall.
                const std::size_t start = pos_;
                while (pos_ < src_.size()) {
                    const char16_t d = src_[pos_];
                    if (d == u'\'' || d == u'%' || d == u'[' || d == u'$' || Stops(d, context))
                        break;
                    ++pos_;
                }
                AppendText(out, src_.substr(start, pos_ - start));
                break;
            }
            }
        }
        return out;
    }

    // 'text' is literal; '' is one quote; an unclosed quote runs to the end.
    void ParseQuoted(Sequence &out) {
        ++pos_;
        if (pos_ < src_.size() && src_[pos_] == u'\'') {
            ++pos_;
            AppendText(out, u"'");
            return;
        }
        const std::size_t end = src_.find(u'\'', pos_);
        const std::size_t stop = end == std::u16string_view::npos ? src_.size() : end;
        AppendText(out, src_.substr(pos_, stop - pos_));
        pos_ = end == std::u16string_view::npos ? src_.size() : end + 1;
    }

    // %name%; %% is a literal percent sign.
    void ParseField(Sequence &out) {
        // Everything up to the next percent sign is the name, including quotes and brackets.
        const std::size_t end = src_.find(u'%', pos_ + 1);
        // Without a closing percent sign the rest of the format is dropped and only the marker
        // stands for it.
        if (end == std::u16string_view::npos) {
            AppendFault(out, kMissingPercent);
            pos_ = src_.size();
            return;
        }
        const std::u16string_view name = src_.substr(pos_ + 1, end - pos_ - 1);
        pos_ = end + 1;
        if (name.empty()) {
            AppendText(out, u"%");
            return;
        }
        Node node;
        node.kind = Kind::Field;
        node.text.reserve(name.size());
        // Names are lowered here once, so field sources are asked for "artist" whether the format
        // says %Artist% or %ARTIST%.
        for (const char16_t ch : name)
            node.text.push_back(LowerAscii(ch));
        out.push_back(std::move(node));
    }

    // Moving pos_ to the end makes all enclosing sequences return at once. Depth counts from 0 at
    // the top, so 64 nested levels are accepted and the 65th is refused.
    bool TooDeep(Sequence &out, int depth) {
        if (depth < kMaxDepth)
            return false;
        AppendFault(out, kTooDeep);
        tooDeep_ = true;
        pos_ = src_.size();
        return true;
    }

    // [ ... ]; an unclosed bracket closes at the end of the format.
    void ParseBracket(Sequence &out, int depth) {
        if (TooDeep(out, depth))
            return;
        ++pos_;
        Node node;
        node.kind = Kind::Optional;
        node.args.push_back(ParseSequence(Context::Bracket, depth + 1));
        if (pos_ < src_.size())
            ++pos_; // the ']'
        out.push_back(std::move(node));
    }

    // The arguments are parsed before the name is looked up, so a call to an unknown function is
    // consumed whole: "$foo(a,b)x" shows the marker followed by "x".
    void ParseCall(Sequence &out, int depth) {
        const std::size_t nameStart = pos_ + 1;
        std::size_t nameEnd = nameStart;
        while (nameEnd < src_.size() && IsNameChar(src_[nameEnd]))
            ++nameEnd;
        // A dollar sign with no name after it is literal, as in "$ 5".
        if (nameEnd == nameStart) {
            ++pos_;
            AppendText(out, u"$");
            return;
        }
        pos_ = nameEnd;
        // Only the name is skipped; parsing goes on right after it, so "$if x" shows the marker
        // and then " x".
        if (pos_ >= src_.size() || src_[pos_] != u'(') {
            AppendFault(out, kMissingOpenParen);
            return;
        }
        if (TooDeep(out, depth))
            return;
        ++pos_;
        Node node;
        node.kind = Kind::Call;
        bool closed = false;
        // "()" means no arguments. Left to the loop below it would count as one empty argument,
        // and "$len()" would pass the count check.
        if (pos_ < src_.size() && src_[pos_] == u')') {
            ++pos_;
            closed = true;
        }
        // ParseSequence stops on a comma, on ")" or at the end. A comma leads to another round, so
        // "$if2(a,)" has two arguments, the second one empty.
        while (!closed) {
            node.args.push_back(ParseSequence(Context::Argument, depth + 1));
            if (pos_ >= src_.size())
                break;
            closed = src_[pos_] == u')';
            ++pos_;
        }
        // The arguments parsed so far are thrown away; the marker replaces the whole call.
        if (!closed) {
            AppendFault(out, kMissingCloseParen);
            return;
        }
        const std::u16string_view name = src_.substr(nameStart, nameEnd - nameStart);
        const FunctionSpec *spec = nullptr;
        if (name.size() <= kMaxFunctionName) {
            for (const FunctionSpec &candidate : kFunctions)
                if (EqualsNoCase(candidate.name, name))
                    spec = &candidate;
        }
        if (spec == nullptr) {
            AppendFault(out, kUnknownFunction);
            return;
        }
        const std::size_t count = node.args.size();
        if (count < spec->minArgs || (spec->maxArgs != kAnyCount && count > spec->maxArgs)) {
            AppendFault(out, kBadArgumentCount);
            return;
        }
        node.fn = spec->fn;
        out.push_back(std::move(node));
    }

    // Only a view: the source must outlive the parser. The nodes hold copies and do not depend on
    // it.
    std::u16string_view src_;
    std::size_t pos_ = 0;
    bool tooDeep_ = false;
};

// The mark is separate from the text: literal text leaves it false, and a value can be found and
// still be empty, as $ext gives for a found path without an extension.
struct Value {
    std::u16string text;
    bool found = false;
};

// The file name without folder: the text after the last backslash or slash.
std::u16string_view NamePart(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// Leading optional sign and decimal digits; anything else ends the number. Clamped, never
// overflowing.
int64_t ParseInteger(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Far enough below the int64_t limit that neither the next digit nor the negation can
    // overflow. Once reached, the value stays there.
    constexpr int64_t kMax = 1'000'000'000'000'000'000LL;
    int64_t value = 0;
    // Stops at the first other character, so "7/12" gives 7 and a text without leading digits
    // gives 0.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = value >= kMax / 10 ? kMax : value * 10 + (text[i] - u'0');
    return negative ? -value : value;
}

std::u16string Decimal(uint64_t value) {
    // The largest uint64_t has 20 digits, so 24 places are enough. The digits are collected from
    // the last to the first and reversed below.
    std::array<char16_t, 24> digits{};
    std::size_t n = 0;
    // The body runs at least once, so zero gives "0" and not an empty text.
    do {
        digits[n++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    std::u16string out;
    while (n > 0)
        out.push_back(digits[--n]);
    return out;
}

// Anything beyond ASCII counts as part of a word, including both halves of a surrogate pair.
bool IsWordChar(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
           c >= 0x80;
}

// The first letter of each word; a word of digits stays whole ("Symphony No 5" -> "SN5").
std::u16string Abbreviate(std::u16string_view text) {
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && !IsWordChar(text[i]))
            ++i;
        const std::size_t start = i;
        // A word begins at a letter or digit but ends only at a space, so "AC/DC Live" gives "AL"
        // and "(Live)" gives "L".
        while (i < text.size() && text[i] != u' ')
            ++i;
        // Happens only when nothing but separators was left, and then the outer loop ends as well.
        if (start >= i)
            continue;
        const std::u16string_view word = text.substr(start, i - start);
        const bool digits = std::all_of(word.begin(), word.end(),
                                        [](char16_t c) { return c >= u'0' && c <= u'9'; });
        if (digits) {
            out.append(word);
        } else {
            out.push_back(word[0]);
            // A first letter outside the basic plane takes two units, and half of it would be
            // invalid text.
            if (IsHighSurrogate(word[0]) && word.size() > 1)
                out.push_back(word[1]);
        }
    }
    return out;
}

// Recursion here follows the nesting of the tree, which the parser has bounded by kMaxDepth. The
// limit applies to each collected value, not just to the final one.
class Evaluator {
public:
    Evaluator(TitleFields &fields, std::size_t limit) : fields_(fields), limit_(limit) {}

    // Appends to a value the caller already holds, so marks found in seq carry over to it.
    // Evaluate starts a fresh value instead, for results that may be thrown away.
    void Run(const std::vector<Node> &seq, Value &out) {
        for (const Node &node : seq)
            One(node, out);
    }

    Value Evaluate(const std::vector<Node> &seq) {
        Value value;
        Run(seq, value);
        return value;
    }

private:
    // Text beyond the limit is dropped silently. The cut may split a surrogate pair.
    void Append(Value &out, std::u16string_view text) {
        if (out.text.size() >= limit_)
            return;
        out.text.append(text.substr(0, limit_ - out.text.size()));
    }

    void Merge(Value &out, const Value &part) {
        Append(out, part.text);
        out.found = out.found || part.found;
    }

    // Evaluates an argument as a count from 0 to limit_; negative or non-numeric text is 0. Its
    // found mark is discarded, so a field used only as a count does not make the result found.
    std::size_t Count(const std::vector<Node> &arg) {
        const int64_t n = ParseInteger(Evaluate(arg).text);
        return n <= 0 ? 0 : static_cast<std::size_t>(std::min<int64_t>(n, int64_t(limit_)));
    }

    void One(const Node &node, Value &out) {
        switch (node.kind) {
        case Kind::Text:
            Append(out, node.text);
            return;
        case Kind::Field: {
            const std::optional<std::u16string> value = fields_.Field(node.text);
            // An empty field counts as missing, so brackets and $if treat both alike.
            if (value && !value->empty()) {
                Append(out, *value);
                out.found = true;
            }
            return;
        }
        case Kind::Optional: {
            // Evaluated on its own so that its text can be dropped when no field inside had a
            // value. A bracket with only literal text therefore never shows.
            const Value inner = Evaluate(node.args[0]);
            if (inner.found)
                Merge(out, inner);
            return;
        }
        case Kind::Call:
            if (!node.text.empty()) { // a fault marker
                Append(out, node.text);
                out.found = true;
                return;
            }
            Call(node, out);
            return;
        }
    }

    void Call(const Node &node, Value &out) {
        const auto &args = node.args;
        switch (node.fn) {
        // The condition adds neither text nor mark; only the chosen branch does. "$if(%artist%,x)"
        // thus yields "x" not found, and a bracket around it would hide it.
        case Fn::If: {
            if (Evaluate(args[0]).found)
                Run(args[1], out);
            else if (args.size() > 2)
                Run(args[2], out);
            return;
        }
        case Fn::If2: {
            // Kept in a value so that the first argument is evaluated once, both for the test and
            // for the output.
            Value first = Evaluate(args[0]);
            if (first.found)
                Merge(out, first);
            else
                Run(args[1], out);
            return;
        }
        case Fn::If3: {
            // The last argument is left out of the loop because it is the fallback and is used
            // whether found or not.
            for (std::size_t i = 0; i + 1 < args.size(); ++i) {
                Value candidate = Evaluate(args[i]);
                if (candidate.found) {
                    Merge(out, candidate);
                    return;
                }
            }
            Run(args.back(), out);
            return;
        }
        case Fn::FilePart:
        case Fn::Ext: {
            Value path = Evaluate(args[0]);
            // This views path.text, so each branch below builds a separate string before assigning
            // it back.
            const std::u16string_view name = NamePart(path.text);
            const std::size_t dot = name.rfind(u'.');
            // A dot at the very start is part of the name: ".profile" has no extension, while
            // "a.b.mp3" splits into "a.b" and "mp3".
            const bool hasExt = dot != std::u16string_view::npos && dot > 0;
            if (node.fn == Fn::FilePart)
                path.text = std::u16string(hasExt ? name.substr(0, dot) : name);
            else
                path.text = hasExt ? std::u16string(name.substr(dot + 1)) : std::u16string();
            Merge(out, path);
            return;
        }
        case Fn::Left:
        case Fn::Right: {
            Value text = Evaluate(args[0]);
            // The count is in UTF-16 units and is capped at the length, so resize never pads and
            // the subtraction below cannot wrap.
            const std::size_t n = std::min(Count(args[1]), text.text.size());
            if (node.fn == Fn::Left) {
                text.text.resize(n);
                // If the cut fell inside a surrogate pair the leftover half is removed, so the
                // result may be one unit shorter than asked.
                if (!text.text.empty() && IsHighSurrogate(text.text.back()))
                    text.text.pop_back();
            } else {
                text.text.erase(0, text.text.size() - n);
                if (!text.text.empty() && IsLowSurrogate(text.text.front()))
                    text.text.erase(0, 1);
            }
            Merge(out, text);
            return;
        }
        case Fn::Upper:
        case Fn::Lower: {
            Value text = Evaluate(args[0]);
            for (char16_t &c : text.text)
                c = node.fn == Fn::Upper ? ToUpper(c) : ToLower(c);
            Merge(out, text);
            return;
        }
        // Pads with zeros to a width that does not count the sign: 7 at width 2 gives "07", -5 at
        // width 3 gives "-005". A missing field gives zeros without the found mark, so a
        // surrounding bracket still hides them.
        case Fn::Num: {
            Value number = Evaluate(args[0]);
            const int64_t value = ParseInteger(number.text);
            const std::size_t width = Count(args[1]);
            std::u16string digits = Decimal(static_cast<uint64_t>(value < 0 ? -value : value));
            std::u16string text = value < 0 ? u"-" : u"";
            if (digits.size() < width)
                text.append(std::min(width, limit_) - digits.size(), u'0');
            text.append(digits);
            number.text = std::move(text);
            Merge(out, number);
            return;
        }
        case Fn::Len: {
            Value text = Evaluate(args[0]);
            // Each surrogate pair counts as one character, so its second half is subtracted: four
            // units with one pair give 3.
            const std::size_t pairs = static_cast<std::size_t>(
                std::count_if(text.text.begin(), text.text.end(), IsLowSurrogate));
            text.text = Decimal(text.text.size() - pairs);
            Merge(out, text);
            return;
        }
        case Fn::Repeat: {
            const Value text = Evaluate(args[0]);
            const std::size_t times = Count(args[1]);
            // Testing the output length ends the loop once nothing more fits, and an empty text
            // skips it however large the count is.
            for (std::size_t i = 0; i < times && !text.text.empty() && out.text.size() < limit_;
                 ++i)
                Append(out, text.text);
            // The mark is taken over even when the count is 0, so a found text repeated zero times
            // still counts as found.
            out.found = out.found || text.found;
            return;
        }
        case Fn::Abbr: {
            Value text = Evaluate(args[0]);
            // With a second argument, a text of at most that length stays whole. At 10, "Blue
            // Train" (10 units) is kept and "Kind of Blue" (12) becomes "KoB".
            const bool shortEnough = args.size() > 1 && text.text.size() <= Count(args[1]);
            if (!shortEnough)
                text.text = Abbreviate(text.text);
            Merge(out, text);
            return;
        }
        }
    }

    TitleFields &fields_;
    std::size_t limit_;
};

} // namespace

// A default-constructed format has an empty list, so Apply gives an empty text. Moving from a
// format takes its list away, and it must not be applied afterwards.
TitleFormat::TitleFormat() : nodes_(std::make_unique<std::vector<Node>>()) {}
TitleFormat::TitleFormat(TitleFormat &&) noexcept = default;
TitleFormat &TitleFormat::operator=(TitleFormat &&) noexcept = default;
TitleFormat::~TitleFormat() = default;

// Never reports failure: faults become marker nodes. The input is cut to kTitleFormatLimit first,
// and the result keeps no reference to format.
TitleFormat TitleFormat::Compile(std::u16string_view format) {
    TitleFormat compiled;
    *compiled.nodes_ = Parser(CutUtf16(format, kTitleFormatLimit)).ParseAll();
    return compiled;
}

std::u16string TitleFormat::Apply(TitleFields &fields, std::size_t limit) const {
    limit = std::min(limit, kTitleFormatLimit);
    // Inner values keep the full length ("$right(%title%,2)" needs the whole title); only the
    // result is cut to the caller's limit.
    Evaluator evaluator(fields, kTitleFormatLimit);
    std::u16string text = evaluator.Evaluate(*nodes_).text;
    if (text.size() > limit)
        text.resize(limit);
    // Never end in half a pair, whether the cut or the input made it.
    while (!text.empty() && IsHighSurrogate(text.back()))
        text.pop_back();
    // Covers line breaks from field values and from the format itself. It replaces unit for unit,
    // so the length set above still holds.
    BlankLineBreaks(text);
    return text;
}

// Compiles on each call; to format many titles with one format, keep a compiled TitleFormat.
std::u16string FormatTitle(std::u16string_view format, TitleFields &fields, std::size_t limit) {
    return TitleFormat::Compile(format).Apply(fields, limit);
}

void BlankLineBreaks(std::u16string &text) {
    for (char16_t &c : text)
        if (c == u'\r' || c == u'\n')
            c = u' ';
}

void BlankLineBreaks(char16_t *text) {
    for (; text != nullptr && *text != 0; ++text)
        if (*text == u'\r' || *text == u'\n')
            *text = u' ';
}

// Works byte by byte, which also suits UTF-8, where these two values never occur inside a longer
// sequence.
void BlankLineBreaks(char *text) {
    for (; text != nullptr && *text != 0; ++text)
        if (*text == '\r' || *text == '\n')
            *text = ' ';
}

// ---- the service ----

namespace {

// Longest value read from a tag provider; a provider's text without terminator stops here.
constexpr std::size_t kMaxProviderValue = 65536;

// Reads each field from the provider on request and caches nothing. Without a provider all fields
// are missing, so only literals and fallbacks show.
class ProviderFields final : public TitleFields {
public:
    ProviderFields(Dispatchable *provider, Dispatchable *parameters)
        : provider_(provider), parameters_(parameters) {}

    std::optional<std::u16string> Field(std::u16string_view name) override {
        if (provider_ == nullptr)
            return std::nullopt;
        // The view need not end in a zero, and the provider gets a plain pointer, so a terminated
        // copy is made that lives through the call.
        const std::u16string field(name);
        const char16_t *fieldText = field.c_str();
        const char16_t *value = nullptr;
        // The release message below is sent only for a value that was actually delivered.
        if (!DispatchInto(provider_, VELMOR_TITLE_TAG_VALUE, &value, fieldText, parameters_) ||
            value == nullptr)
            return std::nullopt;
        std::size_t length = 0;
        while (length < kMaxProviderValue && value[length] != 0)
            ++length;
        // Copied before the release, after which the provider's pointer must no longer be read.
        std::u16string text(value, length);
        (void)DispatchSend(provider_, VELMOR_TITLE_TAG_RELEASE, value);
        return text;
    }

private:
    Dispatchable *provider_;
    Dispatchable *parameters_;
};

} // namespace

// Holds one entry, so switching between two formats compiles on every switch.
struct TitleFormatService::Cache {
    Mutex lock;
    std::u16string source VELMOR_GUARDED_BY(lock);
    std::shared_ptr<const TitleFormat> compiled VELMOR_GUARDED_BY(lock);
};

TitleFormatService::TitleFormatService() : cache_(std::make_unique<Cache>()) {}
TitleFormatService::~TitleFormatService() = default;

// Returns the length written without the terminator. The output is emptied before anything else
// can fail, so each return after that leaves a terminated string.
int32_t TitleFormatService::Format(const char16_t *format, char16_t *output, int32_t outputSize,
                                   Dispatchable *tagProvider, Dispatchable *parameters) {
    if (output == nullptr || outputSize <= 0)
        return 0;
    output[0] = 0;
    if (format == nullptr)
        return 0;
    std::size_t length = 0;
    // Stops at the length Compile would cut to, so a format without terminator is not read past
    // that limit.
    while (length < kTitleFormatLimit && format[length] != 0)
        ++length;
    const std::u16string_view source(format, length);
    std::shared_ptr<const TitleFormat> compiled;
    {
        // Applied outside the lock: a tag provider may format titles of its own.
        MutexLock guard(cache_->lock);
        // The null test matters for an empty format: it equals the initial empty source, though
        // nothing has been compiled yet.
        if (!cache_->compiled || cache_->source != source) {
            cache_->compiled = std::make_shared<const TitleFormat>(TitleFormat::Compile(source));
            cache_->source = std::u16string(source);
        }
        // Sharing ownership keeps this tree alive while it is applied, even if another thread
        // replaces the cache entry meanwhile.
        compiled = cache_->compiled;
    }
    ProviderFields fields(tagProvider, parameters);
    // One unit is kept for the terminator: a size of 10 allows 9 units of text, and a size of 1
    // gives an empty string. Apply never exceeds its limit, so the copy fits.
    const std::u16string text = compiled->Apply(fields, static_cast<std::size_t>(outputSize) - 1);
    std::copy(text.begin(), text.end(), output);
    output[text.size()] = 0;
    return static_cast<int32_t>(text.size());
}

// Returns 1 when the message was handled and 0 for another code or when one of the first three
// arguments cannot be read; the title's length goes into result.
int32_t TitleFormatService::dispatch(int32_t code, void *result, void **args, int32_t count) {
    if (code != VELMOR_TITLE_FORMAT)
        return 0;
    const char16_t *format = nullptr;
    char16_t *output = nullptr;
    int32_t outputSize = 0;
    if (!DispatchArg(args, count, 0, format) || !DispatchArg(args, count, 1, output) ||
        !DispatchArg(args, count, 2, outputSize))
        return 0;
    // Both are optional, so the results of reading them are ignored and they stay null unless
    // read.
    Dispatchable *provider = nullptr;
    Dispatchable *parameters = nullptr;
    (void)DispatchArg(args, count, 3, provider);
    (void)DispatchArg(args, count, 4, parameters);
    try {
        DispatchResult(result, Format(format, output, outputSize, provider, parameters));
    } catch (...) {
        // Out of memory: an empty title rather than an exception through the table.
        if (output != nullptr && outputSize > 0)
            output[0] = 0;
        DispatchResult(result, int32_t{0});
    }
    return 1;
}

} // namespace velmor
