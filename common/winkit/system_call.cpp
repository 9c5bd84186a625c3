#include "winkit/system_call.h"

#include <windows.h>

namespace winkit {
namespace {

// Every entry made so far, newest first. Entries are made during static initialisation or on
// a table's first use, possibly on two threads at once, hence the lock.
SRWLOCK gListLock = SRWLOCK_INIT;
SystemCallEntry* gFirst = nullptr;

class ListLock {
public:
    ListLock() { AcquireSRWLockExclusive(&gListLock); }
    ~ListLock() { ReleaseSRWLockExclusive(&gListLock); }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;
};

}  // namespace

SystemCallEntry::SystemCallEntry(const char* name) : name_(name) {
    const ListLock lock;
    next_ = gFirst;
    gFirst = this;
}

int ResetSystemCalls() {
    const ListLock lock;
    int replaced = 0;
    for (SystemCallEntry* entry = gFirst; entry; entry = entry->next_) {
        if (!entry->replaced()) continue;
        entry->Reset();
        ++replaced;
    }
    return replaced;
}

std::string ReplacedSystemCalls() {
    const ListLock lock;
    std::string names;
    for (const SystemCallEntry* entry = gFirst; entry; entry = entry->next_)
        if (entry->replaced()) names += (names.empty() ? "" : ", ") + std::string(entry->name());
    return names;
}

}  // namespace winkit
