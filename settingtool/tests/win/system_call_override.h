// Replacing entries of the transport's tables of system calls for the length of one test.
#pragma once

#include <functional>
#include <vector>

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
    void Set(Fn& entry, Fn replacement) {
        const Fn saved = entry;
        restore_.push_back([&entry, saved] { entry = saved; });
        entry = replacement;
    }

private:
    std::vector<std::function<void()>> restore_;
};

}  // namespace qdr::test
