#include "intrface/debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

HMODULE gModule = nullptr;
WCHAR gPrinterName[1024] = L"";
volatile LONG gLockCount = 0;
volatile LONG gObjectCount = 0;
LONG gTraceLevel = TRACE_CALL;

namespace {

// A line longer than this is cut rather than grown further (a broken format could otherwise
// keep asking for more).
constexpr size_t kMaxTraceChars = 1 << 16;

// Formats into a buffer that starts at `initial` characters and doubles while the text does
// not fit, then hands the terminated text to `write`.
template <typename Char, typename Format, typename Write>
BOOL FormatAndWrite(size_t initial, const Char* format, va_list args, Format formatter, Write write) {
    for (size_t size = initial;; size *= 2) {
        Char* buffer = static_cast<Char*>(std::malloc((size + 1) * sizeof(Char)));
        if (buffer == nullptr) return FALSE;
        va_list copy;
        va_copy(copy, args);
        const int n = formatter(buffer, size, format, copy);
        va_end(copy);
        if (n >= 0 || size >= kMaxTraceChars) {
            buffer[n >= 0 && static_cast<size_t>(n) < size ? n : size] = 0;
            write(buffer);
            std::free(buffer);
            return TRUE;
        }
        std::free(buffer);
    }
}

}  // namespace

BOOL TraceW(PCWSTR format, ...) {
    if (format == nullptr) return FALSE;
    va_list args;
    va_start(args, format);
    // 260 characters hold every fixed line; a long printer name grows the buffer.
    const BOOL written = FormatAndWrite<WCHAR>(260, format, args, _vsnwprintf, OutputDebugStringW);
    va_end(args);
    return written;
}

BOOL TraceA(PCSTR format, ...) {
    if (format == nullptr) return FALSE;
    va_list args;
    va_start(args, format);
    const BOOL written = FormatAndWrite<char>(1024, format, args, _vsnprintf, OutputDebugStringA);
    va_end(args);
    return written;
}
