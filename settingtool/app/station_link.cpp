#include "app/station_link.h"

namespace qdr {

void StationEventQueue::SetWindow(HWND window) {
    const std::lock_guard<std::mutex> lock(mutex_);
    window_ = window;
    posted_ = false;
    if (window_ && !events_.empty()) posted_ = PostMessageW(window_, kStationEventsMessage, 0, 0) != FALSE;
}

void StationEventQueue::Push(StationEvent event) {
    const std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
    if (!posted_ && window_) posted_ = PostMessageW(window_, kStationEventsMessage, 0, 0) != FALSE;
}

std::vector<StationEvent> StationEventQueue::Take() {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::vector<StationEvent> taken(std::make_move_iterator(events_.begin()), std::make_move_iterator(events_.end()));
    events_.clear();
    posted_ = false;
    return taken;
}

}  // namespace qdr
