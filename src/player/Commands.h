// The player's handlers of the command table: one row for every command the table gives to the
// player (CommandOwner::Player), looked up by number.
#pragma once

#include "commands/CommandTable.h"

#include <span>

namespace velmor {

class Player;

// What a command needs before it can run.
enum class CommandNeeds {
    Nothing,  // runs at any time
    Playback, // needs playback control (the plug-in hosts are loaded); unhandled before
};

struct CommandRow {
    int id;
    CommandNeeds needs;
    void (*handler)(Player &player);
};

// Sorted by id, ids unique; exactly the table's player rows.
[[nodiscard]] std::span<const CommandRow> PlayerCommandTable();
[[nodiscard]] const CommandRow *FindPlayerCommand(int id);

} // namespace velmor
