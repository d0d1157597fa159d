// Resolving a shortcut: load it into a shell link object, resolve it (any match), read the
// target path (at most MAX_PATH characters).
#include "playlist/win32/ShortcutResolverWin32.h"

#include <objbase.h>
#include <shlobj.h>

namespace velmor {
namespace {

// Owns one COM interface pointer.
template <typename T> class ComRef {
public:
    ComRef() = default;
    ComRef(const ComRef &) = delete;
    ComRef &operator=(const ComRef &) = delete;
    ~ComRef() {
        if (p_ != nullptr)
            p_->Release();
    }
    // For calls that write a new interface pointer. Use it only while the reference is empty,
    // because a pointer already held would be overwritten without being released.
    T **Out() { return &p_; }
    T *operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T *p_ = nullptr;
};

} // namespace

std::optional<std::u16string> ShortcutResolverWin32::Resolve(std::u16string_view shortcut) {
    ComRef<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void **>(link.Out()))) ||
        !link)
        return std::nullopt;
    ComRef<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(file.Out()))) ||
        !file)
        return std::nullopt;
    // Load needs zero-terminated text, which a view does not promise, hence the copy.
    const std::wstring path(reinterpret_cast<const wchar_t *>(shortcut.data()), shortcut.size());
    if (FAILED(file->Load(path.c_str(), STGM_READ)))
        return std::nullopt;
    DWORD flags = SLR_ANY_MATCH;
    // With no owner window there is nothing to show a dialog over, so a target that cannot be
    // found makes Resolve fail quietly.
    if (owner_ == nullptr)
        flags |= SLR_NO_UI;
    if (FAILED(link->Resolve(owner_, flags)))
        return std::nullopt;
    wchar_t target[MAX_PATH + 1] = {};
    // GetPath can return S_FALSE, which FAILED does not catch, for a shortcut whose target has no
    // file path. The empty buffer reveals that case.
    if (FAILED(link->GetPath(target, MAX_PATH, nullptr, 0)) || target[0] == L'\0')
        return std::nullopt;
    return std::u16string(reinterpret_cast<const char16_t *>(target));
}

} // namespace velmor
