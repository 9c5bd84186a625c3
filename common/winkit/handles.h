// RAII owners for Win32 resources: one type per close function and failure value, so the
// type says both who owns and how it is released. Move-only, with get, release, reset and
// an out-parameter accessor (put), after the design of WIL's unique_* types.
#pragma once

#include <windows.h>
#include <setupapi.h>
#include <winspool.h>

#include <cstdio>
#include <utility>

namespace winkit {

// Traits give the invalid value and the close function (handle values such as
// INVALID_HANDLE_VALUE are casts and cannot be template arguments).
template <typename T, typename Traits>
class UniqueH {
public:
    UniqueH() noexcept = default;
    explicit UniqueH(T value) noexcept : value_(value) {}
    ~UniqueH() { reset(); }
    UniqueH(UniqueH&& other) noexcept : value_(other.release()) {}
    UniqueH& operator=(UniqueH&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueH(const UniqueH&) = delete;
    UniqueH& operator=(const UniqueH&) = delete;

    T get() const noexcept { return value_; }
    explicit operator bool() const noexcept { return value_ != Traits::Invalid(); }
    T release() noexcept { return std::exchange(value_, Traits::Invalid()); }
    void reset(T value = Traits::Invalid()) noexcept {
        T old = std::exchange(value_, value);
        if (old != Traits::Invalid()) Traits::Close(old);
    }
    T* put() noexcept {
        reset();
        return &value_;
    }

private:
    T value_ = Traits::Invalid();
};

struct NullHandleTraits {
    static HANDLE Invalid() { return nullptr; }
    static void Close(HANDLE h) { CloseHandle(h); }
};
struct FileHandleTraits {
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) { CloseHandle(h); }
};
struct RegKeyTraits {
    static HKEY Invalid() { return nullptr; }
    static void Close(HKEY h) { RegCloseKey(h); }
};
struct ModuleTraits {
    static HMODULE Invalid() { return nullptr; }
    static void Close(HMODULE h) { FreeLibrary(h); }
};
struct GdiObjectTraits {
    static HGDIOBJ Invalid() { return nullptr; }
    static void Close(HGDIOBJ h) { DeleteObject(h); }
};
struct IconTraits {
    static HICON Invalid() { return nullptr; }
    static void Close(HICON h) { DestroyIcon(h); }
};
struct DcTraits {  // a DC made with CreateCompatibleDC or CreateDCW
    static HDC Invalid() { return nullptr; }
    static void Close(HDC h) { DeleteDC(h); }
};
struct LocalTraits {
    static HLOCAL Invalid() { return nullptr; }
    static void Close(HLOCAL h) { LocalFree(h); }
};
struct DevInfoTraits {
    static HDEVINFO Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(HDEVINFO h) { SetupDiDestroyDeviceInfoList(h); }
};
struct PrinterTraits {
    static HANDLE Invalid() { return nullptr; }
    static void Close(HANDLE h) { ClosePrinter(h); }
};
struct FindTraits {  // FindFirstFileW
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) { FindClose(h); }
};
struct CFileTraits {
    static std::FILE* Invalid() { return nullptr; }
    static void Close(std::FILE* f) { std::fclose(f); }
};

using UniqueHandle = UniqueH<HANDLE, NullHandleTraits>;  // events, threads, processes
using UniqueFile = UniqueH<HANDLE, FileHandleTraits>;    // CreateFile
using UniqueHKey = UniqueH<HKEY, RegKeyTraits>;
using UniqueModule = UniqueH<HMODULE, ModuleTraits>;
using UniqueGdiObject = UniqueH<HGDIOBJ, GdiObjectTraits>;
using UniqueIcon = UniqueH<HICON, IconTraits>;
using UniqueDc = UniqueH<HDC, DcTraits>;
using UniqueLocal = UniqueH<HLOCAL, LocalTraits>;
using UniqueCFile = UniqueH<std::FILE*, CFileTraits>;
using UniqueDevInfo = UniqueH<HDEVINFO, DevInfoTraits>;  // SetupDiGetClassDevs
using UniquePrinter = UniqueH<HANDLE, PrinterTraits>;    // OpenPrinter, AddPrinter
using UniqueFind = UniqueH<HANDLE, FindTraits>;          // FindFirstFile

// Owns one COM interface pointer: Release when it goes or is replaced through put.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() { reset(); }
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            reset();
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    void reset() noexcept {
        if (T* old = std::exchange(p_, nullptr)) old->Release();
    }
    T** put() noexcept {
        reset();
        return &p_;
    }

private:
    T* p_ = nullptr;
};

}  // namespace winkit
