// The host's decode sink (an OutputModule of its own), the watcher that catches the module's
// end-of-track message, and the reader that hands the caller's buffers to the decoding thread.
#include "host/win32/ExtendedInfoPlayback.h"

#include "base/CallbackSlot.h"
#include "base/ThreadSafety.h"
#include "base/win32/Handles.h"

#include "config/ConfigStore.h"
#include "host/win32/FaultGuard.h"
#include "host/win32/InputPlugins.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace velmor {
namespace {

constexpr UINT kEndOfTrackMessage = VELMOR_END_OF_TRACK_MESSAGE;
constexpr int kOpenWaits = 5000; // of one millisecond each
// The size reported to the module whenever a read is waiting, whatever the size of the caller's
// buffer; bytes beyond that buffer go to carry_.
constexpr int32_t kWaitingRoom = 65536;
// A module that delivers nothing for this long is taken as stuck: the read fails.
constexpr DWORD kStallMs = 10000;
constexpr wchar_t kWatcherClass[] = L"VelmorDecodeWatcher";

class PlaybackReader;

// The one reader the sink serves, while a decode by playing runs: the sink's entries are plain
// C callbacks without a context.
CallbackSlot<PlaybackReader> &Reader() {
    // A function-local static is built on first use, so the slot exists however early a sink entry
    // is called.
    static CallbackSlot<PlaybackReader> slot;
    return slot;
}

// Runs a message-only window on a thread of its own, so the end-of-track message arrives
// whichever thread reads.
class EndWatcher {
public:
    EndWatcher() = default;
    EndWatcher(const EndWatcher &) = delete;
    EndWatcher &operator=(const EndWatcher &) = delete;
    // The window belongs to the watcher's thread and only that thread may destroy it, so the
    // destructor posts WM_CLOSE and then waits for the loop to end. If no window was made, the
    // thread leaves by itself and there is nothing to post.
    ~EndWatcher() {
        if (thread_) {
            if (window_)
                PostMessageW(window_, WM_CLOSE, 0, 0);
            WaitForSingleObject(thread_.Get(), INFINITE);
        }
    }

