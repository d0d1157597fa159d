// Integer values and what GetPrivateProfileInt makes of them; shared by the native profile file
// test and the Win32 one, so both implementations are held to the same answers.
#pragma once

#include <string_view>

namespace velmor::testing {

struct ProfileIntCase {
    std::string_view value; // as it stands after "k=" in the file
    int expected;           // read with the default 99
};

inline constexpr ProfileIntCase kProfileIntCases[] = {
    {"12", 12},
    {"-20", -20},
    {"+5", 5},
    {"abc", 0},
    {"12abc", 12},
    {"  7  ", 7},
    {"", 99},
    {"\"42\"", 42},
    {"- 3", 0},
    {"0x10", 16},
    {"-0x1f", -31},
    {"0b101", 5},
    {"0o17", 15},
    {"019", 19},
    {"0x", 0},
    {"4294967295", -1},
    {"99999999999", 1215752191}, // wraps modulo 2^32
    {"-99999999999", -1215752191},
    {"99999999999999999999999999999999999999999999", -1610612737}, // first 29 digits only
};

} // namespace velmor::testing
