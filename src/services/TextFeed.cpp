// Feed texts, their viewers and the feed factory.
#include "services/TextFeed.h"

#include "base/CaseFold.h"
#include "velmor/ServiceApis.h"
#include "velmor/ServiceCodes.h"
#include "velmor/ServiceGuids.h"

#include <algorithm>
#include <cstring>

namespace velmor {
namespace {


} // namespace

// Keeps one text and a list of distinct viewers, and sends the text to the listed viewers when it
// is set. Listed is the membership test behind both the duplicate check in AddViewer and the
// re-check in SetText's delivery loop. dispatch opens the same list to plug-ins by numeric code,
// and lets them read the id, the description and the current text.
bool TextFeed::Listed(Dispatchable *viewer) const {
    return std::find(viewers_.begin(), viewers_.end(), viewer) != viewers_.end();
}

bool TextFeed::AddViewer(Dispatchable *viewer) {
    if (viewer == nullptr || Listed(viewer))
        return false;
    viewers_.push_back(viewer);
    return true;
}

bool TextFeed::RemoveViewer(Dispatchable *viewer) {
    return std::erase(viewers_, viewer) != 0;
}

void TextFeed::SetText(const char16_t *text) {
    std::u16string_view value = text ? std::u16string_view(text) : std::u16string_view();
    text_.assign(value.substr(0, kMaxText));
    // A viewer's code may change viewers_, which would invalidate iterators over it. A viewer
    // added meanwhile is not in this copy and waits for a later SetText.
    const std::vector<Dispatchable *> viewers = viewers_;
    for (Dispatchable *viewer : viewers) {
        if (!Listed(viewer))
            continue; // removed by an earlier viewer
        (void)DispatchSend(viewer, VELMOR_VIEWER_NOTIFY, VELMOR_GUID_FEED_VIEWER_NOTIFY,
                           int32_t{VELMOR_VIEWER_TEXT_MESSAGE},
                           int32_t{VELMOR_VIEWER_TEXT_PARAMETER}, id_, text_.c_str());
    }
}

// The return value says whether the code was known and its arguments could be read; the outcome
// goes to result. Adding a listed viewer again returns 1 with result 0.
int32_t VELMOR_THISCALL TextFeed::dispatch(int32_t code, void *result, void **args, int32_t count) {
    switch (code) {
    case VELMOR_FEED_ADD_VIEWER:
    case VELMOR_FEED_REMOVE_VIEWER: {
        Dispatchable *viewer = nullptr;
        if (!DispatchArg(args, count, 0, viewer))
            return 0;
        const bool done = code == VELMOR_FEED_ADD_VIEWER ? AddViewer(viewer) : RemoveViewer(viewer);
        DispatchResult<int32_t>(result, done ? 1 : 0);
        return 1;
    }
    case VELMOR_FEED_QUERY: {
        VelmorGuid id{};
        if (!DispatchArg(args, count, 0, id))
            return 0;
        DispatchResult<Dispatchable *>(result,
                                       id == VELMOR_GUID_FEED_VIEWER_NOTIFY ? this : nullptr);
        return 1;
    }
    case VELMOR_FEED_HAS_ID: {
        const char *id = nullptr;
        if (!DispatchArg(args, count, 0, id))
            return 0;
        const bool same = id != nullptr && EqualsNoCase(std::string_view(id), std::string_view(id_));
        DispatchResult<int32_t>(result, same ? 1 : 0);
        return 1;
    }
    case VELMOR_FEED_ID:
        DispatchResult(result, id_);
        return 1;
    case VELMOR_FEED_DESCRIPTION:
        DispatchResult(result, description_);
        return 1;
    case VELMOR_FEED_TEXT:
        // Lends the feed's own buffer: the pointer holds only until the next SetText.
        DispatchResult(result, text_.c_str());
        return 1;
    default:
        return 0;
    }
}

} // namespace velmor