    // ended (the caller's, which must outlive the watcher) is signalled when the message
    // arrives.
    [[nodiscard]] bool Start(HANDLE ended) {
        ended_ = ended;
        ready_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!ready_)
            return false;
        thread_.Reset(CreateThread(nullptr, 0, &EndWatcher::Entry, this, 0, nullptr));
        if (!thread_)
            return false;
        // window_ is written by the new thread, so it may be read only after ready_ is signalled.
        // Entry signals it on failure too, otherwise this wait would never return.
        WaitForSingleObject(ready_.Get(), INFINITE);
        return window_ != nullptr;
    }
    HWND Window() const { return window_; }
    bool Ended() const { return ended_flag_.load(); }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam,
                                      LPARAM lParam) noexcept {
        auto *self = reinterpret_cast<EndWatcher *>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // self is still null for messages sent while CreateWindowExW runs, because the pointer is
        // stored only afterwards; those go to DefWindowProcW.
        if (message == kEndOfTrackMessage && self) {
            // The flag is set before the event, so a reader woken by the event already finds
            // Ended() true.
            self->ended_flag_ = true;
            SetEvent(self->ended_);
            return 0;
        }
        if (message == WM_CLOSE) {
            DestroyWindow(window);
            return 0;
        }
        if (message == WM_DESTROY) {
            // Ends the GetMessageW loop in Entry, and with it the thread that the destructor waits
            // for.
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    static DWORD WINAPI Entry(void *p) noexcept {
        auto *self = static_cast<EndWatcher *>(p);
        WNDCLASSW wc{};
        wc.lpfnWndProc = &EndWatcher::Procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kWatcherClass;
        RegisterClassW(&wc); // already registered by an earlier decode: fine
        self->window_ = CreateWindowExW(0, kWatcherClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        wc.hInstance, nullptr);
        if (self->window_)
            SetWindowLongPtrW(self->window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        SetEvent(self->ready_.Get());
        if (!self->window_)
            return 0;
        MSG msg;
        // GetMessageW gives 0 for WM_QUIT and -1 for an error; comparing with > 0 ends the loop on
        // both.
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
        return 0;
    }

    KernelHandle thread_;
    KernelHandle ready_;
    HANDLE ended_ = nullptr; // the reader's
    HWND window_ = nullptr;
    // Atomic because the window's thread writes it while the reading thread polls it in Read.
    std::atomic<bool> ended_flag_{false};
};

// The configuration items a decode by playing changes, saved for the restore.
struct SavedSettings {
    int32_t bits = 0, surround = 0, mono = 0, replaygain = 0;
};

// Joins two sides: the module's threads push samples in through the Sink calls, and the caller
// pulls them out with Read. A write is accepted only while a Read has lent its buffer as target_,
// so the module is held to the caller's pace. What does not fit waits in carry_ for later reads.
// The order of use is TakeSink, Start, then Read until it returns 0; destruction undoes whatever
// Start got done.
class PlaybackReader final : public PcmReader {
public:
    PlaybackReader(InputPluginHost &inputs, ConfigStore *config, InputModule &module)
        : inputs_(inputs), config_(config), module_(module) {}
    // Finish runs before any member is destroyed, so the sink is still installed and answers the
    // module while it is being stopped.
    ~PlaybackReader() override { Finish(); }
    PlaybackReader(const PlaybackReader &) = delete;
    PlaybackReader &operator=(const PlaybackReader &) = delete;

    // The sink serves this reader until it is gone; false while another reader has it.
    [[nodiscard]] bool TakeSink() {
        sink_ = Reader().TryInstall(*this);
        return sink_.has_value();
    }

    // ---- the sink's side, on the module's threads ----
    int32_t SinkOpen(int32_t rate, int32_t channels, int32_t bits) {
        MutexLock guard(lock_);
        format_ = {bits, channels, rate, false};
        SetEvent(opened_.Get());
        return 0;
    }
    int32_t SinkWrite(const void *data, int32_t bytes) {
        if (bytes <= 0 || data == nullptr)
            return 0;
        MutexLock guard(lock_);
        // Also the state during Start: until the first Read, samples are refused rather than
        // queued.
        if (target_ == nullptr)
            return 1; // nobody waits: the module tries again after canWrite
        const auto *p = static_cast<const uint8_t *>(data);
        // For example, a write of 10000 bytes into an empty 4096-byte buffer copies 4096 and puts
        // 5904 in carry_. If the buffer is already full, n is 0 and everything is carried.
        const int32_t n = std::min(bytes, room_ - filled_);
        std::memcpy(target_ + filled_, p, static_cast<std::size_t>(n));
        filled_ += n;
        carry_.insert(carry_.end(), p + n, p + bytes);
        // Counts carried bytes as well, since they were accepted; refused writes are not counted
        // and so do not advance the time.
        written_ += bytes;
        SetEvent(delivered_.Get());
        return 0;
    }
    int32_t SinkCanWrite() {
        MutexLock guard(lock_);
        // A non-empty carry_ also means no room: those bytes come earlier in the stream and must
        // be read first.
        return target_ != nullptr && carry_.empty() ? kWaitingRoom : 0;
    }
    int32_t SinkWrittenMs() {
        MutexLock guard(lock_);
        const int64_t rate = ByteRate(format_);
        // With 44100 Hz, stereo, 16 bits the rate is 176400 bytes a second, so 88200 bytes give
        // 500 ms. Before the sink is opened the rate may be 0, which must not be divided by.
        return rate ? static_cast<int32_t>(std::min<int64_t>(written_ * 1000 / rate, INT32_MAX))
                    : 0;
    }
    void SinkFlush() {
        MutexLock guard(lock_);
        carry_.clear();
    }

    // ---- the caller's side ----
    [[nodiscard]] bool Start(std::u16string_view path, const VelmorDecodeRequest &request,
                             const PcmFormat &wanted) {
        opened_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        delivered_.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        ended_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!opened_ || !delivered_ || !ended_ || !watcher_.Start(ended_.Get()))
            return false;
        if (config_) {
            saved_ = {config_->Int(Key::audio_bits), config_->Int(Key::audio_surround),
                      config_->Int(Key::audio_mono), config_->Int(Key::replaygain)};
            // A request without a bit depth leaves the user's setting in force.
            if (request.bitsPerSample > 0)
                config_->SetInt(Key::audio_bits, wanted.bits);
            // Six channels give surround 1 and mono 0, one channel gives 0 and 1; two channels, or
            // 0 for no wish, give 0 for both.
            config_->SetInt(Key::audio_surround, wanted.channels > 2 ? 1 : 0);
            config_->SetInt(Key::audio_mono, wanted.channels == 1 ? 1 : 0);
            config_->SetInt(Key::replaygain, 0);
            changedSettings_ = true;
        }
        savedOutput_ = module_.output;
        savedWindow_ = module_.mainWindow;
        // Both must be in place before Play, which may start writing and post its end message
        // before it returns.
        module_.output = Sink();
        module_.mainWindow = watcher_.Window();
        swapped_ = true;
        // Starts as a failure, so a call that never delivers a result is not mistaken for success.
        int played = 1;
        if (!RunGuarded([&] { played = inputs_.Play(module_, path); }) || played != 0)
            return false;
        playing_ = true;
        const HANDLE opened = opened_.Get();
        for (int i = 0; i < kOpenWaits; ++i) {
            // Wakes for window messages as well as for the event, so this thread's windows stay
            // responsive while it waits. Their handlers can therefore run inside Start.
            if (MsgWaitForMultipleObjects(1, &opened, FALSE, 1, QS_ALLINPUT) == WAIT_OBJECT_0)
                return true;
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        // Last look, for an open that arrived while the final messages were being dispatched.
        return WaitForSingleObject(opened, 0) == WAIT_OBJECT_0;
    }
    PcmFormat Format() {
        MutexLock guard(lock_);
        return format_;
    }

    // Serves left-over bytes first, and only when there are none lends the buffer to the sink and
    // waits. It may return fewer bytes than asked for: after the 10000-byte write above, reads of
    // 4096 bytes give 4096, then 4096, then 1808.
    int32_t Read(void *buffer, int32_t bytes, bool *error) override {
        if (bytes <= 0)
            return 0;
        {
            MutexLock guard(lock_);
            if (!carry_.empty()) {
                const auto n = static_cast<std::size_t>(
                    std::min<int64_t>(bytes, static_cast<int64_t>(carry_.size())));
                std::memcpy(buffer, carry_.data(), n);
                carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(n));
                return static_cast<int32_t>(n);
            }
            // Tested after carry_, so samples left over when the track ends are still handed out.
            if (watcher_.Ended())
                return 0;
            // From here until target_ is cleared the module's thread writes straight into the
            // caller's buffer. The lock is released before the wait, because SinkWrite needs it to
            // deliver.
            target_ = static_cast<uint8_t *>(buffer);
            room_ = bytes;
            filled_ = 0;
        }
        const HANDLE waits[] = {delivered_.Get(), ended_.Get()};
        const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, kStallMs);
        MutexLock guard(lock_);
        const int32_t got = filled_;
        // Cleared under the lock before returning, so no later write can reach a buffer the caller
        // has taken back.
        target_ = nullptr;
        // A timeout counts as an error only if nothing arrived; otherwise the bytes received are
        // returned as usual.
        if (woke == WAIT_TIMEOUT && got == 0 && error)
            *error = true;
        return got;
    }
    int32_t Seek(int32_t) override { return 0; }
    bool CanSeek() const override { return false; }

    static OutputModule *Sink();

private:
    // The module is stopped first, while its output is still the sink, because its threads may be
    // writing until then. The result of the guarded stop is ignored so that the restore follows in
    // either case.
    void Finish() {
        if (playing_ && module_.stop)
            (void)RunGuarded([&] { module_.stop(); });
        if (swapped_) {
            module_.output = savedOutput_;
            module_.mainWindow = savedWindow_;
        }
        // True only if config_ was not null in Start, so no further check is needed.
        if (changedSettings_) {
            config_->SetInt(Key::audio_bits, saved_.bits);
            config_->SetInt(Key::audio_surround, saved_.surround);
            config_->SetInt(Key::audio_mono, saved_.mono);
            config_->SetInt(Key::replaygain, saved_.replaygain);
        }
    }

    InputPluginHost &inputs_;
    // May be null; the settings are then neither changed nor restored.
    ConfigStore *config_;
    InputModule &module_;
    KernelHandle opened_;
    KernelHandle delivered_;
    KernelHandle ended_;
    EndWatcher watcher_; // after ended_, which its thread signals: it ends first
    SavedSettings saved_;
    bool changedSettings_ = false;
    OutputModule *savedOutput_ = nullptr;
    VelmorWindow savedWindow_ = nullptr;
    bool swapped_ = false;
    bool playing_ = false;

    // Guards what the module's threads and the reading thread share: the format, the lent buffer,
    // the carried bytes and the count.
    Mutex lock_;
    PcmFormat format_ VELMOR_GUARDED_BY(lock_);
    uint8_t *target_ VELMOR_GUARDED_BY(lock_) = nullptr;
    int32_t room_ VELMOR_GUARDED_BY(lock_) = 0;
    int32_t filled_ VELMOR_GUARDED_BY(lock_) = 0;
    // Accepted bytes that did not fit the lent buffer, in stream order; Read takes from the front.
    std::vector<uint8_t> carry_ VELMOR_GUARDED_BY(lock_);
    int64_t written_ VELMOR_GUARDED_BY(lock_) = 0;
    // Last, so it ends first: no sink call is inside the reader once the rest goes.
    std::optional<CallbackSlot<PlaybackReader>::Installation> sink_;
};

