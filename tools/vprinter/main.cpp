// vprinter: a virtual printer on a pseudo-terminal, for tests and for people.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "posix/ansi_iconv.h"
#include "line_pace.h"
#include "printer_model.h"

namespace vprinter {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr char kHelp[] = R"(vprinter: plays the printer on a pseudo-terminal.

The settings tool (or qdrset) talks to it as a COM port: link the terminal into a wine prefix
with --link PREFIX/dosdevices/comN and open COMN. It frames a message as the bytes that arrive
before a short idle gap, recognises the command from the setting catalogue, keeps setting mode
(enter 1B 09, exit 1B 15), answers "ERROR" to a setting-mode command outside setting mode and
"OK" to everything else, unless a fault says otherwise. Each message is logged as one JSON line;
at the end (SIGINT, SIGTERM, or the control command "quit") the printer's resulting settings are
written as a last line {"settings": {...}}.

usage: vprinter [options]
  --link PATH           make PATH a symbolic link to the terminal (replaced if it exists)
  --catalog FILE        the setting catalogue (default: the built-in one of this build)
  --log FILE            where the JSON lines go (default: standard output)
  --fault ITEM=KIND     how to answer the command of ITEM (an item name such as 设置语言):
                          error       answer "ERROR"
                          silent      answer nothing
                          late:MS     answer "OK" after MS milliseconds
                          split[:MS]  answer "O", then "K" MS milliseconds later (default 300)
                          hangup      drop the line (a new terminal is linked at PATH)
                        may be given many times
  --rate BYTES          take at most BYTES bytes per second (a slow printer)
  --pace                take the line at the baud rate the port is set to (10 bits a byte) and
                        answer no sooner than a real printer could: a message has arrived when
                        its last byte could have, and the answer takes its own bytes' time
  --gap MS              the idle gap that ends a message (default 30)
  --codepage NAME       the code page of texts, for the log (default CP936)
  --control-port N      accept control commands on 127.0.0.1:N (0: any free port)
  --control-file FILE   write the control port there once listening
  --ready-file FILE     write the terminal's name there once it is linked
  --help                this text

Control commands (one per line; each answered by "ok", "error ..." or data then "end"):
  fault ITEM KIND | clear | reset | rate BYTES | pace on|off | log | settings | mode | release | quit
  reset also forgets the log and the settings; log returns the messages since then.
  release sends every answer (or late half) still waiting for its time, before it says ok;
  with split:MS or late:MS of a long MS, a test decides when the answer arrives.
)";

volatile sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

struct Options {
    std::string link, catalog = QDR_BUILTIN_CATALOG, log, codepage = "CP936", controlFile, readyFile;
    std::vector<std::pair<std::string, Fault>> faults;
    int rate = 0, gapMs = 30, controlPort = -1;
    bool pace = false;
};

[[noreturn]] void Usage(const std::string& error) {
    std::cerr << "vprinter: " << error << "\n(vprinter --help explains the options)\n";
    std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Usage(a + " needs a value");
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::cout << kHelp;
            std::exit(0);
        } else if (a == "--link") o.link = value();
        else if (a == "--catalog") o.catalog = value();
        else if (a == "--log") o.log = value();
        else if (a == "--codepage") o.codepage = value();
        else if (a == "--control-file") o.controlFile = value();
        else if (a == "--ready-file") o.readyFile = value();
        else if (a == "--rate") o.rate = std::stoi(value());
        else if (a == "--pace") o.pace = true;
        else if (a == "--gap") o.gapMs = std::stoi(value());
        else if (a == "--control-port") o.controlPort = std::stoi(value());
        else if (a == "--fault") {
            const std::string v = value();
            const size_t eq = v.rfind('=');
            Fault f;
            if (eq == std::string::npos || !ParseFault(v.substr(eq + 1), f)) Usage("bad fault " + v);
            o.faults.emplace_back(v.substr(0, eq), f);
        } else {
            Usage("unknown option " + a);
        }
    }
    return o;
}

