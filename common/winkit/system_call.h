// The system-call seam every program shares. A Windows layer calls the Win32 functions it can
// fail on through a table of its own (one per concern); each entry has the type of its real
// function and is bound to it by name, so two functions of the same type cannot trade places:
//
//     struct SpoolerCalls {
//         WINKIT_SYSTEM_CALL(AddMonitorW);
//         WINKIT_SYSTEM_CALL(DeleteMonitorW);
//     };
//
// A call goes through one indirect call (`calls.AddMonitorW(nullptr, 2, info)`). Wine never
// fails many of these calls on demand, so a test puts a failure in the place of one entry
// (ScopedSystemCall, or Set), and test fixtures call ResetSystemCalls after each test, which
// puts the real function back into every entry of every table. Tables live for the whole
// program (static storage): an entry is never taken off the list once it is on it.
#pragma once

#include <string>
#include <utility>

namespace winkit {

// What every entry shares: its name, and its place in the list that ResetSystemCalls walks.
class SystemCallEntry {
public:
    SystemCallEntry(const SystemCallEntry&) = delete;
    SystemCallEntry& operator=(const SystemCallEntry&) = delete;

    const char* name() const { return name_; }
    // Whether a replacement is in place of the real function.
    virtual bool replaced() const = 0;
    // Puts the real function back.
    virtual void Reset() = 0;

protected:
    explicit SystemCallEntry(const char* name);
    ~SystemCallEntry() = default;

private:
    friend int ResetSystemCalls();
    friend std::string ReplacedSystemCalls();
    const char* name_;
    SystemCallEntry* next_ = nullptr;
};

// One entry: a pointer of the real function's type, the real function until a test replaces it.
template <typename Function>
class SystemCall final : public SystemCallEntry {
public:
    SystemCall(const char* name, Function real) : SystemCallEntry(name), real_(real), current_(real) {}

    template <typename... Args>
    auto operator()(Args&&... args) const -> decltype(std::declval<Function>()(std::forward<Args>(args)...)) {
        return current_(std::forward<Args>(args)...);
    }
    // The function in use, for helpers that take the call as a parameter.
    Function get() const { return current_; }

    // Tests only (the product never replaces an entry).
    void Set(Function replacement) { current_ = replacement; }
    bool replaced() const override { return current_ != real_; }
    void Reset() override { current_ = real_; }

private:
    const Function real_;
    Function current_;
};

// Declares the table entry named after the Win32 function `function`, bound to it.
#define WINKIT_SYSTEM_CALL(function) \
    ::winkit::SystemCall<decltype(&::function)> function { #function, &::function }

// Puts the real function back into every entry of every table; returns how many entries were
// replaced. Test fixtures call it after each test, when no other thread uses the tables.
int ResetSystemCalls();

// The names of the entries replaced now, comma-separated; empty when none is.
std::string ReplacedSystemCalls();

template <typename T>
struct SameType {
    using type = T;
};

// Replaces one entry while it lives, then puts the previous function back.
template <typename Function>
class ScopedSystemCall {
public:
    ScopedSystemCall(SystemCall<Function>& entry, typename SameType<Function>::type replacement)
        : entry_(entry), saved_(entry.get()) {
        entry_.Set(replacement);
    }
    ~ScopedSystemCall() { entry_.Set(saved_); }
    ScopedSystemCall(const ScopedSystemCall&) = delete;
    ScopedSystemCall& operator=(const ScopedSystemCall&) = delete;

private:
    SystemCall<Function>& entry_;
    Function saved_;
};

}  // namespace winkit
