#include "qdrset/win/batch_console.h"

#include <windows.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>

#include "core/decimal.h"
#include "core/texts.h"
#include "core/text.h"
#include "qdrset/core/batch.h"
#include "qdrset/core/ledger.h"
#include "qdrset/core/station.h"
#include "qdrset/win/console.h"
#include "qdrset/win/interrupt.h"
#include "qdrset/win/ledger_console.h"
#include "qdrset/win/station_console.h"
#include "qdrset/win/console_job.h"
#include "win/file_io.h"
#include "win/port_discovery.h"
#include "winkit/handles.h"
#include "winkit/system_text.h"
#include "winkit/wide.h"

using winkit::U16;
using winkit::W;

namespace qdr {
namespace {

// Standard input, line by line, read by a thread of its own so that the batch can wait for a
// line and for Ctrl+C at once. The thread may still be blocked in its read when the program
// ends, so the reader lives as long as the process.
class InputLines {
public:
    static InputLines& Instance() {
        static InputLines* lines = new InputLines();  // never destroyed: its thread may outlive main
        return *lines;
    }

    cli::BatchHost::Input Wait(std::u16string& line, DWORD ms, HANDLE stop) {
        const HANDLE events[2] = {stop, available_.get()};
        const DWORD result = WaitForMultipleObjects(2, events, FALSE, ms);
        if (result == WAIT_OBJECT_0) return cli::BatchHost::Input::kStopped;
        std::lock_guard<std::mutex> lock(mutex_);
        if (!lines_.empty()) {
            line = Utf8ToUtf16(lines_.front());
            lines_.pop_front();
            if (lines_.empty() && !ended_) ResetEvent(available_.get());
            return cli::BatchHost::Input::kLine;
        }
        return ended_ ? cli::BatchHost::Input::kEnd : cli::BatchHost::Input::kTimeout;
    }

private:
    InputLines() : available_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        winkit::UniqueHandle thread(CreateThread(nullptr, 0, Read, this, 0, nullptr));
        if (!thread) Push("", true);
    }

    static DWORD WINAPI Read(LPVOID self) {
        auto& lines = *static_cast<InputLines*>(self);
        const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
        std::string pending;
        char buffer[256];
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(in, buffer, sizeof buffer, &got, nullptr)) {
                if (GetLastError() == ERROR_OPERATION_ABORTED) continue;  // Ctrl+C during a console read
                got = 0;
            }
            if (got == 0) break;
            pending.append(buffer, got);
            for (size_t eol; (eol = pending.find('\n')) != std::string::npos; pending.erase(0, eol + 1)) {
                std::string text = pending.substr(0, eol);
                if (!text.empty() && text.back() == '\r') text.pop_back();
                lines.Push(text, false);
            }
        }
        lines.Push(pending, true);
        return 0;
    }

    void Push(const std::string& text, bool end) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!end || !text.empty()) lines_.push_back(text);
        ended_ = ended_ || end;
        SetEvent(available_.get());
    }

    winkit::UniqueHandle available_;  // set while a line waits or the input has ended
    std::mutex mutex_;
    std::deque<std::string> lines_;
    bool ended_ = false;
};

// The audit log file, opened once for the batch's whole run: read through the same handle that
// then appends, and shared with readers only, so that no other writer appends between the
// reading and the first rows.
class AuditLogFile {
public:
    AuditLogFile() = default;
    AuditLogFile(const AuditLogFile&) = delete;
    AuditLogFile& operator=(const AuditLogFile&) = delete;
    // A file the batch made and never wrote a row to goes again (a batch refused before its
    // first unit leaves nothing behind).
    ~AuditLogFile() {
        if (!file_ || !created_ || written_) return;
        file_.reset();
        DeleteFileW(path_.c_str());
    }

    // Opens the file (made when missing) and reads what it holds; false with `error` when it is
    // no audit log or cannot be opened or read.
    bool Open(const std::u16string& path, cli::AuditLogReading& reading, std::string& text, std::u16string& error) {
        path_ = winkit::Wide(path);
        // Appending writes go to the end of the file, wherever the reads left the position.
        file_.reset(CreateFileW(path_.c_str(), GENERIC_READ | FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file_) {
            error = Format(CodeText::kAuditCannotOpen, {path, SystemReason(GetLastError())});
            return false;
        }
        created_ = GetLastError() != ERROR_ALREADY_EXISTS;
        text.clear();
        char buffer[65536];
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(file_.get(), buffer, sizeof buffer, &got, nullptr)) {
                error = Format(CodeText::kAuditCannotRead, {path, SystemReason(GetLastError())});
                return false;
            }
            if (got == 0) break;
            text.append(buffer, got);
        }
        if (!cli::ReadAuditLog(text, reading, error)) {
            error = path + u" " + error;
            return false;
        }
        pending_ = cli::AuditLogLead(text);
        return true;
    }

    bool Append(std::string_view rows) {
        const std::string bytes = pending_ + std::string(rows);
        DWORD done = 0;
        if (!WriteFile(file_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) ||
            done != bytes.size() || !FlushFileBuffers(file_.get()))
            return false;
        pending_.clear();
        written_ = true;
        return true;
    }

private:
    static std::u16string SystemReason(DWORD error) { return U16(winkit::SystemErrorText(error)); }

    winkit::UniqueFile file_;
    std::wstring path_;
    std::string pending_;
    bool created_ = false;
    bool written_ = false;
};