// ---- the sink record: every entry forwards to the current reader ----

int32_t VELMOR_CDECL SinkOpen(int32_t rate, int32_t channels, int32_t bits, int32_t,
                              int32_t) noexcept {
    // The first argument of With is the answer when no reader is installed; here -1 makes the open
    // fail.
    return Reader().With(-1, [&](PlaybackReader &r) { return r.SinkOpen(rate, channels, bits); });
}
void VELMOR_CDECL SinkClose() noexcept {}
int32_t VELMOR_CDECL SinkWrite(const void *data, int32_t bytes) noexcept {
    // Growing carry_ can throw, and an exception leaving a noexcept function would end the
    // process. It is turned into the same answer as a refused write.
    try {
        return Reader().With(1, [&](PlaybackReader &r) { return r.SinkWrite(data, bytes); });
    } catch (...) {
        return 1;
    }
}
int32_t VELMOR_CDECL SinkCanWrite() noexcept {
    return Reader().With(0, [](PlaybackReader &r) { return r.SinkCanWrite(); });
}
// Nothing is ever buffered: the module may end as soon as it has written everything.
int32_t VELMOR_CDECL SinkIsPlaying() noexcept {
    return 0;
}
int32_t VELMOR_CDECL SinkPause(int32_t) noexcept {
    return 0;
}
void VELMOR_CDECL SinkSetVolume(int32_t) noexcept {}
void VELMOR_CDECL SinkSetPan(int32_t) noexcept {}
void VELMOR_CDECL SinkFlush(int32_t) noexcept {
    Reader().With([](PlaybackReader &r) { r.SinkFlush(); });
}
// Serves as both output time and written time: no device lies behind the sink, so nothing written
// is still waiting to be heard.
int32_t VELMOR_CDECL SinkTime() noexcept {
    return Reader().With(0, [](PlaybackReader &r) { return r.SinkWrittenMs(); });
}
void VELMOR_CDECL SinkNoWindow(VelmorWindow) noexcept {}
void VELMOR_CDECL SinkNothing() noexcept {}

