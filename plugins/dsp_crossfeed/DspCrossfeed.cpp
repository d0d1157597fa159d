// dsp_crossfeed.dll: headphone crossfeed through libbs2b. Stereo blocks of 8, 16, 24 or 32 bits
// are fed across the channels in place; other channel counts pass untouched. The strength is one
// of the library's three presets, kept as "preset" (0..2) in section [dsp_crossfeed] of the
// player's ini file and chosen in the configure box; a change reaches the next block.
#include "velmor/Velmor.h"

#include <windows.h>

#include <bs2b/bs2b.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

// The linker supplies this symbol at the module's load address, so its address serves as the DLL's
// own HINSTANCE in Configure and no DllMain has to save one.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace velmor {
namespace {

constexpr std::uintptr_t kIniPathCode = 334;
constexpr wchar_t kSection[] = L"dsp_crossfeed";
constexpr wchar_t kTitle[] = L"Кроссфид для наушников";

// A row's position is its identity: the same number is stored in the ini file, held in g_preset
// and added to kFirstRadio. Reordering the rows would change what saved settings mean.
struct Preset {
    std::uint32_t level;
    const wchar_t *label;
};
constexpr Preset kPresets[] = {
    {BS2B_DEFAULT_CLEVEL, L"Мягкий (700 Гц, 4,5 дБ)"},
    {BS2B_CMOY_CLEVEL, L"Средний (700 Гц, 6 дБ)"},
    {BS2B_JMEIER_CLEVEL, L"Сильный (650 Гц, 9,5 дБ)"},
};
constexpr int kPresetCount = static_cast<int>(std::size(kPresets));

DspModule g_module{};
DspHeader g_header{};
// Atomic because Init and the configure box store it without g_lock. It must stay within
// 0..kPresetCount - 1, since ModifySamples indexes kPresets with it unchecked.
std::atomic<int> g_preset{0};

// The filter state belongs to the decoding thread; the lock only covers init and quit
// against a block in flight.
std::mutex g_lock;
t_bs2bdp g_bs2b = nullptr;
// The values last given to the filter. -1 matches no preset and a g_rate of 0 matches no accepted
// rate, so the first block after Init sets both.
int g_appliedPreset = -1;
std::uint32_t g_rate = 0;

// Asks the player's window for the path. The answer is read as a pointer to a narrow string, which
// works only for a window in this process. No window, a timeout after two seconds or a zero answer
// gives an empty path, which the callers take as "no ini file".
std::wstring IniPath(HWND window) {
    DWORD_PTR answer = 0;
    if (!window ||
        !SendMessageTimeoutW(window, WM_USER, 0, kIniPathCode, SMTO_ABORTIFHUNG | SMTO_BLOCK, 2000,
                             &answer) ||
        !answer)
        return {};
    wchar_t wide[MAX_PATH * 2] = {};
    MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char *>(answer), -1, wide, MAX_PATH * 2);
    return wide;
}

int ReadPreset(const std::wstring &ini) {
    if (ini.empty())
        return 0;
    const int v = static_cast<int>(GetPrivateProfileIntW(kSection, L"preset", 0, ini.c_str()));
    // A stored number outside the table, such as 7, becomes 0, so the result can index kPresets
    // directly.
    return v >= 0 && v < kPresetCount ? v : 0;
}

