// Device names: every form Windows opens as a device, and the look-alikes that are files.
#include "base/DeviceNames.h"

#include <gtest/gtest.h>

#include <string>

namespace velmor {
namespace {

// Runs one table of names through IsReservedDeviceName and compares each answer with the flag
// beside it. The function looks at text alone, so no device or file has to exist.
TEST(DeviceNames, DevicesInEveryFormAndLookAlikesThatAreFiles) {
    struct Case {
        std::u16string_view name;
        bool device;
    };
    // A port name takes exactly one digit after COM or LPT: COM1 is a device, COM10 and bare LPT
    // are not. Superscript one to three count as that digit; superscript four (U+2074) does not.
    static constexpr Case kCases[] = {
        {u"CON", true},          {u"con.wav", true},       {u"Nul", true},
        {u"NUL.tar.gz", true},   {u"nul .txt", true},      {u"AUX:", true},
        {u"PRN", true},          {u"CONIN$", true},        {u"conout$.txt", true},
        {u"COM1", true},         {u"com9.wav", true},      {u"COM0", true},
        {u"LPT0.txt", true},     {u"lpt5", true},          {u"COM\u00B9", true},
        {u"LPT\u00B2.wav", true}, {u"com\u00B3", true},    {u"", false},
        {u"CONSOLE", false},     {u"NULL.txt", false},     {u"AUXILIARY", false},
        {u"COM10", false},       {u"COMA", false},         {u"LPT", false},
        {u"COM\u2074", false},   {u"xCON", false},         {u"song.wav", false},
        {u"Velmor", false},
    };
    for (const Case &c : kCases) {
        EXPECT_EQ(IsReservedDeviceName(c.name), c.device)
            << std::string(c.name.begin(), c.name.end());
    }
}

} // namespace
} // namespace velmor
