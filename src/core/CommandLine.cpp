// The command-line parser and the entry tokenizer: pure text processing; the Win32 side runs
// the actions.
#include "core/CommandLine.h"

#include "core/PathsIni.h"
#include "base/Text.h"
#include "platform/CodePage.h"

#include <climits>

namespace velmor {
namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// The kind decides what may follow the name: "/NEWER" is not /NEW, but "/WATCHERx" still counts as
// /WATCHER.
enum class SwitchKind {
    Word,   // name followed by a blank or the end
    Prefix, // any token beginning with the name
};

enum class SwitchId {
    Embedding,
    Help,
    New,
    Reg,
    NoReg,
    Unreg,
    Add,
    Bookmark,
    Config,
    IniDir,
    M3uDir,
    Class,
    DelM3u,
    Close,
    Kill,
    Return,
    Burn,
    DoReg,
    Watcher,
};

// A new switch needs an enumerator, a row in kSwitches and a case in ParseCommandLine, where the
// id selects the action.
struct SwitchRow {
    std::u16string_view name;
    SwitchKind kind;
    SwitchId id;
};

// In the order they are tested for each token.
constexpr SwitchRow kSwitches[] = {
    {u"-embedding", SwitchKind::Word, SwitchId::Embedding},
    {u"/?", SwitchKind::Word, SwitchId::Help},
    {u"/NEW", SwitchKind::Word, SwitchId::New},
    {u"/REG=", SwitchKind::Prefix, SwitchId::Reg},
    {u"/NOREG", SwitchKind::Word, SwitchId::NoReg},
    {u"/UNREG", SwitchKind::Word, SwitchId::Unreg},
    {u"/ADD", SwitchKind::Word, SwitchId::Add},
    {u"/BOOKMARK", SwitchKind::Word, SwitchId::Bookmark},
    {u"/CONFIG=", SwitchKind::Prefix, SwitchId::Config},
    {u"/INIDIR=", SwitchKind::Prefix, SwitchId::IniDir},
    {u"/M3UDIR=", SwitchKind::Prefix, SwitchId::M3uDir},
    {u"/CLASS=", SwitchKind::Prefix, SwitchId::Class},
    {u"/DELM3U", SwitchKind::Word, SwitchId::DelM3u},
    {u"/CLOSE", SwitchKind::Word, SwitchId::Close},
    {u"/KILL", SwitchKind::Word, SwitchId::Kill},
    {u"/RETURN=", SwitchKind::Prefix, SwitchId::Return},
    {u"/BURN=", SwitchKind::Prefix, SwitchId::Burn},
    {u"/DOREG", SwitchKind::Word, SwitchId::DoReg},
    {u"/WATCHER", SwitchKind::Prefix, SwitchId::Watcher},
};

struct RegisterLetter {
    char16_t letter;
    RegisterFlags bit;
};

constexpr RegisterLetter kRegisterLetters[] = {
    {u'A', kRegAudio},          {u'V', kRegVideo},       {u'C', kRegCdPlayer},
    {u'N', kRegSetupNextStart}, {u'D', kRegFolderVerbs}, {u'L', kRegPlaylistTypes},
    {u'S', kRegSetupNow},
};

// Despite its name, token is the whole rest of the command line, so a word switch is checked by
// looking at the character after its name. That index is valid because the text starts with the
// name and is not equal to it in length. The result points into the static table.
const SwitchRow *MatchSwitch(std::u16string_view token) {
    for (const SwitchRow &row : kSwitches) {
        if (!StartsWithNoCase(token, row.name))
            continue;
        if (row.kind == SwitchKind::Prefix || token.size() == row.name.size() ||
            IsBlank(token[row.name.size()]))
            return &row;
    }
    return nullptr;
}

std::size_t SkipBlanks(std::u16string_view text, std::size_t pos) {
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    return pos;
}

// Moves past the rest of a token: up to the first blank outside double quotes.
std::size_t SkipToken(std::u16string_view text, std::size_t pos) {
    // An opening quote without a partner hides all later blanks, so the token then runs to the end
    // of text.
    bool quoted = false;
    for (; pos < text.size(); ++pos) {
        if (text[pos] == u'"')
            quoted = !quoted;
        else if (!quoted && IsBlank(text[pos]))
            break;
    }
    return pos;
}

// A switch argument: blanks skipped, then up to the first blank outside double quotes, quotes
// dropped, at most cap characters kept (the rest is still consumed).
std::u16string ReadArgument(std::u16string_view text, std::size_t &pos, std::size_t cap) {
    // Because blanks are skipped first, "/CONFIG= my.ini" reads the same as "/CONFIG=my.ini". On
    // return pos stands at the blank that ended the argument or at the end of text, ready for the
    // next token.
    pos = SkipBlanks(text, pos);
    std::u16string arg;
    bool quoted = false;
    for (; pos < text.size(); ++pos) {
        const char16_t c = text[pos];
        // Quotes toggle anywhere in the argument, not only at its ends: C:\"My Music"\a.mp3
        // becomes C:\My Music\a.mp3.
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && IsBlank(c))
            break;
        if (arg.size() < cap)
            arg.push_back(c);
    }
    // Never leave half a surrogate pair at the cut.
    arg.resize(CutUtf16(arg, cap).size());
    return arg;
}

