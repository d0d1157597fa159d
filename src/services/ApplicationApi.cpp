// The application service's codes over its host.
#include "services/ApplicationApi.h"

#include "base/Product.h"
#include "services/BufferCopy.h"
#include "velmor/ServiceApis.h"
#include "velmor/ServiceGuids.h"

#include <algorithm>
#include <iterator>

namespace velmor {
namespace {

// Views on literals: their texts are zero-terminated, as plug-ins expect.
constexpr const char16_t *kName = kProductName.data();
constexpr const char16_t *kNameAndVersion = kAppTitle.data();
constexpr const char16_t *kVersionNumber = kProductVersion.data();
constexpr int32_t kBuildNumber = 1640;

} // namespace

ApplicationApi::ApplicationApi(ApplicationHost &host, ApplicationPaths paths)
    : host_(host), paths_(std::move(paths)) {
    // Must run before the clear below, since it copies the text out of paths_.workingDir.
    SetWorkingDir(paths_.workingDir.c_str());
    paths_.workingDir.clear(); // the buffer holds it from now on
}

// The host may refuse, and then neither the flag nor the window changes.
bool ApplicationApi::RequestShutdown() {
    if (!host_.MayClose())
        return false;
    // Set before Close so that code asking VELMOR_APP_SHUTTING_DOWN while the host closes already
    // gets 1.
    shuttingDown_ = true;
    host_.Close();
    return true;
}

void ApplicationApi::SetWorkingDir(const char16_t *dir) {
    // Bounded by the buffer, and safe when dir points into it (a text code 190 handed out).
    char16_t copy[kWorkingDirMax + 1] = {};
    CopyTerminated(copy, std::size(copy), dir ? std::u16string_view(dir) : std::u16string_view());
    // Copies the whole array and not just the text. The buffer stays at the same address, so a
    // pointer handed out earlier stays valid and shows the new directory.
    std::copy(std::begin(copy), std::end(copy), workingDir_);
}

// Returns 1 when the code was handled and 0 when it is unknown or a needed argument is missing.
// The answer itself goes through result, so a refused shutdown still returns 1.
int32_t VELMOR_THISCALL ApplicationApi::dispatch(int32_t code, void *result, void **args,
                                                 int32_t count) {
    switch (code) {
    case VELMOR_APP_NAME:
        DispatchResult(result, kName);
        return 1;
    case VELMOR_APP_VERSION_TEXT:
        DispatchResult(result, kNameAndVersion);
        return 1;
    case VELMOR_APP_VERSION_NUMBER:
        DispatchResult(result, kVersionNumber);
        return 1;
    case VELMOR_APP_BUILD:
        DispatchResult(result, kBuildNumber);
        return 1;
    case VELMOR_APP_GUID:
        DispatchResult(result, VELMOR_GUID_APPLICATION);
        return 1;
    case VELMOR_APP_UI_THREAD:
        DispatchResult(result, host_.DuplicateUiThread());
        return 1;
    case VELMOR_APP_MODULE:
        DispatchResult(result, host_.ModuleInstance());
        return 1;
    case VELMOR_APP_COMMAND_LINE:
        DispatchResult(result, host_.CommandLine());
        return 1;
    case VELMOR_APP_REQUEST_SHUTDOWN:
        // The answer is 1 when the host agreed and Close was called, 0 when it refused.
        DispatchResult<int32_t>(result, RequestShutdown() ? 1 : 0);
        return 1;
    case VELMOR_APP_CANCEL_SHUTDOWN:
        // Clears only the flag reported by VELMOR_APP_SHUTTING_DOWN; the host is not called.
        shuttingDown_ = false;
        DispatchResult<int32_t>(result, 1);
        return 1;
    case VELMOR_APP_SHUTTING_DOWN:
        DispatchResult<int32_t>(result, shuttingDown_ ? 1 : 0);
        return 1;
    case VELMOR_APP_PROGRAM_DIR:
        // Hands out a pointer into paths_, which stays valid while the service lives because the
        // directory texts for these two codes are not changed after construction.
        DispatchResult(result, paths_.programDir.c_str());
        return 1;
    case VELMOR_APP_INI_DIR:
        DispatchResult(result, paths_.iniDir.c_str());
        return 1;
    case VELMOR_APP_ONE:
        DispatchResult<int32_t>(result, 1);
        return 1;
    case VELMOR_APP_PUMP_ONE:
        DispatchResult<intptr_t>(result, host_.PumpOne());
        return 1;
    case VELMOR_APP_ADD_PROCESSOR:
    case VELMOR_APP_REMOVE_PROCESSOR: {
        Dispatchable *processor = nullptr;
        // A missing or null processor counts as not handled: the host is not called and result is
        // left alone.
        if (!DispatchArg(args, count, 0, processor) || processor == nullptr)
            return 0;
        if (code == VELMOR_APP_ADD_PROCESSOR)
            host_.AddProcessor(processor);
        else
            host_.RemoveProcessor(processor);
        DispatchResult<int32_t>(result, 1);
        return 1;
    }
    case VELMOR_APP_ADD_DIALOG:
    case VELMOR_APP_REMOVE_DIALOG: {
        void *window = nullptr;
        // The same rule as for processors: without a window the host's dialog list is not touched.
        if (!DispatchArg(args, count, 0, window) || window == nullptr)
            return 0;
        if (code == VELMOR_APP_ADD_DIALOG)
            host_.AddModelessDialog(window);
        else
            host_.RemoveModelessDialog(window);
        DispatchResult<int32_t>(result, 1);
        return 1;
    }
    case VELMOR_APP_WORKING_DIR:
        // The type is spelled out because workingDir_ is an array and the caller expects a pointer
        // to its first character.
        DispatchResult<const char16_t *>(result, workingDir_);
        return 1;
    case VELMOR_APP_SET_WORKING_DIR: {
        const char16_t *dir = nullptr;
        // Only a missing argument is refused. A null dir that was passed goes on to SetWorkingDir,
        // which treats it as empty text.
        if (!DispatchArg(args, count, 0, dir))
            return 0;
        SetWorkingDir(dir);
        DispatchResult<int32_t>(result, 1);
        return 1;
    }
    default:
        return 0;
    }
}

} // namespace velmor
