// out_mixer.dll: plays PCM through a waveOut device. write fills a ring of bufferLen ms; a
// worker thread woken by the device's done event moves ring data into a queue of device
// headers, so a busy decoder or UI never starves the device. Volume and pan are applied in
// software when the data enters a header. Settings live in section [out_mixer] of the player's
// ini file: "device" (-1 = the system's default device), "buffer_ms" and "gapless" (1, the
// default: keep the device open from one track to the next of the same format); Configure edits
// them in a modal dialog, and the next Open uses them.
//
// Gapless: once the decoder has written its last block, isPlaying answers "not playing" as soon
// as every byte is queued at the device, not when it has been heard, so the player starts the
// next track while the device still plays the end of this one. The close that follows keeps the
// device running for a short window; an open of the same format within it continues on the same
// device, so nothing but the next track's samples follows the last one. The output time never
// runs ahead of the sound: it counts from the device position at which the track's own bytes
// begin, so while the device still plays the previous track's end the new track stays at 0 ms.
// A close that finds data not yet queued (a stop), an open of another format or the end of the
// window closes the device as before, after the queued end has been heard.
#include "base/win32/Handles.h"
#include "velmor/Velmor.h"

#include <windows.h>

#include <mmreg.h>
#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

extern "C" IMAGE_DOS_HEADER __ImageBase; // this DLL, owner of the settings dialog

