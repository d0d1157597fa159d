// Move-only owners of Win32 handles, one template over the way each kind is closed: kernel
// objects, files and searches, libraries, registry keys, GDI objects, cursors and device
// contexts, and a guard that puts back what SelectObject replaced. Nothing in the program closes a
// handle by hand; ownership passes only by moving one of these.
#pragma once

#include <windows.h>

#include <objbase.h>

#include <memory>
#include <utility>

namespace velmor {

template <typename Traits> class UniqueHandle {
public:
    using Type = typename Traits::Type;

    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Type handle) noexcept : handle_(handle) {}
    ~UniqueHandle() { Reset(); }
    UniqueHandle(UniqueHandle &&other) noexcept : handle_(other.Release()) {}
    UniqueHandle &operator=(UniqueHandle &&other) noexcept {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    UniqueHandle(const UniqueHandle &) = delete;
    UniqueHandle &operator=(const UniqueHandle &) = delete;

    [[nodiscard]] Type Get() const noexcept { return handle_; }
    [[nodiscard]] bool Valid() const noexcept { return handle_ != Traits::Invalid(); }
    explicit operator bool() const noexcept { return Valid(); }
    // Gives the handle up without closing it.
    [[nodiscard]] Type Release() noexcept { return std::exchange(handle_, Traits::Invalid()); }
    // Closes the handle held (if any) and takes handle.
    void Reset(Type handle = Traits::Invalid()) noexcept {
        const Type old = std::exchange(handle_, handle);
        if (old != Traits::Invalid())
            Traits::Close(old);
    }

private:
    Type handle_ = Traits::Invalid();
};

namespace handle_traits {
// Threads, events, semaphores, processes, mutexes: null when absent.
struct Kernel {
    using Type = HANDLE;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { CloseHandle(h); }
};
// What CreateFileW returns: INVALID_HANDLE_VALUE when absent.
struct File {
    using Type = HANDLE;
    static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) noexcept { CloseHandle(h); }
};
struct Find {
    using Type = HANDLE;
    static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) noexcept { FindClose(h); }
};
struct Library {
    using Type = HMODULE;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { FreeLibrary(h); }
};
struct RegistryKey {
    using Type = HKEY;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { RegCloseKey(h); }
};
template <typename T> struct GdiObject {
    using Type = T;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { DeleteObject(h); }
};
// Cursors loaded from files or resources (LoadImageW with IMAGE_CURSOR).
struct Cursor {
    using Type = HCURSOR;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { DestroyCursor(h); }
};
// A DC of CreateCompatibleDC or CreateDCW.
struct MemoryDc {
    using Type = HDC;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { DeleteDC(h); }
};
} // namespace handle_traits

using KernelHandle = UniqueHandle<handle_traits::Kernel>;
using FileHandle = UniqueHandle<handle_traits::File>;
using FindHandle = UniqueHandle<handle_traits::Find>;
using LibraryHandle = UniqueHandle<handle_traits::Library>;
using RegistryKeyHandle = UniqueHandle<handle_traits::RegistryKey>;
using BitmapHandle = UniqueHandle<handle_traits::GdiObject<HBITMAP>>;
using FontHandle = UniqueHandle<handle_traits::GdiObject<HFONT>>;
using RegionHandle = UniqueHandle<handle_traits::GdiObject<HRGN>>;
using BrushHandle = UniqueHandle<handle_traits::GdiObject<HBRUSH>>;
using PenHandle = UniqueHandle<handle_traits::GdiObject<HPEN>>;
using PaletteHandle = UniqueHandle<handle_traits::GdiObject<HPALETTE>>;
using CursorHandle = UniqueHandle<handle_traits::Cursor>;
using MemoryDcHandle = UniqueHandle<handle_traits::MemoryDc>;

// Memory the system allocated with CoTaskMemAlloc for us to free (shell paths, item lists).
template <typename T> struct CoTaskMemFreer {
    void operator()(T *p) const noexcept { CoTaskMemFree(p); }
};
template <typename T> using CoTaskMemory = std::unique_ptr<T, CoTaskMemFreer<T>>;

// The DC of a window from GetDC, released to that window.
class WindowDc {
public:
    explicit WindowDc(HWND window) noexcept : window_(window), dc_(GetDC(window)) {}
    ~WindowDc() {
        if (dc_)
            ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc &) = delete;
    WindowDc &operator=(const WindowDc &) = delete;
    [[nodiscard]] HDC Get() const noexcept { return dc_; }
    explicit operator bool() const noexcept { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_;
};

// BeginPaint .. EndPaint of one WM_PAINT.
class PaintDc {
public:
    explicit PaintDc(HWND window) noexcept : window_(window), dc_(BeginPaint(window, &paint_)) {}
    ~PaintDc() { EndPaint(window_, &paint_); }
    PaintDc(const PaintDc &) = delete;
    PaintDc &operator=(const PaintDc &) = delete;
    [[nodiscard]] HDC Get() const noexcept { return dc_; }
    [[nodiscard]] const PAINTSTRUCT &Paint() const noexcept { return paint_; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

// An object selected into a DC for one scope; the object it replaced goes back at the end, so
// the owner of the object may delete it afterwards.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) noexcept
        : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~SelectedObject() {
        if (previous_ && previous_ != HGDI_ERROR)
            SelectObject(dc_, previous_);
    }
    SelectedObject(const SelectedObject &) = delete;
    SelectedObject &operator=(const SelectedObject &) = delete;
    // False when the selection failed (then nothing is put back).
    [[nodiscard]] bool Selected() const noexcept {
        return previous_ != nullptr && previous_ != HGDI_ERROR;
    }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

} // namespace velmor
