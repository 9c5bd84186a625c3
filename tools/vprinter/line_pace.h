// A serial line at its baud rate, for a printer that must not be faster than a real one: each
// byte takes ten bit times (start, eight data bits, stop), so that a message arrives, and an
// answer leaves, no sooner than it could on the wire.
#pragma once

#include <chrono>
#include <cstddef>

namespace vprinter {

class LinePace {
public:
    using Clock = std::chrono::steady_clock;
    using Duration = std::chrono::nanoseconds;

    static constexpr int kBitsPerByte = 10;

    void SetBaud(int baud) { baud_ = baud > 0 ? baud : 9600; }
    int baud() const { return baud_; }
    Duration ByteTime() const { return Duration(1'000'000'000LL * kBitsPerByte / baud_); }
    Duration BytesTime(size_t bytes) const {
        return Duration(1'000'000'000LL * kBitsPerByte * static_cast<long long>(bytes) / baud_);
    }

    // How many bytes may be taken at `now`: the line is kept no more than `kAhead` ahead of
    // the clock, so that what is taken has (nearly) arrived.
    size_t MayTake(Clock::time_point now) const;
    // `bytes` were taken at `now`: the line carries them one after another from whichever is
    // later, the end of the bytes before or now (a line that was idle starts now).
    void Took(Clock::time_point now, size_t bytes);
    // When the last byte taken has arrived.
    Clock::time_point LastArrival() const { return lineFree_; }
    // When the line can be read from again (MayTake is nonzero from then on).
    Clock::time_point NextRead() const { return lineFree_ + ByteTime() - kAhead; }
    // When an answer of `bytes` bytes, sent once `ready`, has wholly left the printer.
    Clock::time_point AnswerDone(Clock::time_point ready, size_t bytes) const { return ready + BytesTime(bytes); }

    static constexpr Duration kAhead = std::chrono::milliseconds(2);

private:
    int baud_ = 9600;
    Clock::time_point lineFree_{};
};

// The baud rate of a termios speed constant (B9600 and so on); 0 for one it does not know.
int BaudOfSpeed(unsigned speed);

}  // namespace vprinter
