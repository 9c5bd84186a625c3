#include "qdrset/win/input_lines.h"

#include <deque>
#include <mutex>
#include <string>

#include "core/text.h"
#include "winkit/handles.h"

namespace qdr {
namespace {

// The thread may still be blocked in its read when the program ends, so the reader lives as
// long as the process.
class InputLines {
public:
    static InputLines& Instance() {
        static InputLines* lines = new InputLines();  // never destroyed: its thread may outlive main
        return *lines;
    }

    station::OperatorInput Wait(std::u16string& line, DWORD ms, HANDLE stop) {
        const HANDLE events[2] = {stop, available_.get()};
        const DWORD result = WaitForMultipleObjects(2, events, FALSE, ms);
        if (result == WAIT_OBJECT_0) return station::OperatorInput::kStopped;
        std::lock_guard<std::mutex> lock(mutex_);
        if (!lines_.empty()) {
            line = Utf8ToUtf16(lines_.front());
            lines_.pop_front();
            if (lines_.empty() && !ended_) ResetEvent(available_.get());
            return station::OperatorInput::kLine;
        }
        return ended_ ? station::OperatorInput::kEnd : station::OperatorInput::kTimeout;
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

}  // namespace

void StartReadingInput() { InputLines::Instance(); }

station::OperatorInput WaitForInputLine(std::u16string& line, DWORD ms, HANDLE stop) {
    return InputLines::Instance().Wait(line, ms, stop);
}

}  // namespace qdr
