// The test side of the virtual printer's control port: faults, resets, and what it received.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace qdr::test {

class VPrinter {
public:
    // The printer of the first port, or of COM<com> among several (with-vprinter.sh's N,N,...).
    explicit VPrinter(int com = 0) {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        const std::string suffix = com > 0 ? "_" + std::to_string(com) : std::string();
        const char* port = std::getenv(("QDR_VPRINTER_CONTROL" + suffix).c_str());
        const char* first = std::getenv("QDR_VPRINTER_COM");
        comNumber_ = com > 0 ? com : first ? std::atoi(first) : 0;
        if (!port) return;
        socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<u_short>(std::atoi(port)));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            closesocket(socket_);
            socket_ = INVALID_SOCKET;
        }
    }
    ~VPrinter() {
        if (socket_ != INVALID_SOCKET) closesocket(socket_);
        WSACleanup();
    }
    VPrinter(const VPrinter&) = delete;
    VPrinter& operator=(const VPrinter&) = delete;

    bool Connected() const { return socket_ != INVALID_SOCKET; }
    int Com() const { return comNumber_; }

    // Sends one command; returns the lines of the reply up to "ok", "end" or an error line.
    std::vector<std::string> Command(const std::string& line) {
        const std::string out = line + "\n";
        ::send(socket_, out.data(), static_cast<int>(out.size()), 0);
        std::vector<std::string> lines;
        for (;;) {
            const size_t eol = buffer_.find('\n');
            if (eol != std::string::npos) {
                std::string l = buffer_.substr(0, eol);
                buffer_.erase(0, eol + 1);
                if (l == "ok" || l == "end") return lines;
                if (l.rfind("error", 0) == 0) {
                    lines.push_back(l);
                    return lines;
                }
                lines.push_back(l);
                continue;
            }
            char chunk[4096];
            const int n = ::recv(socket_, chunk, sizeof chunk, 0);
            if (n <= 0) return lines;
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }

    void Reset() { Command("reset"); }
    void Fault(const std::string& item, const std::string& kind) { Command("fault " + item + " " + kind); }
    std::vector<std::string> Log() { return Command("log"); }

private:
    SOCKET socket_ = INVALID_SOCKET;
    int comNumber_ = 0;
    std::string buffer_;
};

}  // namespace qdr::test
