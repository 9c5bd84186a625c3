/*
 * Keeps a paced line's clock in lineFree_: MayTake measures the room left before it runs kAhead
 * past now, and Took moves it on, so report each read before asking again.
 */
#include "line_pace.h"

#include <termios.h>

#include <algorithm>

namespace vprinter {

size_t LinePace::MayTake(Clock::time_point now) const {
    const Clock::time_point from = std::max(lineFree_, now);
    // At 115200 baud with the line already 1 ms ahead, 1 ms of room over 86805 ns a byte gives 11
    // bytes.
    const Duration room = now + kAhead - from;
    return room.count() <= 0 ? 0 : static_cast<size_t>(room / ByteTime());
}

void LinePace::Took(Clock::time_point now, size_t bytes) { lineFree_ = std::max(lineFree_, now) + BytesTime(bytes); }

int BaudOfSpeed(unsigned speed) {
    static const struct {
        speed_t speed;
        int baud;
    } table[] = {{B1200, 1200},     {B2400, 2400},     {B4800, 4800},    {B9600, 9600},
                 {B19200, 19200},   {B38400, 38400},   {B57600, 57600},  {B115200, 115200},
                 {B230400, 230400}, {B460800, 460800}, {B921600, 921600}};
    for (const auto& entry : table)
        if (entry.speed == speed) return entry.baud;
    return 0;
}

}  // namespace vprinter