std::u16string LocalTimeNow() {
    SYSTEMTIME utc{}, local{};
    GetSystemTime(&utc);
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) local = utc;
    FILETIME u{}, l{};
    SystemTimeToFileTime(&utc, &u);
    SystemTimeToFileTime(&local, &l);
    const auto ticks = [](const FILETIME& f) {
        return (static_cast<int64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
    };
    const int64_t difference = ticks(l) - ticks(u);  // 100-ns units
    const int offsetMinutes = static_cast<int>((difference + (difference < 0 ? -300000000 : 300000000)) / 600000000);
    return cli::IsoLocalTime(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond,
                             offsetMinutes);
}

// The station's numbers from its line's leases.
class LedgerNumbers final : public cli::UnitNumbers {
public:
    explicit LedgerNumbers(cli::Ledger& ledger) : ledger_(ledger) {}
    Take Next(int64_t& unit) override {
        switch (ledger_.TakeNumber(unit)) {
            case cli::Ledger::Take::kNumber:
                return Take::kNumber;
            case cli::Ledger::Take::kWait:
                return Take::kWait;
            case cli::Ledger::Take::kDone:
                return Take::kDone;
            case cli::Ledger::Take::kStopped:
                break;
        }
        return Take::kStopped;
    }
    bool Done() override { return ledger_.CountTaken(); }

private:
    cli::Ledger& ledger_;
};

// How long the end of a run waits for its rows to reach the line's database, while it answers.
constexpr uint32_t kLedgerFinishWaitMs = 10000;

class ConsoleBatchHost final : public cli::BatchHost {
public:
    ConsoleBatchHost(const cli::CommandLine& command, CatalogMessageSink catalogMessages, HANDLE stop)
        : command_(command), catalogMessages_(catalogMessages), stop_(stop) {}

    void Out(std::u16string_view line) override { WriteOut(std::u16string(line) + u"\n"); }
    void Err(std::u16string_view line) override { WriteErr(std::u16string(line) + u"\n"); }
    bool UsbPrinter(std::u16string& path) override {
        const std::optional<std::wstring> found = FindUsbPrinterPath(L"");
        path = found ? U16(*found) : std::u16string();
        return found.has_value();
    }
    Input WaitForLine(std::u16string& line, uint32_t ms) override {
        return InputLines::Instance().Wait(line, ms, stop_);
    }
    void Pause(uint32_t ms) override { WaitForSingleObject(stop_, ms); }
    cli::ConsoleInterruption& Interruption() override { return qdr::Interruption(); }
    std::u16string Now() override { return LocalTimeNow(); }

    RunRecord RunUnit(const SettingCatalog& items, const std::vector<cli::Collected>& collected,
                      StatusSink& sink) override {
        return RunOnConsole(items, collected, command_, sink, catalogMessages_);
    }

private:
    const cli::CommandLine& command_;
    CatalogMessageSink catalogMessages_;
    HANDLE stop_;
};

}  // namespace

int RunConsoleBatch(const cli::CommandLine& command, const std::vector<cli::JobEntry>& job,
                    CatalogMessageSink catalogMessages) {
    AuditLogFile log;
    cli::AuditLogReading reading;
    std::u16string error;
    std::string logText;
    if (!command.logPath.empty()) {
        if (!log.Open(command.logPath, reading, logText, error)) {
            WriteErr(error + u"\n");
            return cli::kExitFileFailed;
        }
        for (int line : reading.tornLines) {
            WriteErr(Format(CodeText::kAuditTornRow, {command.logPath, common::Decimal(line)}) + u"\n");
        }
    }
    cli::BatchSettings settings;
    settings.portNumber = command.portNumber;
    settings.start = command.start > 0 ? command.start : reading.lastUnit + 1;
    settings.count = command.count;
    settings.logName = command.logPath;
    cli::AuditAppend append;
    if (!command.logPath.empty()) append = [&log](std::string_view rows) { return log.Append(rows); };

    // With a line's database, the numbers come from its leases, and each row goes there once the
    // log holds it.
    std::unique_ptr<cli::Ledger> ledger;
    std::unique_ptr<LedgerNumbers> numbers;
    if (!command.ledgerConnection.empty()) {
        ledger = OpenStationLedger(
            command, cli::AuditLogRows(logText), [](const std::u16string& line) { WriteOut(line + u"\n"); }, error);
        if (!ledger) {
            WriteErr(error + u"\n");
            return cli::kExitUsage;
        }
        numbers = std::make_unique<LedgerNumbers>(*ledger);
        settings.numbers = numbers.get();
        append = [&log, &ledger](std::string_view rows) {
            if (!log.Append(rows)) return false;
            ledger->Written(cli::AuditLogRows(rows));
            return true;
        };
    }
    const auto finish = [&ledger](int code) {
        if (ledger) ledger->Finish(kLedgerFinishWaitMs);
        return code;
    };

    const SettingCatalog catalog = CatalogLoad(catalogMessages);
    // Reading starts now, so that an answer typed before a prompt shows is not lost.
    InputLines::Instance();
    if (command.station) {
        const StationConsole console{
            [](std::u16string& line, uint32_t ms) { return InputLines::Instance().Wait(line, ms, PressEvent()); },
            LocalTimeNow};
        return finish(RunConsoleStation(command, job, catalogMessages, settings.start, append, console, numbers.get()));
    }
    ConsoleBatchHost host(command, catalogMessages, PressEvent());
    return finish(cli::RunBatch(catalog, job, WholeFileReader(), settings, host, append));
}

}  // namespace qdr
