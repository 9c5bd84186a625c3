// What a step that reached the system came to: whether it worked and, when it did not, the
// system's error code and the call that failed. It is made where the call returned and carried
// up to whoever logs it or tells the user, so that nobody reads the thread's last error layers
// later (each layer between may change it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/decimal.h"

namespace common {

// Which of the system's code sets an error code is of: each has its own values, its own texts
// (or none) and its own way of being written.
enum class ErrorKind : uint8_t {
    kWin32,      // GetLastError: decimal, the system's message table
    kNtStatus,   // NTSTATUS (BCrypt): hexadecimal, ntdll's message table
    kHResult,    // HRESULT (COM): hexadecimal, the system's message table
    kConfigRet,  // CONFIGRET (the configuration manager): decimal, no system text
};

struct Status {
    bool ok = true;
    unsigned long error = 0;  // the system's error code of a failure, of `kind`
    // The call that failed; on success, the call that was made, where one call stands for the
    // step (so that a log line can name it).
    std::u16string call;
    ErrorKind kind = ErrorKind::kWin32;

    explicit operator bool() const { return ok; }
};

inline Status Succeeded(std::u16string call = {}) { return {true, 0, std::move(call)}; }
inline Status Failed(std::u16string call, unsigned long error, ErrorKind kind = ErrorKind::kWin32) {
    return {false, error, std::move(call), kind};
}

// The code as its kind is written: "error 5", "NTSTATUS 0xC0000034", "HRESULT 0x80070005",
// "CONFIGRET 13".
inline std::u16string ErrorCodeText(const Status& status) {
    const auto hex = [](unsigned long value) {
        std::u16string digits = u"0x";
        for (int shift = 28; shift >= 0; shift -= 4) digits += u"0123456789ABCDEF"[(value >> shift) & 0xF];
        return digits;
    };
    const uint32_t code = static_cast<uint32_t>(status.error);
    switch (status.kind) {
    case ErrorKind::kNtStatus:
        return u"NTSTATUS " + hex(code);
    case ErrorKind::kHResult:
        return u"HRESULT " + hex(code);
    case ErrorKind::kConfigRet:
        return u"CONFIGRET " + Decimal(int64_t{code});
    case ErrorKind::kWin32:
        break;
    }
    return u"error " + Decimal(int64_t{code});
}

// A value, or the failure that kept it from being had.
template <typename T>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}                                 // NOLINT: a value converts implicitly
    Result(Status failure) : status_(std::move(failure)) { status_.ok = false; }  // NOLINT: as does a failure

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    // Only on success.
    const T& operator*() const { return *value_; }
    T& operator*() { return *value_; }
    const T* operator->() const { return &*value_; }
    T* operator->() { return &*value_; }
    T value_or(T fallback) const { return value_ ? *value_ : std::move(fallback); }
    // A failure's call and error; on success, an empty success.
    const Status& status() const { return status_; }

private:
    std::optional<T> value_;
    Status status_;
};

}  // namespace common
