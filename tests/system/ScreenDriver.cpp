// Pictures from the X display, SendInput, and picture comparison.
#include "ScreenDriver.h"

#include "PngWriter.h"
#include "driver/Player.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace velmor::systest {
namespace {

// Captures a Wine window's pixels by having ImageMagick's import write a PPM file and polling that
// file until it parses, drives the desktop with synthetic input, and checks a capture against
// rendered pixels. A grab runs from the window's X id through a host command line to ReadPpm,
// whose nullopt for partial data keeps the polling going. The mouse helpers build on MouseMove,
// which checks where the cursor landed, and pass a failure up as false. Compare counts deviations
// outside the masked areas; WriteComparison applies the same masks to draw them.
std::wstring Environment(const wchar_t *name) {
    wchar_t buffer[512] = {};
    const DWORD n = GetEnvironmentVariableW(name, buffer, 512);
    return n > 0 && n < 512 ? std::wstring(buffer, n) : std::wstring();
}

// The Unix path of a path on Wine's Z: drive.
std::wstring UnixPathOf(const std::wstring &windowsPath) {
    std::wstring path = windowsPath;
    // Only the Z: prefix is cut, so Z:\tmp\a.ppm becomes /tmp/a.ppm; a path on another drive keeps
    // its letter and just gets forward slashes.
    if (path.size() >= 2 && (path[0] == L'Z' || path[0] == L'z') && path[1] == L':')
        path.erase(0, 2);
    std::replace(path.begin(), path.end(), L'\\', L'/');
    return path;
}

// Starts a program of the host system. Wine runs it outside its own process world, so its end
// cannot be waited for here: the caller waits for what it produces.
bool StartHostProgram(const std::wstring &unixProgram, const std::wstring &args) {
    std::wstring line = L"\"" + unixProgram + L"\" " + args;
    const std::wstring exe = L"Z:" + std::wstring(unixProgram);
    std::wstring exeWindows = exe;
    std::replace(exeWindows.begin(), exeWindows.end(), L'/', L'\\');
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into its command line, hence the mutable line.data(). The program
    // is named in two forms: with Z: and backslashes for Windows to find it, and as the plain Unix
    // path for argv[0].
    if (!CreateProcessW(exeWindows.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

// A binary PPM (P6, maxval 255) once it is complete.
std::optional<Image> ReadPpm(const std::string &bytes) {
    std::size_t at = 0;
    std::vector<long> fields;
    if (bytes.size() < 2 || bytes.compare(0, 2, "P6") != 0)
        return std::nullopt;
    at = 2;
    while (fields.size() < 3) {
        while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\n' || bytes[at] == '\r' ||
                                     bytes[at] == '\t'))
            ++at;
        if (at < bytes.size() && bytes[at] == '#') {
            while (at < bytes.size() && bytes[at] != '\n')
                ++at;
            continue;
        }
        long v = 0;
        const std::size_t start = at;
        while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9')
            v = v * 10 + (bytes[at++] - '0');
        // A number that runs to the end of the bytes may be cut short: a height read as 11 could
        // yet become 116. It counts as incomplete, and the caller tries again.
        if (at == start || at >= bytes.size())
            return std::nullopt;
        fields.push_back(v);
    }
    // Just one byte, since the pixels start right behind it and the first of them may itself have
    // the value of a space or newline.
    ++at; // the one white-space byte after maxval
    const long w = fields[0], h = fields[1];
    // The 8192 cap also keeps the product below at 201326592 bytes or less, which fits a 32-bit
    // size_t.
    if (fields[2] != 255 || w <= 0 || h <= 0 || w > 8192 || h > 8192)
        return std::nullopt;
    const std::size_t need = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3;
    if (bytes.size() < at + need)
        return std::nullopt;
    Image image(static_cast<int>(w), static_cast<int>(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const auto *p = reinterpret_cast<const std::uint8_t *>(bytes.data()) + at +
                            (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x) * 3;
            image.SetRaw(x, y, PackRgb({p[0], p[1], p[2]}));
        }
    }
    return image;
}

bool MaskedAt(const RenderResult &expected, int x, int y) {
    return std::any_of(expected.masked.begin(), expected.masked.end(),
                       [&](const MaskedArea &m) { return m.rect.Contains(x, y); });
}

bool SendOne(INPUT input) {
    return SendInput(1, &input, sizeof input) == 1;
}

} // namespace

unsigned long XWindowOf(HWND window) {
    return static_cast<unsigned long>(
        reinterpret_cast<std::uintptr_t>(GetPropW(window, L"__wine_x11_whole_window")));
}

std::optional<Image> GrabFromX(HWND window, const std::wstring &scratch, DWORD timeoutMs) {
    const unsigned long id = XWindowOf(window);
    if (id == 0)
        return std::nullopt;
    static int serial = 0;
    const std::wstring file =
        JoinPath(scratch, L"grab." + std::to_wstring(GetCurrentProcessId()) + L"." +
                              std::to_wstring(++serial) + L".ppm");
    // A leftover file of the same name would parse at once and pass for the new picture.
    DeleteFileW(file.c_str());
    wchar_t idText[32];
    swprintf(idText, 32, L"0x%lx", id);
    std::wstring args;
    if (const std::wstring display = Environment(L"DISPLAY"); !display.empty())
        args += L"-display " + display + L" ";
    // -depth 8 gives the maxval of 255 that ReadPpm insists on.
    args += L"-depth 8 -window " + std::wstring(idText) + L" \"ppm:" + UnixPathOf(file) + L"\"";
    if (!StartHostProgram(L"/usr/bin/import", args))
        return std::nullopt;
    std::optional<Image> picture;
    (void)WaitUntil(
        [&] {
            // Each poll reads the whole file again; a half-written one gives nullopt and the wait
            // goes on.
            if (const auto bytes = ReadFileBytes(file))
                picture = ReadPpm(*bytes);
            return picture.has_value();
        },
        timeoutMs);
    DeleteFileW(file.c_str());
    return picture;
}

bool MouseMove(POINT screen) {
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    // Also keeps w - 1 and h - 1, the divisors below, from being zero.
    if (w <= 1 || h <= 1)
        return false;
    // Normalised coordinates map 0..65535 onto the whole screen; a cursor that lands a pixel off
    // is moved on until it sits exactly on the target.
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    LONG nx = MulDiv(screen.x, 65535, w - 1);
    LONG ny = MulDiv(screen.y, 65535, h - 1);
    for (int attempt = 0; attempt < 8; ++attempt) {
        input.mi.dx = nx;
        input.mi.dy = ny;
        if (!SendOne(input))
            return false;
        POINT now{};
        GetCursorPos(&now);
        if (now.x == screen.x && now.y == screen.y)
            return true;
        // Turns the miss in pixels into normalised units and adds one against the rounding down:
        // one pixel short on a screen 1920 wide moves nx by 34 + 1. An axis that is already right
        // gets 0 and stays put.
        nx += (screen.x - now.x) * 65535 / (w - 1) + (screen.x > now.x ? 1 : screen.x < now.x ? -1 : 0);
        ny += (screen.y - now.y) * 65535 / (h - 1) + (screen.y > now.y ? 1 : screen.y < now.y ? -1 : 0);
    }
    return false;
}

bool MouseButton(bool down, bool right) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = right ? (down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP)
                             : (down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
    return SendOne(input);
}

bool Key(WORD virtualKey, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    // The virtual key decides what is pressed, as KEYEVENTF_SCANCODE is not set; the scan code
    // goes along with it.
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    return SendOne(input);
}

bool MouseClick(POINT at, bool right) {
    return MouseMove(at) && MouseButton(true, right) && MouseButton(false, right);
}

bool MouseDoubleClick(POINT at) {
    return MouseClick(at) && MouseClick(at);
}

bool MouseDrag(POINT from, POINT to, int steps) {
    if (!MouseMove(from) || !MouseButton(true))
        return false;
    bool ok = true;
    for (int i = 1; i <= steps && ok; ++i) {
        // Multiplying before dividing keeps the points even and puts the last one exactly on the
        // target: 10 to 70 in 6 steps gives 20, 30 and so on up to 70.
        const POINT p{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
        ok = MouseMove(p);
    }
    // The release stands first in the expression so that it is sent even after a failed move;
    // otherwise the button would stay down for whatever runs next.
    return MouseButton(false) && ok;
}

PictureDifference Compare(const Image &shot, const RenderResult &expected) {
    PictureDifference d;
    const Image &want = expected.image;
    if (shot.Width() != want.Width() || shot.Height() != want.Height()) {
        // Pixels cannot be paired up, so all expected ones count as differing, and firstX and
        // firstY stay -1.
        d.sizeDiffers = true;
        d.differing = want.Width() * want.Height();
        return d;
    }
    for (int y = 0; y < want.Height(); ++y) {
        for (int x = 0; x < want.Width(); ++x) {
            if (MaskedAt(expected, x, y) || shot.Raw(x, y) == want.Raw(x, y))
                continue;
            if (d.differing++ == 0) {
                d.firstX = x;
                d.firstY = y;
            }
        }
    }
    return d;
}

void WriteComparison(const std::wstring &dir, const std::wstring &name, const Image &shot,
                     const RenderResult &expected) {
    const Image &want = expected.image;
    // The larger of each side, so that a size mismatch shows too: an unmasked pixel that only one
    // picture has comes out red.
    const int w = std::max(shot.Width(), want.Width());
    const int h = std::max(shot.Height(), want.Height());
    Image diff(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const auto a = shot.PixelAt(x, y);
            const auto b = want.PixelAt(x, y);
            std::uint32_t p;
            if (MaskedAt(expected, x, y))
                p = 0x808080;
            else if (!a || !b || *a != *b)
                p = 0xFF0000;
            else
                p = PackRgb({static_cast<std::uint8_t>(b->r / 4), static_cast<std::uint8_t>(b->g / 4),
                             static_cast<std::uint8_t>(b->b / 4)});
            diff.SetRaw(x, y, p);
        }
    }
    const auto write = [&](const wchar_t *suffix, const Image &image) {
        const std::vector<std::uint8_t> png = EncodePng(image);
        (void)WriteFileBytes(JoinPath(dir, name + suffix),
                             std::string_view(reinterpret_cast<const char *>(png.data()), png.size()));
    };
    write(L".shot.png", shot);
    write(L".expected.png", want);
    write(L".diff.png", diff);
}

} // namespace velmor::systest
