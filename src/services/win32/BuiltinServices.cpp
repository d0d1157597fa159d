// Creation, registration order and teardown of the built-in services.
#include "services/win32/BuiltinServices.h"

#include "services/AlbumArtApi.h"
#include "services/ApplicationApi.h"
#include "services/ConfigApi.h"
#include "services/FileDecodeApi.h"
#include "services/LanguageApi.h"
#include "services/MemoryManager.h"
#include "services/MetadataApi.h"
#include "services/RandomNumberApi.h"
#include "services/SingleInstanceFactory.h"
#include "services/TextFeed.h"
#include "services/ZlibApi.h"
#include "velmor/ServiceGuids.h"

#include <windows.h>

#include <vector>

namespace velmor {
namespace {

// The services' generator, seeded from the clocks.
void SeedFromClocks(SharedRandom &random) {
    // Clocks of different resolution are combined, so two starts within one step of the coarse
    // GetTickCount can still differ in their seeds.
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    // FILETIME comes as two 32-bit halves. The high one is widened first, because shifting a
    // 32-bit value by 32 is undefined: high 1 and low 2 give 0x100000002.
    const RandomSeedInputs inputs{GetTickCount(), static_cast<uint64_t>(counter.QuadPart),
                                  (static_cast<uint64_t>(now.dwHighDateTime) << 32) |
                                      now.dwLowDateTime};
    const auto key = MakeRandomSeedKey(inputs);
    random.SeedByArray(key.data(), key.size());
}

} // namespace

// Members are declared in creation order, so they are destroyed in reverse.
struct BuiltinServices::State {
    // Initialisers run in the order of the member declarations, whatever the order here, so a
    // service must be declared before its factory and before the services built from it, as memory
    // is before albumArt. The two feed factories pass VELMOR_TYPE_TEXT_FEED; the others keep the
    // default VELMOR_TYPE_UNIQUE.
    explicit State(const Context &context)
        : callbacksFactory("System Callback API", VELMOR_GUID_SYSTEM_CALLBACK_API, callbacks),
          config(context.config),
          configFactory("Brume Config API", VELMOR_GUID_CONFIG_API, config),
          memory(callbacks), memoryFactory("Memory Manager", VELMOR_GUID_MEMORY_MANAGER, memory),
          metadata(registry), metadataFactory("Metadata API", VELMOR_GUID_METADATA_API, metadata),
          application(context.application, context.paths),
          applicationFactory("Application API", VELMOR_GUID_APPLICATION_API, application),
          zlibFactory("zlib inflate", VELMOR_GUID_ZLIB_INFLATE, zlib),
          randomFunctions(ServeRandomFunctions(random)), randomApi(random),
          randomFactory("Random Number API", VELMOR_GUID_RANDOM_NUMBER_API, randomApi),
          decodeFactory("File Decode API", VELMOR_GUID_FILE_DECODE_API, decode),
          language(context.language),
          languageFactory("Language API", VELMOR_GUID_LANGUAGE_API, language), albumArt(memory),
          albumArtFactory("Album Art API", VELMOR_GUID_ALBUM_ART_API, albumArt),
          videoFeed("VID_Info", "Video Info Text"),
          videoFeedFactory("Video Text Feed", VELMOR_GUID_VIDEO_TEXT_FEED, videoFeed,
                           VELMOR_TYPE_TEXT_FEED),
          playlistFeed("PE_Info", "Playlist Info Text"),
          playlistFeedFactory("Playlist Text Feed", VELMOR_GUID_PLAYLIST_TEXT_FEED, playlistFeed,
                              VELMOR_TYPE_TEXT_FEED) {}

    // Declared first because registry and memory are constructed from it; it is therefore
    // destroyed last.
    SystemCallbacks callbacks;
    ServiceManager registry{callbacks};
    SingleInstanceFactory callbacksFactory;
    ConfigApi config;
    SingleInstanceFactory configFactory;
    MemoryManager memory;
    SingleInstanceFactory memoryFactory;
    MetadataApi metadata;
    SingleInstanceFactory metadataFactory;
    ApplicationApi application;
    SingleInstanceFactory applicationFactory;
    ZlibApi zlib;
    SingleInstanceFactory zlibFactory;
    // Stands before randomFunctions and randomApi, which are built on it, so it outlives both.
    // Create seeds it once State is complete.
    SharedRandom random;
    // Codes 10 and 11 hand out plain functions: they draw from random while the services live.
    std::optional<RandomFunctionsInstallation> randomFunctions;
    RandomNumberApi randomApi;
    SingleInstanceFactory randomFactory;
    FileDecodeApi decode;
    SingleInstanceFactory decodeFactory;
    LanguageApi language;
    SingleInstanceFactory languageFactory;
    AlbumArtApi albumArt;
    SingleInstanceFactory albumArtFactory;
    TextFeed videoFeed;
    SingleInstanceFactory videoFeedFactory;
    TextFeed playlistFeed;
    SingleInstanceFactory playlistFeedFactory;

    // Registration order; Destroy walks it backwards.
    std::vector<Dispatchable *> registered;
};

// Defined here, like the destructor, because unique_ptr needs the complete State to delete it and
// the header only declares that type.
BuiltinServices::BuiltinServices() = default;

BuiltinServices::~BuiltinServices() {
    Destroy();
}

// Builds the services, seeds the random source and only then registers the factories, so a client
// that finds the random service through the registry never meets the unseeded generator.
void BuiltinServices::Create(const Context &context) {
    if (state_)
        return;
    state_ = std::make_unique<State>(context);
    State &s = *state_;
    SeedFromClocks(s.random);
    Dispatchable *const order[] = {
        &s.callbacksFactory,   &s.configFactory,   &s.memoryFactory,    &s.metadataFactory,
        &s.applicationFactory, &s.zlibFactory,     &s.randomFactory,    &s.decodeFactory,
        &s.languageFactory,    &s.albumArtFactory, &s.videoFeedFactory, &s.playlistFeedFactory,
    };
    for (Dispatchable *factory : order) {
        // A refused factory stays out of registered, so Destroy won't deregister something that
        // was not accepted. The remaining ones are still tried.
        if (s.registry.Register(factory))
            s.registered.push_back(factory);
    }
}

// Does nothing when not created, so the destructor may follow an explicit call. Create can build a
// fresh set afterwards.
void BuiltinServices::Destroy() {
    if (!state_)
        return;
    State &s = *state_;
    // Runs while all the services are still alive and state_ is still set, so the accessors keep
    // answering during deregistration. Only the reset below destroys the members.
    for (auto it = s.registered.rbegin(); it != s.registered.rend(); ++it)
        (void)s.registry.Deregister(*it);
    s.registered.clear();
    state_.reset();
}

ServiceManager &BuiltinServices::Registry() {
    return state_->registry;
}

// Points into State, so the pointer dangles after Destroy and must be fetched again after a new
// Create.
RandomSource *BuiltinServices::Random() {
    return state_ ? &state_->random : nullptr;
}

SystemCallbacks &BuiltinServices::Callbacks() {
    return state_->callbacks;
}

// Like the other accessors that return a reference, it needs a created state; only Random checks
// for one.
MetadataApi &BuiltinServices::Metadata() {
    return state_->metadata;
}

FileDecodeApi &BuiltinServices::FileDecode() {
    return state_->decode;
}

TextFeed &BuiltinServices::VideoFeed() {
    return state_->videoFeed;
}

TextFeed &BuiltinServices::PlaylistFeed() {
    return state_->playlistFeed;
}

} // namespace velmor
