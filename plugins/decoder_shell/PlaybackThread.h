// The decoding thread of our input plug-ins: blocks of kBlockFrames go to vis and the analyser
// (whole blocks only), then DSP (room for twice the block), then the output, which is waited on
// while pause, seek and stop are honoured; the end of the track is posted to the player only
// once the output has played everything out. A plug-in supplies the stream: its format, a
// seek and a block read.
#pragma once

#include "base/win32/Handles.h"
#include "velmor/Velmor.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

namespace velmor::decoder {

class PlaybackThread {
public:
    static constexpr int kBlockFrames = 576; // one vis block per write
    static constexpr DWORD kPollMs = 10;

    struct Format {
        int channels = 0;
        int bits = 0; // of the samples handed on: 8, 16 or 24
        int rate = 0;
    };

    PlaybackThread(const PlaybackThread &) = delete;
    PlaybackThread &operator=(const PlaybackThread &) = delete;

    [[nodiscard]] bool Start() {
        wake_.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        if (!wake_)
            return false;
        thread_.Reset(CreateThread(nullptr, 0, &PlaybackThread::ThreadEntry, this, 0, nullptr));
        return thread_.Valid();
    }
    // Derived classes call this from their destructor: the thread uses their members.
    void Stop() {
        kill_ = true;
        if (thread_) {
            SetEvent(wake_.Get());
            WaitForSingleObject(thread_.Get(), INFINITE);
            thread_.Reset();
        }
        wake_.Reset();
    }
    void SetPaused(bool paused) {
        pauseWanted_ = paused;
        SetEvent(wake_.Get());
    }
    bool Paused() const { return pauseWanted_; }
    void Seek(int ms) {
        seekMs_ = std::max(ms, 0);
        SetEvent(wake_.Get());
    }
    // A seek not yet carried out is reported as the position, so the bar does not jump back.
    int PendingSeek() const { return seekMs_; }

protected:
    PlaybackThread(InputModule &module, Format format) : module_(module), format_(format) {}
    ~PlaybackThread() = default;

    // Moves the stream to ms; false when nothing is left to play from there.
    virtual bool SeekTo(int ms) = 0;
    // Fills pcm with up to kBlockFrames frames of the format; 0 ends the track (the end of the
    // stream, or damage it cannot get past).
    virtual int ReadBlock(std::uint8_t *pcm) = 0;

private:
    static DWORD WINAPI ThreadEntry(void *self) noexcept {
        try {
            static_cast<PlaybackThread *>(self)->Run();
        } catch (...) {
            // The output may hold a half block; stopping is the user's next step either way.
        }
        return 0;
    }

    void ApplyPause(OutputModule &out, bool &applied) {
        const bool wanted = pauseWanted_;
        if (wanted == applied)
            return;
        if (out.pause)
            out.pause(wanted ? 1 : 0);
        applied = wanted;
    }

    void Run() {
        OutputModule &out = *module_.output;
        const int channels = format_.channels;
        const int bits = format_.bits;
        const int frameBytes = channels * bits / 8;
        std::vector<std::uint8_t> pcm(2 * kBlockFrames * static_cast<std::size_t>(frameBytes));
        bool pausedApplied = false;
        bool ended = false;
        bool endPosted = false;

        while (!kill_) {
            ApplyPause(out, pausedApplied);
            if (const int seek = seekMs_.exchange(-1); seek >= 0) {
                ended = !SeekTo(seek);
                out.flush(seek);
                endPosted = false;
                continue;
            }
            if (pausedApplied) {
                WaitForSingleObject(wake_.Get(), 50);
                continue;
            }
            if (ended) {
                if (!endPosted && !out.isPlaying()) {
                    PostMessageW(static_cast<HWND>(module_.mainWindow), VELMOR_END_OF_TRACK_MESSAGE,
                                 0, 0);
                    endPosted = true;
                }
                WaitForSingleObject(wake_.Get(), kPollMs);
                continue;
            }
            const int frames = ReadBlock(pcm.data());
            if (frames <= 0) {
                ended = true;
                continue;
            }
            const int stamp = out.getWrittenTime();
            if (frames == kBlockFrames) {
                if (module_.visAddPcm)
                    module_.visAddPcm(pcm.data(), channels, bits, stamp);
                if (module_.analyzerAddPcm)
                    module_.analyzerAddPcm(pcm.data(), channels, bits, stamp);
            }
            int samples = frames;
            if (module_.dspActive && module_.dspActive() && module_.dspProcess) {
                samples = module_.dspProcess(pcm.data(), samples, bits, channels, format_.rate);
                samples = std::clamp(samples, 0, 2 * kBlockFrames);
            }
            WriteBlock(out, pcm.data(), samples * frameBytes, pausedApplied);
        }
    }

    // Waits for room, honouring stop, seek and pause meanwhile; a seek drops the block.
    void WriteBlock(OutputModule &out, const std::uint8_t *data, int bytes, bool &pausedApplied) {
        while (bytes > 0 && !kill_ && seekMs_ < 0) {
            ApplyPause(out, pausedApplied);
            if (!pausedApplied && out.canWrite() >= bytes && out.write(data, bytes) == 0)
                return;
            WaitForSingleObject(wake_.Get(), kPollMs);
        }
    }

    InputModule &module_;
    const Format format_;
    KernelHandle thread_;
    KernelHandle wake_;
    std::atomic<bool> kill_{false};
    std::atomic<bool> pauseWanted_{false};
    std::atomic<int> seekMs_{-1};
};

} // namespace velmor::decoder
