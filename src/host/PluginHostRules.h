// The platform-free rules of the output, general and component loaders: table limits, library
// name matching, the replacement output after a removal, and which calls run guarded.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

// The output table has 32 slots; the last stays null, so at most 31 modules load.
inline constexpr std::size_t kOutputTableSlots = 32;
inline constexpr std::size_t kMaxOutputModules = kOutputTableSlots - 1;

// Library file names compared as the file system does: ASCII letters without regard to case.
[[nodiscard]] bool SameLibraryName(std::string_view a, std::string_view b);

// Index of the first name equal to wanted (letter case ignored), or nullopt.
[[nodiscard]] std::optional<std::size_t> FindLibrary(const std::vector<std::string> &names,
                                                     std::string_view wanted);

// The output to select once the module at removed leaves the table: "out_legacy.dll" if another
// loaded module has that name, else "out_mixer.dll", else the last other module in table order,
// else the empty name.
[[nodiscard]] std::string ReplacementOutput(const std::vector<std::string> &names,
                                            std::size_t removed);

// Plug-in calls protected by the fault guard; each value is the `no_visseh` bit that turns
// its guard off.
enum class GuardedCalls : int {
    Visualization = 1,
    Dsp = 2,
    General = 4, // general plug-ins, system components and output administration
};

[[nodiscard]] constexpr bool GuardEnabled(int noVisseh, GuardedCalls calls) {
    return (noVisseh & static_cast<int>(calls)) == 0;
}

// "visplugin_priority" as a level from 0 (lowest) to 4 (highest); values outside count as 2
// (normal).
[[nodiscard]] int VisPriorityLevel(int setting);

// The library and module index a vis plug-in start names: "file,index" (index 0 without a
// comma, and for an index that is not a number); a bare or relative file is taken from visDir,
// an absolute one (a drive or a "\\" share) as it is.
struct VisPluginChoice {
    std::u16string path;
    int index = 0;
};
[[nodiscard]] VisPluginChoice ParseVisSpec(std::u16string_view spec, std::u16string_view visDir);

// The test seam for the Ctrl keys: a list of held keys ("ctrl" for both, "lctrl", "rctrl",
// separated by commas or blanks). True when both the left and the right key are named.
[[nodiscard]] bool BothCtrlNamed(std::string_view heldKeys);

} // namespace velmor