// One end of a pseudo-terminal pair, raw, with the other end's name linked for wine. This
// process becomes the session leader owning the terminal and keeps the other end open, so
// that wine's server never adopts it as its controlling terminal and takes a hang-up.
class Terminal {
public:
    bool Open(const std::string& link) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
        name_ = ptsname(master_);
        slave_ = open(name_.c_str(), O_RDWR | O_NOCTTY);
        if (slave_ < 0) return false;
        ioctl(slave_, TIOCSCTTY, 0);
        for (int fd : {master_, slave_}) {
            termios t{};
            tcgetattr(fd, &t);
            cfmakeraw(&t);
            tcsetattr(fd, TCSANOW, &t);
        }
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        if (!link.empty()) {
            unlink(link.c_str());
            if (symlink(name_.c_str(), link.c_str()) != 0) return false;
        }
        return true;
    }
    void Close() {
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
        master_ = slave_ = -1;
    }
    int fd() const { return master_; }
    const std::string& name() const { return name_; }
    // The baud rate the other side set the line to; 0 when unknown.
    int Baud() const {
        termios t{};
        if (slave_ < 0 || tcgetattr(slave_, &t) != 0) return 0;
        return BaudOfSpeed(cfgetospeed(&t));
    }

private:
    int master_ = -1, slave_ = -1;
    std::string name_;
};

struct PendingWrite {
    Clock::time_point due;
    std::string bytes;
};

class Server {
public:
    Server(Options o, PrinterModel& model) : o_(std::move(o)), model_(model) {}

    int Run() {
        if (!OpenTerminal()) {
            std::cerr << "vprinter: cannot open a pseudo-terminal or link " << o_.link << ": " << std::strerror(errno)
                      << "\n";
            return 1;
        }
        if (o_.controlPort >= 0 && !Listen()) return 1;
        while (!gStop && !quit_) Step();
        Finish();
        return 0;
    }

private:
    bool OpenTerminal() {
        if (!terminal_.Open(o_.link)) return false;
        if (!o_.readyFile.empty()) std::ofstream(o_.readyFile) << terminal_.name() << "\n";
        return true;
    }