// Here count is in stereo frames, not single samples. It is returned unchanged on every path, as
// the filter neither adds nor removes frames.
std::int32_t VELMOR_CDECL ModifySamples(DspModule *, void *samples, std::int32_t count,
                                        std::int32_t bits, std::int32_t channels,
                                        std::int32_t rate) noexcept {
    std::lock_guard guard(g_lock);
    if (!g_bs2b || !samples || count <= 0 || channels != 2 || rate < BS2B_MINSRATE ||
        rate > BS2B_MAXSRATE)
        return count;
    // Read once, so the value compared, applied and recorded is the same even if the configure box
    // stores a new one meanwhile.
    const int preset = g_preset.load();
    if (preset != g_appliedPreset) {
        bs2b_set_level(g_bs2b, kPresets[preset].level);
        g_appliedPreset = preset;
    }
    if (static_cast<std::uint32_t>(rate) != g_rate) {
        bs2b_set_srate(g_bs2b, static_cast<std::uint32_t>(rate)); // also clears the history
        g_rate = static_cast<std::uint32_t>(rate);
    }
    // 8-bit samples are unsigned and the wider ones signed little-endian, with 24-bit samples
    // packed in three bytes. Other widths leave the block as it came.
    switch (bits) {
    case 8:
        bs2b_cross_feed_u8(g_bs2b, static_cast<uint8_t *>(samples), count);
        break;
    case 16:
        bs2b_cross_feed_s16le(g_bs2b, static_cast<int16_t *>(samples), count);
        break;
    case 24:
        bs2b_cross_feed_s24le(g_bs2b, static_cast<bs2b_int24_t *>(samples), count);
        break;
    case 32:
        bs2b_cross_feed_s32le(g_bs2b, static_cast<int32_t *>(samples), count);
        break;
    default:
        break;
    }
    return count;
}

std::int32_t VELMOR_CDECL Init(DspModule *module) noexcept {
    // Done before taking the lock: the player's window may take up to two seconds to answer, and a
    // block would wait all that time.
    g_preset = ReadPreset(IniPath(static_cast<HWND>(module->parentWindow)));
    std::lock_guard guard(g_lock);
    // A repeated Init keeps the open filter instead of leaking it.
    if (!g_bs2b)
        g_bs2b = bs2b_open();
    g_appliedPreset = -1;
    g_rate = 0;
    return g_bs2b ? 0 : 1;
}

void VELMOR_CDECL Quit(DspModule *) noexcept {
    std::lock_guard guard(g_lock);
    if (g_bs2b)
        bs2b_close(g_bs2b);
    // Null makes later blocks pass through, makes a second Quit harmless and lets Init open a new
    // filter.
    g_bs2b = nullptr;
}

// The configure box: three radio buttons, OK and Cancel, built in memory.
enum : WORD { kFirstRadio = 1001 };
constexpr WORD kButtonAtom = 0x0080, kStaticAtom = 0x0082;

// Lays out a DLGTEMPLATE and its items as a run of 16-bit words. The pointer from Get holds only
// while the writer lives and nothing more is appended.
class TemplateWriter {
public:
    void Word(WORD w) { words_.push_back(w); }
    void Dword(DWORD d) {
        Word(LOWORD(d));
        Word(HIWORD(d));
    }
    void Text(const wchar_t *s) {
        for (; *s; ++s)
            Word(static_cast<WORD>(*s));
        Word(0);
    }
    void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom,
              const wchar_t *text) {
        // Each item must begin on a DWORD boundary, so an odd count of words, say 35, is padded to
        // 36.
        if (words_.size() % 2)
            Word(0);
        Dword(style | WS_CHILD | WS_VISIBLE);
        Dword(0);
        for (short v : {x, y, cx, cy})
            Word(static_cast<WORD>(v));
        Word(id);
        // 0xFFFF announces that the window class follows as an atom, not as a name.
        Word(0xFFFF);
        Word(atom);
        Text(text);
        Word(0);
    }
    const DLGTEMPLATE *Get() const { return reinterpret_cast<const DLGTEMPLATE *>(words_.data()); }

private:
    std::vector<WORD> words_;
};

