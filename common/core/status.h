// What a step that reached the system came to: whether it worked and, when it did not, the
// system's error code and the call that failed. It is made where the call returned and carried
// up to whoever logs it or tells the user, so that nobody reads the thread's last error layers
// later (each layer between may change it).
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace common {

struct Status {
    bool ok = true;
    unsigned long error = 0;  // the system's error code of a failure
    // The call that failed; on success, the call that was made, where one call stands for the
    // step (so that a log line can name it).
    std::u16string call;

    explicit operator bool() const { return ok; }
};

inline Status Succeeded(std::u16string call = {}) { return {true, 0, std::move(call)}; }
inline Status Failed(std::u16string call, unsigned long error) { return {false, error, std::move(call)}; }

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
