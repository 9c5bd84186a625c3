#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "line_pace.h"

extern char** environ;

namespace vprinter {
namespace {

using namespace std::chrono_literals;
using Clock = LinePace::Clock;

TEST(LinePaceTest, BytesArriveAtTenBitsEach) {
    const struct {
        int baud;
        size_t bytes;
        double seconds;
    } cases[] = {
        {9600, 48 * 1024, 51.2},  // the numbers quoted for a bitmap download
        {115200, 48 * 1024, 4.267},
        {115200, 2, 0.00017361},
    };
    for (const auto& c : cases) {
        LinePace line;
        line.SetBaud(c.baud);
        const Clock::time_point start = Clock::now();
        Clock::time_point now = start;
        size_t taken = 0;
        // Taken as fast as the line allows, each read when the line is ready for it.
        while (taken < c.bytes) {
            now = std::max(now, line.NextRead());
            const size_t n = std::min(line.MayTake(now), c.bytes - taken);
            ASSERT_GT(n, 0u);
            line.Took(now, n);
            taken += n;
        }
        const double seconds = std::chrono::duration<double>(line.LastArrival() - start).count();
        EXPECT_NEAR(seconds, c.seconds, c.seconds * 0.001 + 1e-8) << c.baud << " baud, " << c.bytes << " bytes";
    }
}

TEST(LinePaceTest, NeverTakesMoreThanHasArrived) {
    LinePace line;
    line.SetBaud(115200);
    const Clock::time_point t = Clock::now();
    // 2 ms ahead at most: 23 bytes at 115200.
    EXPECT_EQ(line.MayTake(t), 23u);
    line.Took(t, 23);
    EXPECT_EQ(line.MayTake(t), 0u);
    EXPECT_EQ(line.MayTake(t + 1ms), 11u);
    // An idle line starts carrying when the bytes come, not when the last ones did.
    const Clock::time_point later = t + 1s;
    line.Took(later, 1);
    EXPECT_EQ(line.LastArrival(), later + line.ByteTime());
    // An unknown speed keeps the default.
    line.SetBaud(0);
    EXPECT_EQ(line.baud(), 9600);
    EXPECT_EQ(BaudOfSpeed(B115200), 115200);
    EXPECT_EQ(BaudOfSpeed(B0), 0);
}

// The program itself on a pseudo-terminal set to 9600 baud: the answer to 960 bytes (one
// second on the line; no command, so "ERROR") comes no sooner than that second, and at once
// without --pace.
class PacedPrinter {
public:
    explicit PacedPrinter(bool pace) {
        ready_ = testing::TempDir() + "vprinter_ready_" + std::to_string(getpid()) + (pace ? "_p" : "_n");
        unlink(ready_.c_str());
        std::vector<std::string> args = {QDR_VPRINTER, "--ready-file", ready_, "--log", "/dev/null"};
        if (pace) args.push_back("--pace");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, QDR_VPRINTER, nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    }
    ~PacedPrinter() {
        if (fd_ >= 0) close(fd_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        unlink(ready_.c_str());
    }
    bool Open(speed_t speed) {
        std::string name;
        for (int i = 0; i < 200 && name.empty(); ++i) {
            std::ifstream(ready_) >> name;
            if (name.empty()) std::this_thread::sleep_for(25ms);
        }
        if (name.empty()) return false;
        fd_ = open(name.c_str(), O_RDWR | O_NOCTTY);
        termios t{};
        if (fd_ < 0 || tcgetattr(fd_, &t) != 0) return false;
        cfmakeraw(&t);
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
        return tcsetattr(fd_, TCSANOW, &t) == 0;
    }
    // Seconds from writing `bytes` to the answer's first byte; negative when none came in 5 s.
    double Exchange(size_t bytes, std::string& answer) {
        const std::vector<uint8_t> message(bytes, 0x20);
        const Clock::time_point start = Clock::now();
        if (write(fd_, message.data(), message.size()) != static_cast<ssize_t>(message.size())) return -1;
        answer.clear();
        while (answer.empty() && Clock::now() - start < 5s) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[16];
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n > 0) answer.append(buffer, static_cast<size_t>(n));
        }
        if (answer.empty()) return -1;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        for (pollfd p{fd_, POLLIN, 0}; poll(&p, 1, 200) > 0;) {
            char buffer[16];
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            answer.append(buffer, static_cast<size_t>(n));
        }
        return seconds;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string ready_;
};

TEST(PacedLineTest, AnswerComesNoSoonerThanTheLineCarriedTheMessage) {
    for (const bool pace : {true, false}) {
        PacedPrinter printer(pace);
        ASSERT_TRUE(printer.Open(B9600));
        std::string answer;
        const double seconds = printer.Exchange(960, answer);
        ASSERT_GT(seconds, 0) << "no answer, pace " << pace;
        EXPECT_EQ(answer, "ERROR");
        if (pace) EXPECT_GE(seconds, 1.0 + 0.030);  // the bytes' time and the idle gap
        else EXPECT_LT(seconds, 1.0);
    }
}

}  // namespace
}  // namespace vprinter
