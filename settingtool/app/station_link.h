// Between the station window and the station it shows. The window's thread never waits for a
// port: it asks the station through StationLink, whose calls return at once, and the station's
// events reach it through a queue that wakes the window with one posted message.
#pragma once

#include <windows.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/station_view.h"
#include "station/job.h"

namespace qdr {

// The clock of the events' times and of the window's units an hour, in seconds.
inline double StationSeconds() { return static_cast<double>(GetTickCount64()) / 1000.0; }

// Posted to the station window when events are waiting; the window takes them all.
inline constexpr UINT kStationEventsMessage = WM_APP + 40;

// The station's events on their way to the window, from any thread. Pushing posts the wake-up
// message only when the queue was empty, so sixteen busy ports cannot flood the window's
// message queue: a tile may be late, never lost.
class StationEventQueue {
public:
    void SetWindow(HWND window);
    void Push(StationEvent event);
    std::vector<StationEvent> Take();

private:
    std::mutex mutex_;
    HWND window_ = nullptr;
    std::deque<StationEvent> events_;
    bool posted_ = false;
};

// What the window asks of its station. Every call is made on the window's thread and returns
// without waiting for a port; what follows arrives as events.
class StationLink {
public:
    virtual ~StationLink() = default;
    // Starts the station; its events go to Events() (kPortAdded for each COM port first).
    // False with `error` when it cannot start: the message qdrset gives for the same station.
    virtual bool Begin(std::u16string& error) = 0;
    virtual StationEventQueue& Events() = 0;
    // The next unit on `port`; a busy port answers with kBusy.
    virtual void Start(const std::u16string& port) = 0;
    // The next unit on every idle port.
    virtual void StartAllIdle() = 0;
    // No new unit starts; the running ones finish. kEnded follows once their rows are written.
    virtual void End() = 0;
    // As End, and the running units are cut short (as by qdrset's second Ctrl+C).
    virtual void CutShort() = 0;
};

// A station as the window runs it: the profile's entries, on COM ports or every USB printer,
// numbered from its log or, with a line's database, from the line's leases.
struct StationOptions {
    std::vector<station::JobEntry> job;
    std::vector<int32_t> comPorts;  // empty: every USB printer
    std::u16string logPath;
    int64_t count = 0;  // units on all ports together; 0 until the window closes
    int32_t baudRate = 9600;
    std::u16string profileSha256;  // of the profile's bytes, for the line's record
    // The line's database (no connection: none), the line, the station's name on it (resolved:
    // never empty with a connection) and the numbers one lease takes (0: the default).
    std::u16string ledgerConnection, line, stationName;
    int64_t leaseSize = 0;
};

// The station core hosted for the window.
std::unique_ptr<StationLink> MakeStationLink(StationOptions options);

}  // namespace qdr