TemplateWriter BuildTemplate() {
    TemplateWriter t;
    // DS_SETFONT obliges the template to carry a point size and typeface right after the title.
    t.Dword(DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    t.Dword(0);
    // Must equal the number of Item calls below: three presets, the caption and two buttons make
    // six.
    t.Word(static_cast<WORD>(kPresetCount + 3));
    for (short v : {short{0}, short{0}, short{200}, short{96}})
        t.Word(static_cast<WORD>(v));
    t.Word(0);
    t.Word(0);
    t.Text(kTitle);
    t.Word(8);
    t.Text(L"MS Shell Dlg");
    t.Item(SS_LEFT, 7, 7, 186, 8, 0xFFFF, kStaticAtom, L"Сила кроссфида:");
    // The rows fall at y = 20, 34 and 48. A fourth would end at 74, just above the buttons at 75;
    // a fifth would overlap them. WS_GROUP on the first radio and on OK bounds the arrow-key
    // group.
    for (int i = 0; i < kPresetCount; ++i)
        t.Item(BS_AUTORADIOBUTTON | WS_TABSTOP | (i == 0 ? WS_GROUP : 0), 14,
               static_cast<short>(20 + 14 * i), 179, 12, static_cast<WORD>(kFirstRadio + i),
               kButtonAtom, kPresets[i].label);
    t.Item(BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 89, 75, 50, 14, IDOK, kButtonAtom, L"ОК");
    t.Item(BS_PUSHBUTTON | WS_TABSTOP, 143, 75, 50, 14, IDCANCEL, kButtonAtom, L"Отмена");
    return t;
}

// Lives on Configure's stack, which is enough because the box is modal.
struct DialogState {
    std::wstring ini;
    int preset;
};

INT_PTR CALLBACK ConfigureProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        const auto *state = reinterpret_cast<const DialogState *>(lParam);
        CheckRadioButton(dialog, kFirstRadio, kFirstRadio + kPresetCount - 1,
                         kFirstRadio + state->preset);
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    auto *state = reinterpret_cast<DialogState *>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    if (LOWORD(wParam) != IDOK || !state)
        return FALSE;
    for (int i = 0; i < kPresetCount; ++i)
        if (IsDlgButtonChecked(dialog, kFirstRadio + i) == BST_CHECKED)
            state->preset = i;
    const std::wstring value = std::to_wstring(state->preset);
    if (!state->ini.empty() &&
        !WritePrivateProfileStringW(kSection, L"preset", value.c_str(), state->ini.c_str())) {
        MessageBoxW(dialog, (L"Не удалось сохранить настройку в файл " + state->ini + L".").c_str(),
                    kTitle, MB_OK | MB_ICONERROR);
        // The box stays open and g_preset keeps its old value, so the user can retry or cancel.
        return TRUE;
    }
    g_preset = state->preset;
    EndDialog(dialog, IDOK);
    return TRUE;
}

void VELMOR_CDECL Configure(DspModule *module) noexcept {
    // Configure is noexcept, so a failed allocation that escaped would end the player.
    try {
        // The preferences load the library a second time for the box, without init: the saved
        // choice comes from the ini.
        const std::wstring ini = IniPath(static_cast<HWND>(module->parentWindow));
        DialogState state{ini, ReadPreset(ini)};
        const TemplateWriter dialog = BuildTemplate();
        DialogBoxIndirectParamW(reinterpret_cast<HINSTANCE>(&__ImageBase), dialog.Get(),
                                static_cast<HWND>(module->parentWindow), ConfigureProc,
                                reinterpret_cast<LPARAM>(&state));
    } catch (...) {
    }
}

DspModule *VELMOR_CDECL GetModule(std::int32_t index) noexcept {
    return index == 0 ? &g_module : nullptr;
}

} // namespace
} // namespace velmor

using namespace velmor;

extern "C" VELMOR_EXPORT_DECL DspHeader *VELMOR_CDECL velmorDSPGetHeader2() noexcept {
    static char description[] = "Velmor headphone crossfeed (libbs2b 3.1.0) 1.0";
    static char moduleName[] = "Crossfeed for headphones";
    g_module.description = moduleName;
    g_module.configure = Configure;
    g_module.init = Init;
    g_module.modifySamples = ModifySamples;
    g_module.quit = Quit;
    g_header.version = VELMOR_DSP_VERSION;
    g_header.description = description;
    g_header.getModule = GetModule;
    return &g_header;
}
