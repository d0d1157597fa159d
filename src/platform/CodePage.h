// Conversions between UTF-16 and the system's ANSI code page. On Windows this is CP_ACP; the
// native build uses Windows-1251, the code page our test rig pins, so both sides agree.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace velmor {

std::u16string AnsiToWide(std::string_view ansi);
// Characters the code page cannot hold become '?'.
std::string WideToAnsi(std::u16string_view wide);
// The code page's number (1251 natively).
unsigned AnsiCodePageNumber();
// True when the code page takes one byte for every character.
bool AnsiIsSingleByte();

// For a single-byte code page, the byte WideToAnsi gives each UTF-16 unit outside the
// surrogates on its own, and whether AnsiToWide gives that unit back: long lists are converted
// unit by unit through it instead of a system call per text.
struct SingleByteAnsiTable {
    std::array<char, 0x10000> byte{};
    std::array<bool, 0x10000> exact{};
};
// Made on first use (any thread); null for other code pages, and when the conversion does not
// give one byte per unit.
const SingleByteAnsiTable *SingleByteAnsi();

} // namespace velmor