namespace velmor {
namespace {

constexpr std::uintptr_t kIniPathCode = 334;
constexpr wchar_t kSection[] = L"out_mixer";
constexpr int kDefaultBufferMs = 2000;
constexpr int kMinBufferMs = 200;
constexpr int kMaxBufferMs = 10000;
constexpr int kHeaderMs = 50;
constexpr std::size_t kHeaderCount = 8; // 400 ms queued at the device
// Written before the device starts playing: every header full, so a process starved of CPU
// right after the start (a loaded machine) still has the whole queue to play. A local file
// decodes this much in a few ms.
constexpr int kStartBufferMs = kHeaderMs * static_cast<int>(kHeaderCount);
// How long a device position may stand still, not paused and short of what was written, before
// isPlaying gives up waiting for it.
constexpr DWORD kStalledPositionMs = 2000;
// How long a closed device waits for the next track's open before it closes for real, and at
// least until what it holds has been heard. The player opens the next track within a few ms of
// the close; a device that played its last byte and still idles only pads silence.
constexpr DWORD kGaplessWindowMs = 300;
// What the sound system holds beyond the position it reports, in ms at most.
constexpr DWORD kTailGraceMs = 200;

OutputModule g_module{};

struct Settings {
    int device = -1;
    int bufferMs = kDefaultBufferMs;
    bool gapless = true;
};

std::wstring IniPath() {
    DWORD_PTR answer = 0;
    if (!g_module.mainWindow ||
        !SendMessageTimeoutW(static_cast<HWND>(g_module.mainWindow), WM_USER, 0, kIniPathCode,
                             SMTO_ABORTIFHUNG | SMTO_BLOCK, 2000, &answer) ||
        !answer)
        return {};
    wchar_t wide[MAX_PATH * 2] = {};
    MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char *>(answer), -1, wide, MAX_PATH * 2);
    return wide;
}

Settings ReadSettings() {
    Settings s;
    const std::wstring ini = IniPath();
    if (ini.empty())
        return s;
    s.device = static_cast<int>(GetPrivateProfileIntW(kSection, L"device", -1, ini.c_str()));
    s.bufferMs = std::clamp(static_cast<int>(GetPrivateProfileIntW(kSection, L"buffer_ms",
                                                                   kDefaultBufferMs, ini.c_str())),
                            kMinBufferMs, kMaxBufferMs);
    s.gapless = GetPrivateProfileIntW(kSection, L"gapless", 1, ini.c_str()) != 0;
    return s;
}

// Scales one block in place; 255/0 leaves the samples untouched (bit-exact playback). In stereo
// a positive pan lowers the left gain to volume * (127 - pan) / 127, a negative one the right
// gain to volume * (127 + pan) / 127; other layouts take volume alone. Each sample becomes
// sample * gain / 255, rounded toward zero (8-bit samples around 128).
void ApplyGain(std::uint8_t *data, std::size_t bytes, int bits, int channels, int volume, int pan) {
    if (volume >= 255 && pan == 0)
        return;
    const int left = volume * (pan > 0 ? 127 - pan : 127) / 127;
    const int right = volume * (pan < 0 ? 127 + pan : 127) / 127;
    const int step = bits / 8;
    for (std::size_t i = 0, n = 0; i + step <= bytes; i += step, ++n) {
        const int gain = channels == 2 ? (n % 2 ? right : left) : volume;
        if (bits == 8) {
            data[i] = static_cast<std::uint8_t>((data[i] - 128) * gain / 255 + 128);
        } else if (bits == 16) {
            std::int16_t s;
            std::memcpy(&s, data + i, 2);
            s = static_cast<std::int16_t>(s * gain / 255);
            std::memcpy(data + i, &s, 2);
        } else if (bits == 24) {
            std::int32_t s =
                data[i] | data[i + 1] << 8 | static_cast<std::int8_t>(data[i + 2]) << 16;
            s = static_cast<std::int32_t>(static_cast<std::int64_t>(s) * gain / 255);
            data[i] = static_cast<std::uint8_t>(s);
            data[i + 1] = static_cast<std::uint8_t>(s >> 8);
            data[i + 2] = static_cast<std::uint8_t>(s >> 16);
        }
    }
}

class Device {
public:
    int Open(int rate, int channels, int bits, int bufferMsArg, int preBufferMs) {
        const Settings settings = ReadSettings();
        if (const int latency = Continue(rate, channels, bits, bufferMsArg, settings); latency >= 0)
            return latency;
        WaitForTail();
        CloseNow();
        WAVEFORMATEXTENSIBLE fmt{};
        fmt.Format.wFormatTag =
            channels > 2 || bits > 16 ? WAVE_FORMAT_EXTENSIBLE : WAVE_FORMAT_PCM;
        fmt.Format.nChannels = static_cast<WORD>(channels);
        fmt.Format.nSamplesPerSec = static_cast<DWORD>(rate);
        fmt.Format.wBitsPerSample = static_cast<WORD>(bits);
        fmt.Format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
        fmt.Format.nAvgBytesPerSec = fmt.Format.nSamplesPerSec * fmt.Format.nBlockAlign;
        if (fmt.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
            fmt.Format.cbSize = 22;
            fmt.Samples.wValidBitsPerSample = static_cast<WORD>(bits);
            fmt.dwChannelMask = 0;
            fmt.SubFormat = {
                0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
        }
        if (rate <= 0 || channels <= 0 || fmt.Format.nBlockAlign == 0)
            return -1;
        // Other threads read the output time while this one opens (the analyser's): the device
        // is set up under the lock, so they see it whole or not at all.
        std::lock_guard guard(lock_);
        doneEvent_.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        if (!doneEvent_)
            return -1;
        const UINT id = settings.device < 0 ? WAVE_MAPPER : static_cast<UINT>(settings.device);
        const auto open = [&](UINT device) {
            return waveOutOpen(&wave_, device, &fmt.Format,
                               reinterpret_cast<DWORD_PTR>(doneEvent_.Get()), 0, CALLBACK_EVENT);
        };
        // A configured device that has gone (unplugged, renumbered) falls back to the system's
        // default rather than leaving the user without sound.
        MMRESULT opened = open(id);
        if (opened == MMSYSERR_BADDEVICEID && id != WAVE_MAPPER)
            opened = open(WAVE_MAPPER);
        if (opened != MMSYSERR_NOERROR) {
            wave_ = nullptr;
            ReleaseLocked();
            return -1;
        }
        block_ = fmt.Format.nBlockAlign;
        bytesPerSecond_ = fmt.Format.nAvgBytesPerSec;
        bits_ = bits;
        channels_ = channels;
        rate_ = rate;
        gapless_ = settings.gapless;
        const int bufferMs = bufferMsArg > 0 ? std::clamp(bufferMsArg, kMinBufferMs, kMaxBufferMs)
                                             : settings.bufferMs;
        ring_.assign(Bytes(bufferMs), 0);
        // The device starts once a few headers' worth is there, so a decoder slowed down
        // right after the start (or a seek) does not leave it running dry at once.
        prebuffer_ = std::min(ring_.size(), Bytes(std::max(preBufferMs, kStartBufferMs)));
        const std::size_t headerBytes = std::max<std::size_t>(Bytes(kHeaderMs), block_);
        for (auto &h : headers_) {
            h.storage.assign(headerBytes, 0);
            h.header = {};
            h.header.lpData = reinterpret_cast<LPSTR>(h.storage.data());
            h.header.dwBufferLength = static_cast<DWORD>(headerBytes);
            waveOutPrepareHeader(wave_, &h.header, sizeof h.header);
            h.header.dwFlags |= WHDR_DONE; // free for the first fill
        }
        readAt_ = writeAt_ = 0;
        filled_ = 0;
        writtenBytes_ = 0;
        ResetPosition();
        ResetProgress();
        baseMs_ = 0;
        started_ = prebuffer_ == 0;
        draining_ = false;
        drained_ = lingering_ = false;
        paused_ = false;
        stop_ = false;
        worker_.Reset(CreateThread(nullptr, 0, &Device::WorkerEntry, this, 0, nullptr));
        if (!worker_) {
            ReleaseLocked();
            return -1;
        }
        // It only moves data into free headers: above the decoder, so a busy decoder or UI
        // never keeps the device waiting for what is already written.
        SetThreadPriority(worker_.Get(), THREAD_PRIORITY_TIME_CRITICAL);
        return bufferMs + kHeaderMs * static_cast<int>(kHeaderCount);
    }

    // The input module's close: after a drained track the device lingers for the next open.
    void Close() {
        {
            std::lock_guard guard(lock_);
            if (wave_ && gapless_ && drained_ && !paused_ && filled_ == 0) {
                lingering_ = true;
                lingerSince_ = GetTickCount();
                tailReached_ = false;
                return;
            }
        }
        CloseNow();
    }

    void CloseNow() {
        if (worker_) {
            stop_ = true;
            SetEvent(doneEvent_.Get());
            WaitForSingleObject(worker_.Get(), INFINITE);
            worker_.Reset();
        }
        std::lock_guard guard(lock_);
        ReleaseLocked();
    }

    int Write(const void *data, int bytes) {
        std::lock_guard guard(lock_);
        if (!wave_ || bytes < 0 || static_cast<std::size_t>(bytes) > ring_.size() - filled_)
            return 1;
        const auto *in = static_cast<const std::uint8_t *>(data);
        for (int i = 0; i < bytes;) {
            const std::size_t run = std::min<std::size_t>(bytes - i, ring_.size() - writeAt_);
            std::memcpy(ring_.data() + writeAt_, in + i, run);
            writeAt_ = (writeAt_ + run) % ring_.size();
            i += static_cast<int>(run);
        }
        filled_ += bytes;
        writtenBytes_ += bytes;
        deviceBytes_ += bytes;
        draining_ = false;
        drained_ = false;
        if (!started_ && filled_ >= prebuffer_)
            started_ = true;
        SetEvent(doneEvent_.Get());
        return 0;
    }

    int CanWrite() {
        std::lock_guard guard(lock_);
        if (!wave_)
            return 0;
        const std::size_t room = ring_.size() - filled_;
        return static_cast<int>(room - room % block_);
    }

    int IsPlaying() {
        std::lock_guard guard(lock_);
        if (!wave_)
            return 0;
        // The decoder asks once it has written everything: play out what is below prebuffer.
        draining_ = true;
        started_ = true;
        SetEvent(doneEvent_.Get());
        if (filled_ > 0)
            return 1;
        if (gapless_ && !paused_) {
            // Everything is queued at the device: the next track may start now.
            drained_ = true;
            return 0;
        }
        for (auto &h : headers_)
            if (!(h.header.dwFlags & WHDR_DONE))
                return 1;
        // A header is done once the device took it, which may be before it was heard (Wine
        // hands it on to a buffer of its own): it plays until the position reaches the end.
        const std::uint64_t played = PlayedBytes();
        if (played >= deviceBytes_)
            return 0;
        const DWORD now = GetTickCount();
        if (played != lastPlayed_) {
            lastPlayed_ = played;
            lastProgress_ = now;
            return 1;
        }
        return paused_ || now - lastProgress_ < kStalledPositionMs ? 1 : 0;
    }

    int Pause(int pause) {
        std::lock_guard guard(lock_);
        const int was = paused_ ? 1 : 0;
        if (wave_ && (pause != 0) != paused_) {
            paused_ = pause != 0;
            paused_ ? waveOutPause(wave_) : waveOutRestart(wave_);
        }
        return was;
    }

    void Flush(int ms) {
        std::lock_guard guard(lock_);
        if (!wave_)
            return;
        waveOutReset(wave_); // returns every header and restarts the position at 0
        if (paused_)
            waveOutPause(wave_);
        readAt_ = writeAt_ = 0;
        filled_ = 0;
        writtenBytes_ = 0;
        ResetPosition();
        ResetProgress();
        baseMs_ = ms;
        started_ = prebuffer_ == 0;
        drained_ = false;
    }

    int OutputTime() {
        std::lock_guard guard(lock_);
        if (!wave_)
            return 0;
        // Only this track's bytes count, and only once heard.
        const std::uint64_t played = PlayedBytes();
        const std::uint64_t heard = played > trackStart_ ? played - trackStart_ : 0;
        return baseMs_ + static_cast<int>(std::min(heard, writtenBytes_) * 1000 / bytesPerSecond_);
    }

    int WrittenTime() {
        std::lock_guard guard(lock_);
        if (!bytesPerSecond_)
            return 0;
        return baseMs_ + static_cast<int>(writtenBytes_ * 1000 / bytesPerSecond_);
    }

    void SetVolume(int v) {
        if (v >= 0)
            volume_ = std::min(v, 255);
    }
    void SetPan(int p) { pan_ = std::clamp(p, -127, 127); }

private:
    struct Header {
        WAVEHDR header{};
        std::vector<std::uint8_t> storage;
    };

    // The next track continues on the lingering device when the format is the same; -1 when
    // it does not.
    int Continue(int rate, int channels, int bits, int bufferMsArg, const Settings &settings) {
        std::lock_guard guard(lock_);
        if (!lingering_ || !wave_ || !settings.gapless || rate != rate_ || channels != channels_ ||
            bits != bits_)
            return -1;
        lingering_ = drained_ = false;
        const int bufferMs = bufferMsArg > 0 ? std::clamp(bufferMsArg, kMinBufferMs, kMaxBufferMs)
                                             : settings.bufferMs;
        if (ring_.size() != Bytes(bufferMs) && filled_ == 0)
            ring_.assign(Bytes(bufferMs), 0);
        readAt_ = writeAt_ = 0;
        trackStart_ = deviceBytes_;
        writtenBytes_ = 0;
        ResetProgress();
        baseMs_ = 0;
        started_ = true; // the device is running: no pre-buffering
        draining_ = false;
        return bufferMs + kHeaderMs * static_cast<int>(kHeaderCount);
    }

public:
    // A lingering device plays what it holds to the end before it closes.
    void WaitForTail() {
        for (;;) {
            {
                std::lock_guard guard(lock_);
                if (!lingering_ || !wave_ || TailDoneLocked())
                    return;
            }
            Sleep(10);
        }
    }

private:
    // Everything written has been heard, or the position stopped moving (lock held). The
    // position counts what the sound system took, which it plays a little later: a device
    // closed at once would drop that, so the tail counts as heard kTailGraceMs later.
    bool TailDoneLocked() {
        const std::uint64_t played = PlayedBytes();
        const DWORD now = GetTickCount();
        if (played >= deviceBytes_) {
            if (!tailReached_) {
                tailReached_ = true;
                tailReachedAt_ = now;
            }
            return now - tailReachedAt_ >= kTailGraceMs;
        }
        if (played != lastPlayed_) {
            lastPlayed_ = played;
            lastProgress_ = now;
            return false;
        }
        return now - lastProgress_ >= kStalledPositionMs;
    }

    // Bytes the device has played since open or the last flush (lock held). The device counts
    // in 32 bits, which a device kept open across tracks may pass: the count is widened here.
    std::uint64_t PlayedBytes() {
        MMTIME t{};
        t.wType = TIME_BYTES;
        waveOutGetPosition(wave_, &t, sizeof t);
        if (t.wType != TIME_BYTES)
            return played_;
        const std::uint32_t step = static_cast<std::uint32_t>(t.u.cb) - lastRawPosition_;
        if (step < 0x80000000u) { // never backwards
            played_ += step;
            lastRawPosition_ = static_cast<std::uint32_t>(t.u.cb);
        }
        return played_;
    }

    void ResetPosition() {
        played_ = 0;
        lastRawPosition_ = 0;
        deviceBytes_ = 0;
        trackStart_ = 0;
    }

    void ResetProgress() {
        lastPlayed_ = ~std::uint64_t{0};
        lastProgress_ = GetTickCount();
    }

    // The device, its event and the ring, with no worker running (lock held).
    void ReleaseLocked() {
        CloseDeviceLocked();
        doneEvent_.Reset();
        ring_.clear();
        filled_ = 0;
        lingering_ = drained_ = false;
    }

    void CloseDeviceLocked() {
        if (wave_) {
            waveOutReset(wave_);
            for (auto &h : headers_)
                waveOutUnprepareHeader(wave_, &h.header, sizeof h.header);
            waveOutClose(wave_);
            wave_ = nullptr;
        }
        lingering_ = drained_ = false;
    }

    std::size_t Bytes(int ms) const {
        const std::size_t b = static_cast<std::size_t>(std::uint64_t(bytesPerSecond_) * ms / 1000);
        return std::max<std::size_t>(b - b % block_, block_);
    }

    static DWORD WINAPI WorkerEntry(void *self) noexcept {
        static_cast<Device *>(self)->Work();
        return 0;
    }

    void Work() {
        while (!stop_) {
            WaitForSingleObject(doneEvent_.Get(), 100);
            std::lock_guard guard(lock_);
            if (lingering_ && GetTickCount() - lingerSince_ >= kGaplessWindowMs &&
                TailDoneLocked()) {
                // No next track came: the device closes as the plain rule would have.
                CloseDeviceLocked();
                return;
            }
            if (!started_)
                continue;
            for (auto &h : headers_) {
                if (!(h.header.dwFlags & WHDR_DONE))
                    continue;
                const std::size_t size = h.storage.size();
                if (filled_ < size && !(draining_ && filled_ > 0))
                    break;
                const std::size_t take = std::min(size, filled_);
                for (std::size_t i = 0; i < take;) {
                    const std::size_t run = std::min(take - i, ring_.size() - readAt_);
                    std::memcpy(h.storage.data() + i, ring_.data() + readAt_, run);
                    readAt_ = (readAt_ + run) % ring_.size();
                    i += run;
                }
                filled_ -= take;
                ApplyGain(h.storage.data(), take, bits_, channels_, volume_, pan_);
                h.header.dwBufferLength = static_cast<DWORD>(take);
                h.header.dwFlags &= ~WHDR_DONE;
                waveOutWrite(wave_, &h.header, sizeof h.header);
            }
        }
    }

    std::mutex lock_;
    HWAVEOUT wave_ = nullptr;
    KernelHandle doneEvent_;
    KernelHandle worker_;
    std::array<Header, kHeaderCount> headers_;
    std::vector<std::uint8_t> ring_;
    std::size_t readAt_ = 0, writeAt_ = 0, filled_ = 0, prebuffer_ = 0;
    std::uint64_t writtenBytes_ = 0; // this track's, since open or the last flush
    std::uint64_t deviceBytes_ = 0;  // every track's on this device, since open or flush
    std::uint64_t trackStart_ = 0;   // device bytes before this track's first one
    std::uint64_t played_ = 0;       // widened device position
    std::uint32_t lastRawPosition_ = 0;
    std::uint64_t lastPlayed_ = 0; // position at the last isPlaying that saw it move
    DWORD lastProgress_ = 0;
    std::uint32_t bytesPerSecond_ = 0;
    std::uint32_t block_ = 1;
    int bits_ = 16, channels_ = 2, rate_ = 0, baseMs_ = 0;
    bool started_ = false, draining_ = false, paused_ = false;
    bool gapless_ = true;
    bool drained_ = false;   // isPlaying saw everything queued, nothing written since
    bool lingering_ = false; // closed by the input module, waiting for the next open
    DWORD lingerSince_ = 0;
    bool tailReached_ = false; // the position reached the last byte, at tailReachedAt_
    DWORD tailReachedAt_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> volume_{255}, pan_{0};
};

Device g_device;

// The settings dialog, built in memory: a template of the rows below, in the dialog font, so
// it needs no resources and creates no GDI objects of its own.
enum ControlId : WORD {
    kDeviceLabel = 1001,
    kDeviceCombo,
    kBufferLabel,
    kBufferEdit,
    kGaplessCheck
};
constexpr WORD kButtonAtom = 0x0080, kEditAtom = 0x0081, kStaticAtom = 0x0082, kComboAtom = 0x0085;
constexpr wchar_t kTitle[] = L"Вывод на звуковое устройство";
constexpr int kBufferDigits = 5; // kMaxBufferMs fits

struct DialogItem {
    WORD atom;
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    WORD id;
    const wchar_t *text;
};
constexpr DialogItem kDialogItems[] = {
    {kStaticAtom, SS_LEFT, 0, 7, 7, 206, 8, kDeviceLabel, L"Устройство вывода:"},
    {kComboAtom, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 7, 18, 206, 120, kDeviceCombo, L""},
    {kStaticAtom, SS_LEFT, 0, 7, 38, 206, 8, kBufferLabel, L""}, // text names the range
    {kEditAtom, ES_NUMBER | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 7, 49, 50, 14,
     kBufferEdit, L""},
    {kButtonAtom, BS_AUTOCHECKBOX | WS_TABSTOP, 0, 7, 68, 206, 10, kGaplessCheck,
     L"Без пауз между дорожками (не закрывать устройство)"},
    {kButtonAtom, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 109, 85, 50, 14, IDOK, L"ОК"},
    {kButtonAtom, BS_PUSHBUTTON | WS_TABSTOP, 0, 163, 85, 50, 14, IDCANCEL, L"Отмена"},
};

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
    void AlignDword() {
        if (words_.size() % 2)
            Word(0);
    }
    const DLGTEMPLATE *Get() const { return reinterpret_cast<const DLGTEMPLATE *>(words_.data()); }

private:
    std::vector<WORD> words_; // vector storage is aligned for DWORDs
};

TemplateWriter BuildTemplate() {
    TemplateWriter t;
    t.Dword(DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    t.Dword(0);
    t.Word(static_cast<WORD>(std::size(kDialogItems)));
    for (short v : {short{0}, short{0}, short{220}, short{106}})
        t.Word(static_cast<WORD>(v));
    t.Word(0); // no menu
    t.Word(0); // standard dialog class
    t.Text(kTitle);
    t.Word(8);
    t.Text(L"MS Shell Dlg");
    for (const DialogItem &item : kDialogItems) {
        t.AlignDword();
        t.Dword(item.style | WS_CHILD | WS_VISIBLE);
        t.Dword(item.exStyle);
        for (short v : {item.x, item.y, item.cx, item.cy})
            t.Word(static_cast<WORD>(v));
        t.Word(item.id);
        t.Word(0xFFFF);
        t.Word(item.atom);
        t.Text(item.text);
        t.Word(0); // no creation data
    }
    return t;
}

struct DialogState {
    std::wstring ini;
    Settings settings;
};

void FillDevices(HWND combo, int current) {
    const auto add = [combo](const std::wstring &name, int id) {
        const LRESULT at =
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(id));
        return at;
    };
    LRESULT selected = add(L"по умолчанию", -1);
    const UINT count = waveOutGetNumDevs();
    for (UINT i = 0; i < count; ++i) {
        WAVEOUTCAPSW caps{};
        const std::wstring name = waveOutGetDevCapsW(i, &caps, sizeof caps) == MMSYSERR_NOERROR
                                      ? std::wstring(caps.szPname)
                                      : L"Устройство " + std::to_wstring(i);
        const LRESULT at = add(name, static_cast<int>(i));
        if (static_cast<int>(i) == current)
            selected = at;
    }
    // A device that is gone now (unplugged) stays chosen, so OK alone does not forget it.
    if (current >= static_cast<int>(count))
        selected = add(L"Устройство " + std::to_wstring(current) + L" (нет в системе)", current);
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// Digits only (a paste can bypass ES_NUMBER); out-of-range values are clamped like the ini's.
bool ReadBufferMs(HWND edit, int &ms) {
    wchar_t text[16] = {};
    const int length = GetWindowTextW(edit, text, static_cast<int>(std::size(text)));
    if (length <= 0)
        return false;
    long long value = 0;
    for (int i = 0; i < length; ++i) {
        if (text[i] < L'0' || text[i] > L'9')
            return false;
        value = std::min<long long>(value * 10 + (text[i] - L'0'), kMaxBufferMs + 1);
    }
    ms = static_cast<int>(std::clamp<long long>(value, kMinBufferMs, kMaxBufferMs));
    return true;
}

bool Save(HWND dialog, const DialogState &state) {
    HWND combo = GetDlgItem(dialog, kDeviceCombo);
    const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    const int device =
        at == CB_ERR
            ? state.settings.device
            : static_cast<int>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    int bufferMs = 0;
    if (!ReadBufferMs(GetDlgItem(dialog, kBufferEdit), bufferMs)) {
        const std::wstring text = L"Длина буфера — целое число миллисекунд от " +
                                  std::to_wstring(kMinBufferMs) + L" до " +
                                  std::to_wstring(kMaxBufferMs) + L".";
        MessageBoxW(dialog, text.c_str(), kTitle, MB_OK | MB_ICONWARNING);
        SetFocus(GetDlgItem(dialog, kBufferEdit));
        return false;
    }
    const std::wstring deviceText = std::to_wstring(device);
    const std::wstring bufferText = std::to_wstring(bufferMs);
    const wchar_t *gapless = IsDlgButtonChecked(dialog, kGaplessCheck) == BST_CHECKED ? L"1" : L"0";
    if (!WritePrivateProfileStringW(kSection, L"device", deviceText.c_str(), state.ini.c_str()) ||
        !WritePrivateProfileStringW(kSection, L"buffer_ms", bufferText.c_str(),
                                    state.ini.c_str()) ||
        !WritePrivateProfileStringW(kSection, L"gapless", gapless, state.ini.c_str())) {
        const std::wstring text = L"Не удалось сохранить настройки в файл " + state.ini + L".";
        MessageBoxW(dialog, text.c_str(), kTitle, MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

INT_PTR CALLBACK SettingsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    try {
        if (message == WM_INITDIALOG) {
            const auto *state = reinterpret_cast<const DialogState *>(lParam);
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            FillDevices(GetDlgItem(dialog, kDeviceCombo), state->settings.device);
            const std::wstring range = L"Длина буфера, мс (от " + std::to_wstring(kMinBufferMs) +
                                       L" до " + std::to_wstring(kMaxBufferMs) + L"):";
            SetDlgItemTextW(dialog, kBufferLabel, range.c_str());
            SendDlgItemMessageW(dialog, kBufferEdit, EM_LIMITTEXT, kBufferDigits, 0);
            SetDlgItemInt(dialog, kBufferEdit, static_cast<UINT>(state->settings.bufferMs), FALSE);
            CheckDlgButton(dialog, kGaplessCheck,
                           state->settings.gapless ? BST_CHECKED : BST_UNCHECKED);
            return TRUE;
        }
        if (message != WM_COMMAND)
            return FALSE;
        const auto *state =
            reinterpret_cast<const DialogState *>(GetWindowLongPtrW(dialog, DWLP_USER));
        switch (LOWORD(wParam)) {
        case IDOK:
            if (state && Save(dialog, *state))
                EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
        }
    } catch (...) {
        return FALSE;
    }
}

// Modal on the caller's thread; OK writes [out_mixer] device and buffer_ms, which the next Open
// reads. Cancel writes nothing.
void VELMOR_CDECL Configure(VelmorWindow parent) noexcept {
    try {
        DialogState state{IniPath(), ReadSettings()};
        if (state.ini.empty()) {
            MessageBoxW(static_cast<HWND>(parent), L"Не удалось узнать, где хранятся настройки.",
                        kTitle, MB_OK | MB_ICONERROR);
            return;
        }
        const TemplateWriter dialog = BuildTemplate();
        if (DialogBoxIndirectParamW(reinterpret_cast<HINSTANCE>(&__ImageBase), dialog.Get(),
                                    static_cast<HWND>(parent), SettingsProc,
                                    reinterpret_cast<LPARAM>(&state)) == -1)
            MessageBoxW(static_cast<HWND>(parent), L"Не удалось открыть окно настроек.", kTitle,
                        MB_OK | MB_ICONERROR);
    } catch (...) {
    }
}
void VELMOR_CDECL About(VelmorWindow parent) noexcept {
    MessageBoxW(static_cast<HWND>(parent), L"Вывод на звуковое устройство (waveOut) для Velmor 1.0",
                L"О модуле вывода", MB_OK | MB_ICONINFORMATION);
}
void VELMOR_CDECL Init() noexcept {}
void VELMOR_CDECL Quit() noexcept {
    // The last track's end, queued when its decoder finished, is still heard.
    g_device.WaitForTail();
    g_device.CloseNow();
}
std::int32_t VELMOR_CDECL Open(std::int32_t rate, std::int32_t channels, std::int32_t bits,
                               std::int32_t bufferMs, std::int32_t preBufferMs) noexcept {
    try {
        return g_device.Open(rate, channels, bits, bufferMs, preBufferMs);
    } catch (...) {
        return -1;
    }
}
void VELMOR_CDECL Close() noexcept {
    g_device.Close();
}
std::int32_t VELMOR_CDECL Write(const void *b, std::int32_t n) noexcept {
    return g_device.Write(b, n);
}
std::int32_t VELMOR_CDECL CanWrite() noexcept {
    return g_device.CanWrite();
}
std::int32_t VELMOR_CDECL IsPlaying() noexcept {
    return g_device.IsPlaying();
}
std::int32_t VELMOR_CDECL Pause(std::int32_t p) noexcept {
    return g_device.Pause(p);
}
void VELMOR_CDECL SetVolume(std::int32_t v) noexcept {
    g_device.SetVolume(v);
}
void VELMOR_CDECL SetPan(std::int32_t p) noexcept {
    g_device.SetPan(p);
}
void VELMOR_CDECL Flush(std::int32_t ms) noexcept {
    g_device.Flush(ms);
}
std::int32_t VELMOR_CDECL OutputTime() noexcept {
    return g_device.OutputTime();
}
std::int32_t VELMOR_CDECL WrittenTime() noexcept {
    return g_device.WrittenTime();
}

} // namespace
} // namespace velmor

using namespace velmor;

extern "C" VELMOR_EXPORT_DECL OutputModule *VELMOR_CDECL velmorGetOutModule() noexcept {
    static char description[] = "Velmor sound device output (waveOut) 1.0";
    g_module.version = VELMOR_OUTPUT_VERSION;
    g_module.description = description;
    g_module.identity.number = 32;
    g_module.configure = Configure;
    g_module.about = About;
    g_module.init = Init;
    g_module.quit = Quit;
    g_module.open = Open;
    g_module.close = velmor::Close;
    g_module.write = Write;
    g_module.canWrite = CanWrite;
    g_module.isPlaying = IsPlaying;
    g_module.pause = Pause;
    g_module.setVolume = SetVolume;
    g_module.setPan = SetPan;
    g_module.flush = Flush;
    g_module.getOutputTime = OutputTime;
    g_module.getWrittenTime = WrittenTime;
    return &g_module;
}