// Optional sign and decimal digits; anything else ends the number. Saturates at the int range.
int ParseDecimal(std::u16string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // Clamping after each digit keeps the next multiplication by ten far inside long long,
        // however many digits follow. The ceiling is INT_MAX + 1 and not INT_MAX so that
        // "-2147483648" comes out exactly; the positive case is brought down to INT_MAX below.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// Starting from kRegRequested keeps the result nonzero for a bare /REG=. Letters match in upper
// case only and unknown ones are ignored: "AV" gives 1 + 2 + 4 = 7, "av" gives 1.
RegisterFlags ParseRegisterLetters(std::u16string_view letters) {
    RegisterFlags flags = kRegRequested;
    for (const char16_t c : letters) {
        for (const RegisterLetter &row : kRegisterLetters) {
            if (row.letter == c)
                flags |= row.bit;
        }
    }
    return flags;
}

std::string CutBytes(std::string text, std::size_t max) {
    if (text.size() > max)
        text.resize(max);
    return text;
}

} // namespace

// The result is a view into commandLine. For "C:\My Apps\velmor.exe" in quotes followed by /NEW,
// it begins at /NEW, since the blank inside the quotes does not end the name.
std::u16string_view SkipProgramName(std::u16string_view commandLine) {
    const std::size_t end = SkipToken(commandLine, 0);
    return commandLine.substr(SkipBlanks(commandLine, end));
}

// Each turn of the loop handles one token and either returns or moves pos forward, so it must end.
// For "/ADD /CONFIG=a.ini x.mp3 /NEW" it sets addMode and iniFile, leaves "x.mp3 /NEW" in
// remaining and "/ADD /CONFIG=a.ini " in restartSwitches. The /NEW is not read as a switch,
// because the first entry ends the parse. Options set before an action switch stay in the result.
CommandLineResult ParseCommandLine(std::u16string_view text) {
    CommandLineResult result;
    StartupOptions &options = result.options;
    PathOverrides &overrides = result.overrides;
    std::size_t pos = 0;
    for (;;) {
        pos = SkipBlanks(text, pos);
        if (pos >= text.size())
            return result;
        const std::size_t start = pos;
        const std::u16string_view token = text.substr(pos);
        const SwitchRow *row = MatchSwitch(token);
        if (!row) {
            // Tested only after the table, because -embedding is a switch without a slash. A
            // quoted path begins with the quote and so ends the parse here as well.
            if (token.front() != u'/') {
                result.remaining = std::u16string(token);
                return result;
            }
            // The unknown token is skipped whole, quoted blanks included, and is not copied to
            // restartSwitches.
            pos = SkipToken(text, pos);
            continue;
        }
        pos += row->name.size();
        switch (row->id) {
        // Recognised but without effect. If it had no row in the table, the missing slash would
        // make it the start of the remaining text.
        case SwitchId::Embedding:
            break;
        case SwitchId::Help:
            result.action = CommandAction::Help;
            return result;
        case SwitchId::New:
            options.newInstance = true;
            break;
        case SwitchId::Reg:
            // Assigned, not combined: a later /REG= replaces the letters of an earlier one.
            options.registerFlags = ParseRegisterLetters(ReadArgument(text, pos, kArgumentMax));
            break;
        case SwitchId::NoReg:
            options.skipSetup = true;
            break;
        case SwitchId::Unreg:
            result.action = CommandAction::Unreg;
            return result;
        case SwitchId::Add:
            options.addMode = true;
            break;
        case SwitchId::Bookmark:
            options.bookmarkMode = true;
            break;
        case SwitchId::Config: {
            // An empty argument names no file: the default stays.
            const std::u16string arg = ReadArgument(text, pos, kArgumentMax);
            // Cut twice because one UTF-16 unit may become more than one ANSI byte: the first cut
            // keeps surrogate pairs whole, the second holds the byte limit.
            if (!arg.empty())
                overrides.iniFile = CutBytes(WideToAnsi(CutUtf16(arg, kIniFileMax)), kIniFileMax);
            break;
        }
        case SwitchId::IniDir: {
            std::string dir = TrimDirectory(WideToAnsi(ReadArgument(text, pos, kArgumentMax)));
            // An argument that is empty after trimming leaves the override unset, so
            // DeriveAppPaths goes on to paths.ini and then to the program directory.
            if (!dir.empty())
                overrides.iniDir = std::move(dir);
            break;
        }
        case SwitchId::M3uDir: {
            std::u16string dir = TrimDirectory(ReadArgument(text, pos, kArgumentMax));
            if (!dir.empty())
                overrides.m3uDir = std::move(dir);
            break;
        }
        case SwitchId::Class: {
            const std::u16string arg = ReadArgument(text, pos, kArgumentMax);
            if (!arg.empty())
                overrides.className = std::u16string(CutUtf16(arg, kClassNameMax));
            break;
        }
        case SwitchId::DelM3u:
            result.action = CommandAction::DelM3u;
            return result;
        case SwitchId::Close:
            result.action = CommandAction::Close;
            return result;
        case SwitchId::Kill:
            result.action = CommandAction::Kill;
            return result;
        case SwitchId::Return:
            result.action = CommandAction::Return;
            result.returnCode = ParseDecimal(ReadArgument(text, pos, kReturnArgumentMax));
            return result;
        case SwitchId::Burn:
            result.action = CommandAction::Burn;
            // The quotes are gone by now, so a playlist path with blanks can be quoted on the
            // command line and still reach ParseBurnArgument as plain text.
            result.argument = ReadArgument(text, pos, kArgumentMax);
            return result;
        case SwitchId::DoReg:
            result.action = CommandAction::DoReg;
            return result;
        case SwitchId::Watcher:
            // Steps over the one character after the name, such as "=" or a blank, whatever it is.
            if (pos < text.size())
                ++pos;
            (void)ReadArgument(text, pos, kWatcherArgumentMax);
            result.action = CommandAction::Watcher;
            return result;
        }
        pos = SkipToken(text, pos);
        if (row->id != SwitchId::New && row->id != SwitchId::Reg &&
            row->id != SwitchId::Embedding) {
            // Copied from the original text, quotes included. If /INIDIR="D:\My Ini" lost its
            // quotes, the next parse would end the argument at the blank.
            result.restartSwitches.append(text.substr(start, pos - start));
            result.restartSwitches.push_back(u' ');
        }
    }
}

