// Replacing entries of the transport's tables of system calls for a part of one test (the
// fixtures put every real function back after each test as well).
#pragma once

#include <functional>
#include <vector>

#include "winkit/system_call.h"

namespace qdr::test {

// Every entry set through it gets its previous function back when it goes, newest first.
class SystemCallOverrides {
public:
    SystemCallOverrides() = default;
    SystemCallOverrides(const SystemCallOverrides&) = delete;
    SystemCallOverrides& operator=(const SystemCallOverrides&) = delete;
    ~SystemCallOverrides() {
        for (auto it = restore_.rbegin(); it != restore_.rend(); ++it) (*it)();
    }

    template <typename Fn>
    void Set(winkit::SystemCall<Fn>& entry, typename winkit::SameType<Fn>::type replacement) {
        const Fn saved = entry.get();
        restore_.push_back([&entry, saved] { entry.Set(saved); });
        entry.Set(replacement);
    }

private:
    std::vector<std::function<void()>> restore_;
};

}  // namespace qdr::test
