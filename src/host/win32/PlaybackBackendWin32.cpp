// Drives the chosen input module through the host's path wrappers; a module's missing function
// is treated as a call that does nothing (or a play that fails).
#include "host/win32/PlaybackBackendWin32.h"

#include "config/ConfigStore.h"
#include "platform/AnsiPath.h"
#include "host/win32/InputPlugins.h"
#include "host/win32/OutputPlugins.h"
#include "platform/win32/FileSystemWin32.h"

#include <optional>

namespace velmor {
// Plays files through input module records on behalf of the playback controller. Open chooses a
// record, binds its output and returns the one Driver kept for that record, which forwards each
// control to the record's function pointers. Play and Stop publish the state other threads read:
// playing_ pairs module and path under playingLock_, current_ serves flags and equalizer calls
// without a lock, and started_ under moduleLock_ gates time queries. The first two are set before
// the module starts, started_ only once it has.
class Win32PlaybackBackend::Driver final : public PlaybackModule {
public:
    Driver(Win32PlaybackBackend &backend, InputPluginHost &host, InputModule &record)
        : backend_(backend), host_(host), record_(record) {}

    [[nodiscard]] InputModule &Record() const { return record_; }

    int Play(std::u16string_view path) override {
        // Named before play: the host never frees a library whose module may be running; and
        // current before play, as the module's decoding thread asks the chain from its start.
        host_.SetPlayingModule(&record_);
        backend_.SetPlaying(&record_, path);
        backend_.current_.store(&record_);
        // Held across the whole play call, so OutputTimeNow waits until the outcome is known.
        // SetPlaying takes playingLock_ inside this lock on the failure path; taking the two in
        // the opposite order elsewhere could deadlock.
        MutexLock guard(backend_.moduleLock_);
        const int result = host_.Play(record_, path);
        // Zero means started. Any other result withdraws what was published above, in reverse
        // order, and goes back to the caller.
        if (result != 0) {
            backend_.current_.store(nullptr);
            backend_.SetPlaying(nullptr, {});
            host_.SetPlayingModule(nullptr);
            return result;
        }
        backend_.started_ = &record_;
        return result;
    }
    void Stop() override {
        {
            // The inner scope ends the lock once stop has returned. started_ is cleared inside it,
            // so a time query that was waiting gets no value instead of calling a stopped module.
            MutexLock guard(backend_.moduleLock_);
            backend_.started_ = nullptr;
            if (record_.stop)
                record_.stop();
        }
        // Withdrawn only after stop returns: until then the module's own threads may still ask for
        // flags or the equalizer, and the host must keep its library loaded.
        backend_.current_.store(nullptr);
        backend_.SetPlaying(nullptr, {});
        host_.SetPlayingModule(nullptr);
    }
    void Pause() override {
        if (record_.pause)
            record_.pause();
    }
    void Unpause() override {
        if (record_.unpause)
            record_.unpause();
    }
    int OutputTimeMs() override { return record_.getOutputTime ? record_.getOutputTime() : 0; }
    int LengthMs() override { return record_.getLength ? record_.getLength() : -1; }
    void SetOutputTimeMs(int ms) override {
        if (record_.setOutputTime)
            record_.setOutputTime(ms);
    }
    void SetVolume(int volume) override {
        if (record_.setVolume)
            record_.setVolume(volume);
    }
    void SetPan(int pan) override {
        if (record_.setPan)
            record_.setPan(pan);
    }
    bool Seekable() override { return record_.seekable != 0; }
    void FlushOutput(int timeMs) override {
        // Read afresh on each call because Bind rewrites it at every Open; it is null for a module
        // that uses no output.
        OutputModule *output = record_.output;
        if (output && output->flush)
            output->flush(timeMs);
    }

private:
    Win32PlaybackBackend &backend_;
    InputPluginHost &host_;
    InputModule &record_;
};

Win32PlaybackBackend::Win32PlaybackBackend(InputPluginHost &inputs, OutputPluginHost &outputs,
                                           ConfigStore &config, std::function<HWND()> mainWindow)
    : inputs_(inputs), outputs_(outputs), config_(config), mainWindow_(std::move(mainWindow)) {}

Win32PlaybackBackend::~Win32PlaybackBackend() = default;

PlaybackModule *Win32PlaybackBackend::Open(std::u16string_view path) {
    InputModule *record = inputs_.FindInputModule(path);
    if (!record)
        return nullptr;
    const HWND window = mainWindow_ ? mainWindow_() : nullptr;
    // Binding comes before the driver lookup, so a changed outname takes effect at the next Open
    // even when the driver already exists.
    if (!outputs_.Bind(*record, config_.Str(Key::outname), window))
        return nullptr;
    for (const auto &driver : drivers_) {
        if (&driver->Record() == record)
            return driver.get();
    }
    // Each driver is allocated separately, so pointers returned earlier stay valid when the vector
    // grows.
    drivers_.push_back(std::make_unique<Driver>(*this, inputs_, *record));
    return drivers_.back().get();
}

Win32PlaybackBackend::Playing Win32PlaybackBackend::NowPlaying() const {
    MutexLock guard(playingLock_);
    // Returns a copy made under the lock, so the caller's path cannot change when playback moves
    // on.
    return playing_;
}

void Win32PlaybackBackend::SetPlaying(const InputModule *module, std::u16string_view path) {
    MutexLock guard(playingLock_);
    playing_.module = module;
    playing_.path.assign(path);
}

bool Win32PlaybackBackend::HasCurrent() const {
    return current_.load() != nullptr;
}

std::int32_t Win32PlaybackBackend::Flags() const {
    // Loaded once, so the null check and the read use the same record even if Stop clears current_
    // in between.
    const InputModule *module = current_.load();
    return module ? module->flags : 0;
}

void Win32PlaybackBackend::EqSet(const EqSettings &settings) {
    const InputModule *module = current_.load();
    if (!module || !module->eqSet)
        return;
    module->eqSet(settings.enabled ? 1 : 0, settings.bands.data(), settings.preamp);
}

std::optional<std::int32_t> Win32PlaybackBackend::OutputTimeNow() {
    MutexLock guard(moduleLock_);
    // Tests started_ rather than current_, which is already set while play is still running. The
    // lock stays held during the call below, keeping Stop out until it returns.
    if (!started_ || !started_->getOutputTime)
        return std::nullopt;
    return started_->getOutputTime();
}

std::string Win32PlaybackBackend::AnsiPath(std::u16string_view path) {
    return ToAnsiPath(path, ShortPathWin32);
}

} // namespace velmor