std::vector<std::u16string> SplitEntries(std::u16string_view remaining) {
    const std::u16string_view text = remaining;
    std::vector<std::u16string> entries;
    std::size_t pos = 0;
    for (;;) {
        pos = SkipBlanks(text, pos);
        if (pos >= text.size())
            return entries;
        // With the whole text length as cap nothing is cut, so the test below sees the true length
        // and can drop an overlong entry instead of keeping a shortened path.
        std::u16string entry = ReadArgument(text, pos, text.size());
        if (!entry.empty() && entry.size() <= kEntryMax)
            entries.push_back(std::move(entry));
    }
}

// The switch and its blank take 10 characters, so the form is at most 269 long. ParseBookmarkForm
// reads the path back from that same offset.
std::u16string FormatBookmarkForm(std::u16string_view remaining) {
    std::u16string form = u"/BOOKMARK ";
    form += CutUtf16(remaining, 259);
    return form;
}

std::optional<std::u16string> ParseBookmarkForm(std::u16string_view text) {
    constexpr std::u16string_view kSwitch = u"/BOOKMARK";
    if (!StartsWithNoCase(text, kSwitch))
        return std::nullopt;
    // The character after the switch is skipped without being looked at. Text with nothing beyond
    // it gives an empty path, not nullopt, so callers must tell the two apart.
    std::u16string_view path =
        text.size() > kSwitch.size() + 1 ? text.substr(kSwitch.size() + 1) : std::u16string_view{};
    if (!path.empty() && path.front() == u'"') {
        path.remove_prefix(1);
        // With no closing quote, find returns npos and substr keeps everything. An unquoted path
        // is not split at blanks: "/BOOKMARK C:\a b.mp3" gives "C:\a b.mp3".
        path = path.substr(0, path.find(u'"'));
    }
    return std::u16string(CutUtf16(path, kBookmarkPathMax));
}

// "d,C:\a,b.m3u,1234" gives drive 'D', playlist "C:\a,b.m3u" and window 1234. The first fault
// found sets result and returns, with the fields read before it already filled in.
BurnRequest ParseBurnArgument(std::string_view ansiArgument) {
    BurnRequest request;
    if (ansiArgument.empty()) {
        request.result = kBurnBadCommandLine;
        return request;
    }
    char drive = ansiArgument.front();
    if (drive >= 'a' && drive <= 'z')
        drive = static_cast<char>(drive - 'a' + 'A');
    if (drive < 'A' || drive > 'Z') {
        request.result = kBurnBadDrive;
        return request;
    }
    request.drive = drive;
    // Drops the drive letter and the character after it, which is not checked. An argument of one
    // or two characters leaves nothing here and ends as kBurnBadPlaylistPath.
    const std::string_view rest =
        ansiArgument.size() > 2 ? ansiArgument.substr(2) : std::string_view{};
    // The last comma is the divider, so a playlist path may itself contain commas.
    const std::size_t comma = rest.rfind(',');
    if (comma == std::string_view::npos) {
        request.result = kBurnBadPlaylistPath;
        return request;
    }
    request.playlist = AnsiToWide(rest.substr(0, comma));
    if (request.playlist.empty()) {
        request.result = kBurnBadPlaylistPath;
        return request;
    }
    std::uintptr_t window = 0;
    // Reading stops at the first character that is not a digit; with no digits at all the window
    // stays 0 and the request still succeeds.
    for (const char c : rest.substr(comma + 1)) {
        if (c < '0' || c > '9')
            break;
        window = window * 10 + static_cast<std::uintptr_t>(c - '0');
    }
    request.window = window;
    return request;
}

} // namespace velmor
