// What the tests of the port channel and the setting run share: the virtual printer's log
// read back, a status sink that keeps the lines, and a fixture holding the printer.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/setting_run.h"
#include "vprinter_control.h"
#include "winkit/system_call.h"

namespace qdr::test {

// The value of one field of a JSON log line ("" when absent or null).
inline std::string Field(const std::string& line, const std::string& name) {
    const std::string key = "\"" + name + "\":";
    size_t at = line.find(key);
    if (at == std::string::npos) return "";
    at += key.size();
    if (line.compare(at, 1, "\"") != 0) {
        const size_t end = line.find_first_of(",}", at);
        const std::string raw = line.substr(at, end - at);
        return raw == "null" ? "" : raw;
    }
    const size_t end = line.find('"', at + 1);
    return line.substr(at + 1, end - at - 1);
}

// The command names of the printer's log, in order.
inline std::vector<std::string> Commands(const std::vector<std::string>& log) {
    std::vector<std::string> out;
    for (const std::string& l : log) out.push_back(Field(l, "command"));
    return out;
}

class Lines final : public StatusSink {
public:
    std::vector<std::u16string> lines;
    void Line(std::u16string_view text) override { lines.emplace_back(text); }
};

inline void NoMessageBox(const std::wstring&) {}

inline bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// Polls `done` until it holds or `timeoutMs` has passed.
template <typename Done>
bool WaitUntil(Done done, DWORD timeoutMs) {
    const DWORD deadline = GetTickCount() + timeoutMs;
    while (!done()) {
        if (static_cast<LONG>(GetTickCount() - deadline) > 0) return false;
        Sleep(10);
    }
    return true;
}

class VPrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(printer.Connected()) << "run under tools/vprinter/with-vprinter.sh";
        printer.Reset();
    }
    // Whatever a test replaced in the tables of system calls is the real function again.
    void TearDown() override { winkit::ResetSystemCalls(); }
    PrinterPort Com(int32_t baud = 9600) const { return PrinterPort{kPortCom, baud, printer.Com()}; }

    VPrinter printer;
};

}  // namespace qdr::test
