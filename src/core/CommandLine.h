// The program's command line: switch parsing into StartupOptions, the entry tokenizer used when
// the remaining text is handed over or opened locally, and the CD-burner argument.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

// What /REG= asked for. Bit 1 is set by every /REG=; the letters add the others.
using RegisterFlags = std::uint32_t;
inline constexpr RegisterFlags kRegRequested = 1;
inline constexpr RegisterFlags kRegAudio = 2;           // A
inline constexpr RegisterFlags kRegVideo = 4;           // V
inline constexpr RegisterFlags kRegCdPlayer = 8;        // C
inline constexpr RegisterFlags kRegSetupNextStart = 16; // N
inline constexpr RegisterFlags kRegFolderVerbs = 32;    // D
inline constexpr RegisterFlags kRegPlaylistTypes = 64;  // L
inline constexpr RegisterFlags kRegSetupNow = 128;      // S

struct StartupOptions {
    bool addMode = false;      // /ADD
    bool bookmarkMode = false; // /BOOKMARK
    bool newInstance = false;  // /NEW
    bool skipSetup = false;    // /NOREG
    RegisterFlags registerFlags = 0;
};

// Path and identity overrides of the command line; they win over paths.ini.
struct PathOverrides {
    std::optional<std::string> iniFile;      // /CONFIG=, ANSI, at most 259 bytes
    std::optional<std::string> iniDir;       // /INIDIR=, ANSI, blanks and trailing '\' removed
    std::optional<std::u16string> m3uDir;    // /M3UDIR=, blanks and trailing '\' removed
    std::optional<std::u16string> className; // /CLASS=, at most 63 characters
};

// A switch that ends the process. The parse stops at the first one met; the Win32 side runs it.
enum class CommandAction {
    None,    // no such switch: go on with the remaining text
    Help,    // /?: show kCommandLineHelpText, exit 0
    Unreg,   // /UNREG: remove the shell integration, exit 0
    DelM3u,  // /DELM3U: delete the default playlist files, exit 0
    Close,   // /CLOSE: post WM_CLOSE to the running player, exit 0
    Kill,    // /KILL: close, then terminate the running player, exit 0
    Return,  // /RETURN=: exit with returnCode at once
    Burn,    // /BURN=: run the CD burner with argument, exit with its result
    DoReg,   // /DOREG: send pending registration data, exit 0
    Watcher, // /WATCHER: argument discarded, exit 0
};

struct CommandLineResult {
    StartupOptions options;
    PathOverrides overrides;
    CommandAction action = CommandAction::None;
    std::u16string argument; // the switch argument of Burn (Watcher's is discarded)
    int returnCode = 0;      // Return: the decimal value (saturated to the int range)
    // The first token that is not a switch and everything after it, unchanged. Empty when an
    // action ended the parse.
    std::u16string remaining;
    // The switches a player restarted after the first-run setup must see again, as they were
    // written, each followed by one blank: every recognised switch but /NEW, /REG= and
    // -embedding (the restart adds /NEW itself; a repeated /REG=S would run the setup again).
    std::u16string restartSwitches;
};

// Caps of switch arguments, in characters (longer text is cut; the rest of it is still skipped).
inline constexpr std::size_t kArgumentMax = 1023;
inline constexpr std::size_t kReturnArgumentMax = 39;
inline constexpr std::size_t kWatcherArgumentMax = 2047;
inline constexpr std::size_t kClassNameMax = 63;
inline constexpr std::size_t kIniFileMax = 259;

// The /? box.
inline constexpr std::u16string_view kCommandLineHelpCaption = u"Velmor Commandline";
inline constexpr std::u16string_view kCommandLineHelpText =
    u"/NEW\n/REG=\n/NOREG\n/UNREG\n/ADD\n/BOOKMARK\n/CONFIG=\n/INIDIR=\n/M3UDIR=\n/CLASS=\n/"
    u"DELM3U\n"
    u"/CLOSE\n/KILL\n/RETURN=\n/BURN=\n/DOREG\n/WATCHER\n";

// Blanks are spaces and tabs throughout.
// The process command line less the program's own name: everything up to the first blank
// outside double quotes is skipped, and the blanks after it.
std::u16string_view SkipProgramName(std::u16string_view commandLine);

// Pure: reads the switches of text (the command line less the program name). Unknown "/" tokens
// and malformed word switches are ignored. Never fails.
CommandLineResult ParseCommandLine(std::u16string_view text);

// ---- entries ----

// One entry: the playlist's path limit, in UTF-16 units.
inline constexpr std::size_t kEntryMax = 1039;
// The path of the bookmark form.
inline constexpr std::size_t kBookmarkPathMax = 1023;

// The remaining text as entries: blanks skipped, double quotes honoured and dropped. The whole
// text is read (a command line holds up to 32,767 characters, and the shell passes long
// selections). A token longer than kEntryMax is left out rather than cut, since a cut path
// names another file. Empty tokens (a bare "") name nothing and are left out too.
std::vector<std::u16string> SplitEntries(std::u16string_view remaining);

// Bookmark mode hands the text over as "/BOOKMARK <text>", the text cut at 259 characters.
std::u16string FormatBookmarkForm(std::u16string_view remaining);
// For text that begins with "/BOOKMARK": the one path from its 11th character on (a leading
// double quote runs it to the next double quote, or to the end), cut at kBookmarkPathMax.
// nullopt when text is not of that form.
std::optional<std::u16string> ParseBookmarkForm(std::u16string_view text);

// ---- CD burner ----

// Result codes of the burner entry; 0 is success.
enum BurnResult : int {
    kBurnOk = 0,
    kBurnLibraryFailed = 4080,
    kBurnBadPlaylistPath = 4081,
    kBurnNoTempDir = 4082,
    kBurnNoSettingsDir = 4083,
    kBurnBadCommandLine = 4084,
    kBurnBadDrive = 4085,
    kBurnEmptyPlaylist = 4086,
    kBurnNoDialog = 4087,
};

struct BurnRequest {
    int result = kBurnOk; // kBurnOk, kBurnBadCommandLine, kBurnBadDrive or kBurnBadPlaylistPath
    char drive = 0;       // 'A'-'Z'
    std::u16string playlist;
    std::uintptr_t window = 0; // owner of error messages
};

// Reads the /BURN= argument (in the ANSI code page): "<drive>,<playlist path>,<window>".
// The text after the last comma is the decimal window handle; without a comma the playlist path
// cannot be told apart and the result is kBurnBadPlaylistPath.
BurnRequest ParseBurnArgument(std::string_view ansiArgument);

} // namespace velmor
