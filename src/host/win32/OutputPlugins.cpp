// Loading, binding and quitting the output plug-ins.
#include "host/win32/OutputPlugins.h"

#include "platform/win32/WideText.h"
#include "platform/CodePage.h"
#include "host/win32/LibraryFiles.h"

#include <cstring>

namespace velmor {
namespace {

// Fills and serves a table of output module records taken from the plug-in libraries. Load accepts
// a record only after its version check and init succeed, then files it in table_, names_ and
// nameCopies_, which share one index. Bind turns a configured file name into that index and hands
// the record to an input module. Unload quits the modules and nulls their table entries but leaves
// names_ alone, so a null entry marks a module that is gone while the indexes stay aligned.
constexpr int kOutputMissingString = 21;
constexpr int kErrorCaptionString = 4;

// The size plus one carries the terminator across: a 9-character name takes 10 bytes. The record
// keeps a bare pointer to this array, whose address stays put when the owning pointer moves,
// unlike the text of a short std::string.
std::unique_ptr<char[]> CopyName(const std::string &name) {
    auto copy = std::make_unique<char[]>(name.size() + 1);
    std::memcpy(copy.get(), name.c_str(), name.size() + 1);
    return copy;
}

} // namespace

OutputPluginHost::OutputPluginHost(Dialogs &dialogs, std::function<std::u16string(int)> strings,
                                   std::function<FaultPolicy()> policy)
    : dialogs_(dialogs), strings_(std::move(strings)), policy_(std::move(policy)) {}

OutputPluginHost::~OutputPluginHost() = default;

void OutputPluginHost::Load(const std::wstring &pluginDir, HWND mainWindow) {
    for (const std::wstring &file : ListLibraries(pluginDir, L"OUT_*.DLL")) {
        // names_ grows only for accepted modules, so rejected libraries do not count towards the
        // limit.
        if (names_.size() >= kMaxOutputModules)
            break;
        HMODULE library = LoadLibraryW(JoinDir(pluginDir, file).c_str());
        if (!library)
            continue;
        auto get = reinterpret_cast<VelmorGetOutModuleFunction>(
            reinterpret_cast<void *>(GetProcAddress(library, VELMOR_OUTPUT_EXPORT_NAME)));
        if (!get)
            continue;
        OutputModule *module = nullptr;
        if (!CallPlugin(policy_(), GuardedCalls::General, FaultReport::Box,
                        [&] { module = get(); }))
            continue;
        // The version word is the only field read before it is known to be ours.
        if (!module || module->version != VELMOR_OUTPUT_VERSION)
            continue;
        std::string name = WideToAnsi(U(file));
        std::unique_ptr<char[]> copy = CopyName(name);
        // Filled in before init, so that init can already read its handle, window and file name.
        module->moduleHandle = library;
        module->mainWindow = mainWindow;
        module->identity.fileName = copy.get();
        if (module->init && !CallPlugin(policy_(), GuardedCalls::General, FaultReport::Box,
                                        [&] { module->init(); })) {
            // The copy goes with this iteration; the record must not point at it.
            module->identity.fileName = nullptr;
            continue;
        }
        // The size before the push is the new index: with two modules accepted, this writes
        // table_[2] and the push then makes the size 3.
        table_[names_.size()] = module;
        names_.push_back(std::move(name));
        nameCopies_.push_back(std::move(copy));
    }
}

void OutputPluginHost::SetMainWindow(HWND mainWindow) {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (table_[i])
            table_[i]->mainWindow = mainWindow;
}

bool OutputPluginHost::Bind(InputModule &input, std::string_view outname, HWND mainWindow) {
    // Cleared first, so a failed bind leaves no output from an earlier one.
    input.output = nullptr;
    if ((input.flags & VELMOR_INPUT_USES_OUTPUT) == 0)
        return true;
    // An unloaded slot still contributes an entry, which keeps positions in live equal to
    // positions in table_.
    std::vector<std::string> live;
    for (std::size_t i = 0; i < names_.size(); ++i)
        live.push_back(table_[i] ? names_[i] : std::string());
    const std::optional<std::size_t> found = FindLibrary(live, outname);
    if (!found) {
        dialogs_.Show(reinterpret_cast<std::uintptr_t>(mainWindow), strings_(kOutputMissingString),
                      strings_(kErrorCaptionString), BoxKind::Error);
        return false;
    }
    OutputModule *module = table_[*found];
    module->mainWindow = mainWindow;
    input.output = module;
    return true;
}

void OutputPluginHost::Unload() {
    for (std::size_t i = 0; i < names_.size(); ++i) {
        OutputModule *module = table_[i];
        if (!module)
            continue;
        if (module->quit)
            (void)CallPlugin(policy_(), GuardedCalls::General, FaultReport::Silent,
                             [&] { module->quit(); });
        // The record outlives the copy because its library stays loaded, so the pointer is cleared
        // before the array is freed.
        module->identity.fileName = nullptr;
        nameCopies_[i].reset();
        table_[i] = nullptr;
    }
}

} // namespace velmor