// Not const, since a module holds its output as a plain OutputModule pointer. The same record
// serves every decode; what belongs to one decode lives in the reader.
OutputModule g_sink = [] {
    OutputModule m{};
    m.version = VELMOR_OUTPUT_VERSION;
    m.description = "Velmor decode sink";
    m.identity.number = kDecodeSinkIdentity;
    m.configure = SinkNoWindow;
    m.about = SinkNoWindow;
    m.init = SinkNothing;
    m.quit = SinkNothing;
    m.open = SinkOpen;
    m.close = SinkClose;
    m.write = SinkWrite;
    m.canWrite = SinkCanWrite;
    m.isPlaying = SinkIsPlaying;
    m.pause = SinkPause;
    m.setVolume = SinkSetVolume;
    m.setPan = SinkSetPan;
    m.flush = SinkFlush;
    m.getOutputTime = SinkTime;
    m.getWrittenTime = SinkTime;
    return m;
}();

OutputModule *PlaybackReader::Sink() {
    return &g_sink;
}

} // namespace

// Takes the sink before Start touches the module or the settings, so a second decode is turned
// away without disturbing the running one. The returned reader keeps references to inputs and
// module, which must both outlive it.
std::unique_ptr<PcmReader> OpenByPlaying(InputPluginHost &inputs, ConfigStore *config,
                                         InputModule &module, std::u16string_view path,
                                         VelmorDecodeRequest &request, PcmFormat *delivered,
                                         int32_t *length) {
    if (!(module.flags & VELMOR_INPUT_USES_OUTPUT) || !module.play) {
        request.result = VELMOR_DECODE_NOT_PLAYABLE;
        return nullptr;
    }
    auto reader = std::make_unique<PlaybackReader>(inputs, config, module);
    if (!reader->TakeSink()) {
        request.result = VELMOR_DECODE_OPEN_FAILED; // the one sink is in use
        return nullptr; // never started: its destruction undoes nothing
    }
    // Until the sink reports, the wanted format is the request's own.
    const PcmFormat wanted{request.bitsPerSample, request.channels, request.sampleRate, false};
    if (!reader->Start(path, request, wanted)) {
        request.result = VELMOR_DECODE_OPEN_FAILED;
        return nullptr; // the reader stops the module and restores everything
    }
    // The format the sink was opened with, not the wanted one; the length in bytes is worked out
    // from it.
    const PcmFormat format = reader->Format();
    // Stays -1, meaning unknown, if the module reports no length.
    int lengthMs = -1;
    inputs.GetFileInfo(module, path, nullptr, &lengthMs);
    *delivered = format;
    *length = LengthFromMs(lengthMs, format);
    return reader;
}

} // namespace velmor
