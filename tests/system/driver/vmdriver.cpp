// vmdriver: the system-test driver on the command line, for looking at a running player by
// hand. Prints answers on standard output; exit code 0 on success, 1 on a failed call, 2 on a
// usage error.
#include "driver/Player.h"

#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

using namespace velmor::systest;

constexpr const char kUsage[] =
    "usage: vmdriver COMMAND [CLASS] ARGS...   (CLASS defaults to \"Velmor v1.x\")\n"
    "  find CLASS [TIMEOUT_MS]        wait for a main window, print its handle and process\n"
    "  send CLASS CODE [WPARAM]       WM_USER with CODE, print the answer\n"
    "  copydata CLASS DATACODE TEXT   WM_COPYDATA with a wide TEXT\n"
    "  command CLASS ID               WM_COMMAND ID\n"
    "  close CLASS                    post WM_CLOSE\n"
    "  entries CLASS                  list the player's entries (codes 124 and 214)\n"
    "  ini FILE [SECTION]             print the keys of a section (default Velmor) in order\n"
    "  run FOLDER ARGS...             copy the program folder to FOLDER under the scratch\n"
    "                                 root, start it with ARGS, wait (60 s) and print the exit\n";

// Base 0 lets the prefix pick the radix: "124" and "0x7C" both give 124, "010" gives 8. Text
// without leading digits gives 0.
long Number(const wchar_t *text) {
    return std::wcstol(text, nullptr, 0);
}

// Pid 0 accepts a window of any process, as the tool only knows the class. The failure text goes
// to stderr, which keeps stdout to the answers themselves.
HWND Player(const std::wstring &className, DWORD timeoutMs = 5000) {
    HWND w = WaitForPlayer(className, 0, timeoutMs);
    if (w == nullptr)
        std::fprintf(stderr, "vmdriver: no answering window of that class\n");
    return w;
}

// Turns an answer into the exit code. A window that answered 0 prints "0" and succeeds; only a
// missing answer gives 1.
int Report(const Answer &a) {
    if (!a.answered) {
        std::fprintf(stderr, "vmdriver: no answer (time-out)\n");
        return 1;
    }
    std::printf("%ld\n", static_cast<long>(a.value));
    return 0;
}

// Returns the exit code for main. args[0] is the program name and args[1] the command. A command
// with too few arguments fails its size check, matches no later branch and ends at the final
// return 2.
int Run(const std::vector<std::wstring> &args) {
    if (args.size() < 2)
        return 2;
    const std::wstring &cmd = args[1];
    // The default applies only when nothing follows the command, so find, close and entries can go
    // without a class. The others read their operands from fixed positions after it.
    const std::wstring cls = args.size() > 2 ? args[2] : L"Velmor v1.x";
    if (cmd == L"find") {
        HWND w = Player(cls, args.size() > 3 ? static_cast<DWORD>(Number(args[3].c_str())) : 5000);
        if (w == nullptr)
            return 1;
        std::printf("window %p process %lu visible %d\n", static_cast<void *>(w),
                    static_cast<unsigned long>(WindowProcess(w)), IsWindowVisible(w) ? 1 : 0);
        return 0;
    }
    if (cmd == L"send" && args.size() >= 4) {
        HWND w = Player(cls);
        if (w == nullptr)
            return 1;
        // WPARAM comes after CODE on the command line and is 0 when left out.
        const WPARAM wp = args.size() > 4 ? static_cast<WPARAM>(Number(args[4].c_str())) : 0;
        return Report(SendCode(w, Number(args[3].c_str()), wp));
    }
    if (cmd == L"copydata" && args.size() >= 5) {
        HWND w = Player(cls);
        if (w == nullptr)
            return 1;
        // Only args[4] is sent, so a text with spaces has to be quoted in the shell to arrive as
        // one argument.
        return Report(SendCopyData(w, static_cast<ULONG_PTR>(Number(args[3].c_str())), args[4]));
    }
    if (cmd == L"command" && args.size() >= 4) {
        HWND w = Player(cls);
        if (w == nullptr)
            return 1;
        // The cast keeps the low 16 bits: 65537 is sent as command 1.
        return Report(SendCommand(w, static_cast<WORD>(Number(args[3].c_str()))));
    }
    if (cmd == L"close") {
        HWND w = Player(cls);
        // Success means that the message was posted, not that the player has closed.
        return w != nullptr && PostClose(w) ? 0 : 1;
    }
    if (cmd == L"entries") {
        HWND w = Player(cls);
        if (w == nullptr)
            return 1;
        const Answer count = SendCode(w, 124);
        if (!count.answered)
            return Report(count);
        // The count is read once, before the loop. An entry whose name can't be read gets a
        // placeholder, and the listing goes on and still ends with 0.
        for (LRESULT i = 0; i < count.value; ++i) {
            const auto name = EntryFileName(w, static_cast<int>(i));
            std::printf("%ld\t%s\n", static_cast<long>(i),
                        name ? ToUtf8(*name).c_str() : "<unreadable>");
        }
        return 0;
    }
    if (cmd == L"ini" && args.size() >= 3) {
        // Works on the file alone; no player has to be running. args[2] is the path here, not a
        // class.
        const auto text = ReadFileBytes(args[2]);
        if (!text)
            return 1;
        const std::string section = args.size() > 3 ? ToUtf8(args[3]) : "Velmor";
        const IniFile ini = IniFile::Parse(*text);
        for (const std::string &k : ini.Keys(section))
            std::printf("%s=%s\n", k.c_str(), ini.Value(section, k).value_or("").c_str());
        return 0;
    }
    if (cmd == L"run" && args.size() >= 3) {
        // args[2] names the folder under the scratch root. PlayerFolder declares no destructor, so
        // the copy stays on disk after the run.
        PlayerFolder folder(args[2]);
        if (!folder.ok())
            return 1;
        StartOptions options;
        // Joins the rest with single spaces and none in front: "a" and "b" become "a b".
        for (std::size_t i = 3; i < args.size(); ++i)
            options.args += (i > 3 ? L" " : L"") + args[i];
        Process p = Process::Start(folder, options);
        if (!p.valid())
            return 1;
        std::printf("folder %s process %lu\n", ToUtf8(folder.Dir()).c_str(),
                    static_cast<unsigned long>(p.Pid()));
        // The wait below can take a minute, and redirected output is buffered; without the flush
        // the process id would show up only at the end.
        std::fflush(stdout);
        const auto code = p.WaitExit(60000);
        // A time-out counts as success. Without Detach the destructor of p would terminate the
        // player on return.
        if (!code) {
            std::printf("still running; left running\n");
            p.Detach(); // kept alive for inspection by hand
            return 0;
        }
        // The player's exit code is printed, not passed on: vmdriver itself returns 0 even when
        // the player failed.
        std::printf("exit %lu\n", static_cast<unsigned long>(*code));
        return 0;
    }
    return 2;
}

} // namespace

int main() {
    int argc = 0;
    // The wide command line is split here because the argv of a plain main is narrow and could
    // lose characters of a class name or text.
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::wstring> args;
    // If the split failed, args stays empty and Run answers with the usage error.
    for (int i = 0; argv != nullptr && i < argc; ++i)
        args.emplace_back(argv[i]);
    // The strings were copied into args, so the single block that holds the array and its texts
    // can go.
    if (argv != nullptr)
        LocalFree(argv);
    const int rc = Run(args);
    if (rc == 2)
        std::fputs(kUsage, stderr);
    return rc;
}
