// The player's own services: the registry, the event service and the twelve built-in services
// registered at start-up, brought up and taken down as one unit.
#pragma once

#include "services/ApplicationApi.h"
#include "services/ServiceManager.h"
#include "services/SystemCallbacks.h"

#include <memory>

namespace velmor {

class ConfigStore;
class FileDecodeApi;
class LanguageResources;
class MetadataApi;
class RandomSource;
class TextFeed;

// UI thread only. Create registers "System Callback API", "Brume Config API", "Memory Manager",
// "Metadata API", "Application API", "zlib inflate", "Random Number API", "File Decode API",
// "Language API", "Album Art API", "Video Text Feed" and "Playlist Text Feed", in this order;
// Destroy deregisters and destroys them in reverse, then the callbacks and the manager.
// Registry() and Callbacks() are valid between Create and Destroy only.
class BuiltinServices {
public:
    BuiltinServices();
    ~BuiltinServices(); // runs Destroy when still created
    BuiltinServices(const BuiltinServices &) = delete;
    BuiltinServices &operator=(const BuiltinServices &) = delete;

    // What the services are built over; everything named must outlive Destroy.
    struct Context {
        ConfigStore &config;
        ApplicationHost &application;
        LanguageResources &language;
        ApplicationPaths paths;
    };

    // Once; a second call while created does nothing.
    void Create(const Context &context);
    void Destroy();
    bool Created() const { return state_ != nullptr; }

    ServiceManager &Registry();
    SystemCallbacks &Callbacks();

    // The services the input plug-in host feeds once its modules are loaded.
    MetadataApi &Metadata();
    FileDecodeApi &FileDecode();

    // The process random source the random-number service draws from, seeded from the clocks
    // at Create (the random skin draws from it too); null while not created.
    [[nodiscard]] RandomSource *Random();

    // The two feeds, for the windows that push their information texts.
    TextFeed &VideoFeed();
    TextFeed &PlaylistFeed();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace velmor