    bool Listen() {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(o_.controlPort));
        socklen_t len = sizeof addr;
        if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listen_, 4) != 0 ||
            getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            std::cerr << "vprinter: cannot listen for control: " << std::strerror(errno) << "\n";
            return false;
        }
        if (!o_.controlFile.empty()) std::ofstream(o_.controlFile) << ntohs(addr.sin_port) << "\n";
        return true;
    }

    template <typename Json>
    void Emit(const Json& line) {
        const std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
        if (o_.log.empty()) {
            std::cout << text << std::endl;
        } else {
            std::ofstream(o_.log, std::ios::app) << text << "\n";
        }
        history_.push_back(text);
    }

    void Step() {
        const auto now = Clock::now();
        int timeoutMs = 200;
        auto until = [&](Clock::time_point t) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - now).count();
            timeoutMs = std::min<int>(timeoutMs, static_cast<int>(std::max<long long>(ms, 0)));
        };
        if (!message_.empty()) until(lastByte_ + std::chrono::milliseconds(o_.gapMs));
        for (const PendingWrite& w : writes_) until(w.due);
        if (o_.rate > 0) timeoutMs = std::min(timeoutMs, 10);
        // A paced line is read again once it has (nearly) carried what was taken before.
        const bool lineBusy = o_.pace && pace_.NextRead() > now;
        if (lineBusy) {
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(pace_.NextRead() - now).count();
            timeoutMs = std::min<int>(timeoutMs, static_cast<int>((us + 999) / 1000));
        }

        std::vector<pollfd> fds{{terminal_.fd(), static_cast<short>(lineBusy ? 0 : POLLIN), 0}};
        if (listen_ >= 0) fds.push_back({listen_, POLLIN, 0});
        for (int c : clients_) fds.push_back({c, POLLIN, 0});
        poll(fds.data(), fds.size(), timeoutMs);

        if (fds[0].revents & POLLIN) ReadTerminal();
        size_t k = 1;
        if (listen_ >= 0) {
            if (fds[k].revents & POLLIN) {
                const int c = accept(listen_, nullptr, nullptr);
                if (c >= 0) clients_.push_back(c);
            }
            ++k;
        }
        for (size_t i = 0; k + i < fds.size(); ++i)
            if (fds[k + i].revents & (POLLIN | POLLHUP | POLLERR)) ServeClient(fds[k + i].fd);

        const auto after = Clock::now();
        if (!message_.empty() && after - lastByte_ >= std::chrono::milliseconds(o_.gapMs)) EndOfMessage();
        // In order of arrival, each when its time has come: a held late answer does not
        // keep back the answers to later messages.
        for (auto w = writes_.begin(); w != writes_.end();) {
            if (w->due > after) {
                ++w;
                continue;
            }
            Send(w->bytes);
            w = writes_.erase(w);
        }
    }

    void Send(const std::string& bytes) {
        if (::write(terminal_.fd(), bytes.data(), bytes.size()) < 0) {
            // the other side is not there: the answer is lost, as on a real line
        }
    }

    void ReadTerminal() {
        uint8_t buffer[4096];
        size_t want = sizeof buffer;
        if (o_.rate > 0) {
            // A slow printer: take what the rate allows since the last read.
            const auto now = Clock::now();
            budget_ += o_.rate * std::chrono::duration<double>(now - lastRead_).count();
            lastRead_ = now;
            budget_ = std::min(budget_, static_cast<double>(o_.rate) / 10 + 1);
            want = std::min(want, static_cast<size_t>(budget_));
            if (want == 0) return;
        }
        const auto now = Clock::now();
        if (o_.pace) {
            const int baud = terminal_.Baud();
            if (baud > 0) pace_.SetBaud(baud);
            want = std::min(want, pace_.MayTake(now));
            if (want == 0) return;
        }
        const ssize_t n = ::read(terminal_.fd(), buffer, want);
        if (n <= 0) return;
        budget_ -= static_cast<double>(n);
        message_.insert(message_.end(), buffer, buffer + n);
        lastByte_ = now;
        if (o_.pace) {
            pace_.Took(now, static_cast<size_t>(n));
            lastByte_ = pace_.LastArrival();
        }
    }

    // When an answer made at `ready` has wholly left the printer: at once, or on a paced line
    // after its bytes' time.
    Clock::time_point AnswerDue(Clock::time_point ready, size_t bytes) const {
        return o_.pace ? pace_.AnswerDone(ready, bytes) : ready;
    }

    void EndOfMessage() {
        Reaction r = model_.Handle(message_);
        message_.clear();
        nlohmann::ordered_json line{
            {"t", std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count()}};
        line.update(r.log);
        Emit(line);
        const auto now = Clock::now();
        switch (r.fault.kind) {
            case Fault::kHangup:
                terminal_.Close();
                writes_.clear();
                OpenTerminal();  // a new line for whoever comes next
                return;
            case Fault::kLate:
                if (!r.answer.empty())
                    writes_.push_back(
                        {AnswerDue(now + std::chrono::milliseconds(r.fault.delayMs), r.answer.size()), r.answer});
                return;
            case Fault::kSplit:
                if (!r.answer.empty()) {
                    writes_.push_back({AnswerDue(now, 1), r.answer.substr(0, 1)});
                    writes_.push_back({AnswerDue(now + std::chrono::milliseconds(r.fault.delayMs), r.answer.size()),
                                       r.answer.substr(1)});
                }
                return;
            default:
                if (!r.answer.empty()) writes_.push_back({AnswerDue(now, r.answer.size()), r.answer});
        }
    }

    void Reply(int client, const std::string& text) {
        const char* p = text.data();
        size_t left = text.size();
        while (left > 0) {
            const ssize_t n = ::send(client, p, left, MSG_NOSIGNAL);
            if (n <= 0) return;
            p += n;
            left -= static_cast<size_t>(n);
        }
    }

    void ServeClient(int client) {
        char buffer[1024];
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) {
            close(client);
            clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
            pending_.erase(client);
            return;
        }
        std::string& pending = pending_[client];
        pending.append(buffer, static_cast<size_t>(n));
        size_t eol;
        while ((eol = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, eol);
            pending.erase(0, eol + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            Reply(client, Command(line));
        }
    }

    std::string Command(const std::string& line) {
        std::istringstream in(line);
        std::string verb;
        in >> verb;
        if (verb == "fault") {
            std::string item, kind;
            in >> item >> kind;
            Fault f;
            if (item.empty() || !ParseFault(kind, f)) return "error bad fault\n";
            model_.SetFault(item, f);
            return "ok\n";
        }
        if (verb == "clear") {
            model_.ClearFaults();
            return "ok\n";
        }
        if (verb == "reset") {
            model_.Reset();
            history_.clear();
            message_.clear();
            writes_.clear();
            o_.rate = 0;
            return "ok\n";
        }
        if (verb == "pace") {
            std::string on;
            in >> on;
            o_.pace = on == "on";
            return "ok\n";
        }
        if (verb == "rate") {
            in >> o_.rate;
            lastRead_ = Clock::now();
            budget_ = 0;
            return "ok\n";
        }
        if (verb == "log") {
            std::string out;
            for (const std::string& h : history_) out += h + "\n";
            return out + "end\n";
        }
        if (verb == "settings")
            return model_.Settings().dump(-1, ' ', false, json::error_handler_t::replace) + "\nend\n";
        if (verb == "mode") return std::string(model_.InSettingMode() ? "setting" : "normal") + "\nend\n";
        if (verb == "release") {
            for (const PendingWrite& w : writes_) Send(w.bytes);
            writes_.clear();
            return "ok\n";
        }
        if (verb == "quit") {
            quit_ = true;
            return "ok\n";
        }
        return "error unknown command\n";
    }

    void Finish() {
        if (!message_.empty()) EndOfMessage();
        Emit(json{{"settings", model_.Settings()}});
        for (int c : clients_) close(c);
        if (listen_ >= 0) close(listen_);
        terminal_.Close();
        if (!o_.link.empty()) unlink(o_.link.c_str());
    }

    Options o_;
    PrinterModel& model_;
    Terminal terminal_;
    int listen_ = -1;
    std::vector<int> clients_;
    std::map<int, std::string> pending_;
    std::vector<uint8_t> message_;
    Clock::time_point lastByte_, lastRead_ = Clock::now();
    const Clock::time_point start_ = Clock::now();
    double budget_ = 0;
    LinePace pace_;
    std::deque<PendingWrite> writes_;
    std::vector<std::string> history_;
    bool quit_ = false;
};

}  // namespace
}  // namespace vprinter

int main(int argc, char** argv) {
    using namespace vprinter;
    Options options = ParseOptions(argc, argv);

    std::ifstream f(options.catalog, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    const std::string xml = s.str();
    qdr::SettingCatalog catalog;
    if (!f || !qdr::ParseCatalogText(xml.data(), xml.size(), catalog)) {
        std::cerr << "vprinter: cannot read the catalogue " << options.catalog << "\n";
        return 2;
    }
    PrinterModel model(std::move(catalog), qdr::MakeIconvAnsiCodec(options.codepage));
    for (const auto& [item, fault] : options.faults) model.SetFault(item, fault);

    setsid();  // session leader, so the terminal can be ours
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGHUP, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);

    Server server(std::move(options), model);
    return server.Run();
}
