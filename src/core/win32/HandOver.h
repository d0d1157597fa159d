// A start that found a running player passes its entries (or its package) to it and ends;
// a start that becomes the player opens them itself.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace velmor {

struct App;
class MessageHost;

// First thread. Clears the player's playlist for the first start of a burst, delivers the
// entries (relative paths made full against this process's directory), asks the player to play
// the first entry and lingers while other starts of the burst deliver. Returns the exit code 1.
int HandOver(App &app, HWND player);

// An entry as a later start hands it over: addresses unchanged, file names made full against
// this process's current directory (unchanged when that fails). nullopt when the full path is
// longer than an entry may be (kMaxEntryChars): the entry is left out.
std::optional<std::u16string> FullEntryPath(std::u16string_view token);

// UI thread: the entries of the start's own command text into its own playlist.
void OpenLocally(std::u16string_view remaining, MessageHost &host);

} // namespace velmor
